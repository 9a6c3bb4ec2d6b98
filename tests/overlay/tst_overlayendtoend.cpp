// The overlay and the statistics panel end to end: both family clients run mock-core games, and
// the test plays the cores' side of their overlay files (header words, ring events, taking the
// slots), with the real overlay scene and the real process-tree sampler. A second reader in
// Python takes one slot of each kind.
#include "backend.h"
#include "embeddedfonts.h"
#include "gamecoretestsupport.h"
#include "inputbindingmodel.h"
#include "overlaycontroller.h"
#include "overlaytestsupport.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"
#include "statisticscontroller.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <csignal>

Q_IMPORT_QML_PLUGIN(OrvanelPlugin)

using namespace orvanel;
using namespace gamecoretest;
namespace header = harlix::overlay_header;
namespace layout = harlix::overlay_layout;

namespace {

const QString kIgsGame = QStringLiteral("igspc.rf5-m102cn");
const QString kViperGame = QStringLiteral("konami-viper.test-game");

// A family client running a mock-core game, and the test's own mapping of its overlay file.
struct RunningGame {
    explicit RunningGame(const QString &system, std::initializer_list<std::pair<const char *, QByteArray>> mock = {})
        : fixture(mock, system)
    {
    }

    bool start(const QString &game)
    {
        if (!fixture.client->start(game))
            return false;
        if (!QTest::qWaitFor([this] { return fixture.client->state() == QLatin1String("Running"); }, 20000))
            return false;
        path = QDir(fixture.probe->ipcFolder()).filePath(QStringLiteral("overlay.surface"));
        return core.open(path.toStdString(), false);
    }

    GameCoreClient &client() { return *fixture.client; }

    ClientFixture fixture;
    QString path;
    harlix::overlay_surface core;
};

QJsonObject pythonTakes(const char *kind, const QString &path, int index)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(ORVANEL_TEST_DATA_DIR "/overlay_slots_check.py"),
                                             QLatin1String(kind), path, QString::number(index)});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardOutput() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

int stopRequests(const mocktest::MockRecordLog &record)
{
    int count = 0;
    for (const protocol::Envelope &envelope : recordedFrames(QFile::decodeName(record.variable()))) {
        if (envelope.has_game_request() && envelope.game_request().operation() == protocol::GameRequest::STOP)
            ++count;
    }
    return count;
}

// The scene item of this name in the shown overlay, or null.
QQuickItem *sceneItem(const char *name)
{
    QQuickItem *root = overlaytest::sceneRoot();
    if (!root || QLatin1String(name) == QLatin1String("gameOverlay"))
        return root;
    return root->findChild<QQuickItem *>(QLatin1String(name));
}

// A left click at the item's centre as the core reports it: in game-window coordinates, the panel
// centred in the window.
void clickThroughRing(harlix::overlay_surface &core, QQuickItem *item, QSize viewport, QSize panel)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const int x = int(centre.x()) + (viewport.width() - panel.width()) / 2;
    const int y = int(centre.y()) + (viewport.height() - panel.height()) / 2;
    QVERIFY(core.push(harlix::overlay_event{1, 0, x, y, 0, 0}));
    QVERIFY(core.push(harlix::overlay_event{2, 0, x, y, 1, 0}));
    QVERIFY(core.push(harlix::overlay_event{2, 0, x, y, 0, 0}));
}

QByteArray sha256(const QImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4));
    return hash.result().toHex();
}

} // namespace

class tst_OverlayEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshConfigRoot> m_root;

private slots:
    void initTestCase()
    {
        registerEmbeddedFonts();
        // The overlay's input page shows the binding editor, whose types come from the program.
        orvanel::startup::Backend::registerQmlTypes();
    }
    void init() { m_root = std::make_unique<FreshConfigRoot>(); }
    void cleanup() { m_root.reset(); }

    void overlayAndStatistics()
    {
        RunningGame igs(QStringLiteral("igspc"));
        QVERIFY(igs.start(kIgsGame));
        RunningGame viper(QStringLiteral("konami-viper"));
        QVERIFY(viper.start(kViperGame));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        InputBindingModel model;
        SettingsModel settings;
        OverlayController overlay(&engine, &model, &igs.client(), &viper.client());
        StatisticsController statistics(&settings, &igs.client(), &viper.client());

        // The heartbeat runs on both files.
        QTRY_VERIFY(igs.core.load(header::heartbeat_ms) != 0 && viper.core.load(header::heartbeat_ms) != 0);

        // The konami-viper core asks for the overlay and reads the real scene's home panel.
        overlaytest::requestOverlay(viper.core, 1280, 720);
        QTRY_VERIFY(overlay.active());
        QCOMPARE(overlay.gameCore(), &viper.client());
        QCOMPARE(overlay.gameId(), kViperGame);
        QTRY_COMPARE(viper.core.load(layout::overlay_slot(0)), harlix::overlay_slot_word::ready);
        // Python takes this one; it must read what was rendered.
        const QByteArray frameHash = sha256(overlay.lastFrame);
        const QJsonObject frame = pythonTakes("overlay", viper.path, 0);
        QCOMPARE(frame.value("width").toInt(), 440);
        QCOMPARE(frame.value("height").toInt(), 340);
        QCOMPARE(frame.value("contentWidth").toInt(), 440);
        QCOMPARE(frame.value("generation").toInteger(), qint64(viper.core.load(header::overlay_generation)));
        QCOMPARE(frame.value("sha256").toString().toLatin1(), frameHash);
        QCOMPARE(viper.core.load(layout::overlay_slot(0)), harlix::overlay_slot_word::free);
        // The panel is opaque in its middle.
        QCOMPARE(overlay.lastFrame.pixelColor(220, 170).alpha(), 255);
        // Nothing moves in the scene: later ticks render nothing.
        const quint64 rendered = overlay.framesRendered;
        QTest::qWait(200);
        QCOMPARE(overlay.framesRendered, rendered);

        // The igspc core asks too and is refused while the other overlay is shown.
        overlaytest::requestOverlay(igs.core, 800, 600);
        QTRY_COMPARE(igs.core.load(header::overlay_requested), 0u);
        QCOMPARE(overlay.gameCore(), &viper.client());

        // A click on "Return to game", through the ring, ends the overlay.
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = sceneItem("overlayClose")));
        clickThroughRing(viper.core, button, QSize(1280, 720), QSize(440, 340));
        QTRY_VERIFY(!overlay.active());
        QCOMPARE(viper.core.load(header::overlay_requested), 0u);

        // Statistics in the game: the panel with the cores' measured memory, in both files.
        QVERIFY(settings.setStatistics(QStringLiteral("mode"), QStringLiteral("In game")));
        QVERIFY(settings.setStatistics(QStringLiteral("corner"), QStringLiteral("Bottom left")));
        for (RunningGame *game : {&igs, &viper}) {
            for (int index : {0, 1}) {
                if (game->core.load(layout::statistics_slot(index)) == harlix::overlay_slot_word::ready)
                    overlaytest::takeStatisticsSlot(game->core, index);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(igs.client().memoryMiB() > 0 && viper.client().memoryMiB() > 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(viper.core.load(layout::statistics_slot(0)), harlix::overlay_slot_word::ready, 5000);
        const QJsonObject panel = pythonTakes("statistics", viper.path, 0);
        QCOMPARE(panel.value("mode").toInt(), 1);
        QCOMPARE(panel.value("corner").toInt(), 2);
        QVERIFY2(panel.value("title").toString().contains(QStringLiteral("Memory ")), qPrintable(panel.value("title").toString()));
        QVERIFY(panel.value("width").toInt() > 0);
        QVERIFY(panel.value("scaleMilli").toInt() > 1000);
        QTRY_COMPARE_WITH_TIMEOUT(igs.core.load(layout::statistics_slot(0)), harlix::overlay_slot_word::ready, 5000);
        const std::optional<overlaytest::StatisticsSlot> igsPanel = overlaytest::takeStatisticsSlot(igs.core, 0);
        QVERIFY(igsPanel);
        QCOMPARE(igsPanel->mode, 1u);
        QVERIFY(igsPanel->title.contains("Memory "));
    }

    void panelPages_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QColor>("window");
        QTest::newRow("light") << "Silver fox" << QColor(0xF5, 0xF6, 0xFA);
        QTest::newRow("dark") << "Graphite" << QColor(0x14, 0x1B, 0x27);
    }

    // The home page in the slot, a click on "Game volume" through the ring, and Escape through
    // the ring: the tools page leaves and the overlay ends.
    void panelPages()
    {
        QFETCH(QString, scheme);
        QFETCH(QColor, window);

        RunningGame igs(QStringLiteral("igspc"));
        QVERIFY(igs.start(kIgsGame));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        SettingsModel settings;
        settings.configureFrontend();
        settings.setSettingValue(QStringLiteral("interface.theme"), scheme);
        QCOMPARE(settings.theme(), scheme);
        engine.rootContext()->setContextProperty(QStringLiteral("settingsModel"), &settings);
        InputBindingModel model;
        OverlayController overlay(&engine, &model, &igs.client(), nullptr);

        overlaytest::requestOverlay(igs.core, 1280, 720);
        QTRY_VERIFY(overlay.active());
        QTRY_COMPARE(igs.core.load(layout::overlay_slot(0)), harlix::overlay_slot_word::ready);
        std::optional<overlaytest::OverlayFrame> frame = overlaytest::takeOverlaySlot(igs.core, 0);
        QVERIFY(frame);
        QCOMPARE(frame->content, QSize(440, 340));
        QQuickItem *root = sceneItem("gameOverlay");
        QVERIFY(root);
        QCOMPARE(root->property("page").toString(), QStringLiteral("home"));
        QVERIFY(sceneItem("overlayOpenBindings"));
        // The panel's own colour between its border and the home page's buttons.
        const QColor pixel = frame->image.pixelColor(10, 170);
        QVERIFY2(qAbs(pixel.red() - window.red()) <= 2 && qAbs(pixel.green() - window.green()) <= 2
                     && qAbs(pixel.blue() - window.blue()) <= 2 && pixel.alpha() == 255,
                 qPrintable(pixel.name(QColor::HexArgb)));

        QQuickItem *volume = sceneItem("overlayOpenAudio");
        QVERIFY(volume && volume->isEnabled());
        clickThroughRing(igs.core, volume, QSize(1280, 720), QSize(440, 340));
        QTRY_COMPARE(root->property("page").toString(), QStringLiteral("audio"));
        QTRY_VERIFY(sceneItem("gameToolsPage"));
        // The full panel: 32 px in from the top and bottom of a roomy game window, at most 1100 wide.
        QTRY_COMPARE(QSizeF(root->width(), root->height()), QSizeF(1100, 656));

        QVERIFY(igs.core.push(harlix::overlay_event{4, 41, 0, 0, 1, 0}));
        QVERIFY(igs.core.push(harlix::overlay_event{4, 41, 0, 0, 0, 0}));
        QTRY_VERIFY(!overlay.active());
        QCOMPARE(igs.core.load(header::overlay_requested), 0u);
        QCOMPARE(igs.client().state(), QStringLiteral("Running")); // closing never stops the game
    }

    void gameEndsOnToolsPage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("withdrawn"); // the core takes the overlay away before the game stops
        QTest::newRow("game volume, game stopped") << "overlayOpenAudio" << "audio" << false;
        QTest::newRow("window settings, game stopped") << "overlayOpenDisplay" << "display" << false;
        QTest::newRow("game volume, overlay withdrawn") << "overlayOpenAudio" << "audio" << true;
    }

    // The overlay goes while it shows a tools page, never left through its back or close button:
    // once the game has ended, its core is released all the same.
    void gameEndsOnToolsPage()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        QFETCH(bool, withdrawn);
        RunningGame igs(QStringLiteral("igspc"));
        QVERIFY(igs.start(kIgsGame));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        InputBindingModel model;
        OverlayController overlay(&engine, &model, &igs.client(), nullptr);

        overlaytest::requestOverlay(igs.core, 1280, 720);
        QTRY_VERIFY(overlay.active());
        QQuickItem *open = nullptr;
        QTRY_VERIFY((open = sceneItem(button.toLatin1().constData())));
        clickThroughRing(igs.core, open, QSize(1280, 720), QSize(440, 340));
        QTRY_COMPARE(sceneItem("gameOverlay")->property("page").toString(), page);
        QTRY_VERIFY(sceneItem("gameToolsPage"));
        QVERIFY(igs.fixture.probe->keepSessionOpen());

        if (withdrawn) {
            igs.core.store(header::overlay_requested, 0);
            QTRY_VERIFY(!overlay.active());
            QCOMPARE(igs.client().state(), QStringLiteral("Running"));
        }
        igs.client().stop(); // from the main window
        QTRY_VERIFY(!overlay.active());
        QTRY_VERIFY_WITH_TIMEOUT(!igs.client().processRunning(), 10000);
        QVERIFY(!igs.fixture.probe->keepSessionOpen());
    }

    void panelSizes_data()
    {
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QSize>("size");
        QTest::newRow("home, roomy") << QSize(1280, 720) << "home" << QSize(440, 340);
        QTest::newRow("home, small") << QSize(300, 200) << "home" << QSize(276, 176);
        QTest::newRow("home, tiny") << QSize(30, 20) << "home" << QSize(6, 1);
        QTest::newRow("audio, roomy") << QSize(1280, 720) << "audio" << QSize(1100, 656);
        QTest::newRow("audio, 900x600") << QSize(900, 600) << "audio" << QSize(836, 536);
        QTest::newRow("display, compact") << QSize(899, 600) << "display" << QSize(899, 600);
        QTest::newRow("input, huge") << QSize(2000, 1200) << "input" << QSize(1100, 800);
    }

    // The host sizes the real panel from its page and the game window before every frame.
    void panelSizes()
    {
        QFETCH(QSize, viewport);
        QFETCH(QString, page);
        QFETCH(QSize, size);
        overlaytest::SurfaceClient igs;
        QVERIFY(igs.mapped);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        InputBindingModel model;
        OverlayController overlay(&engine, &model, &igs.client, nullptr);
        overlay.setTicking(false);
        overlaytest::requestOverlay(igs.core, quint32(viewport.width()), quint32(viewport.height()));
        overlay.tick();
        QVERIFY(overlay.active());
        QQuickItem *root = sceneItem("gameOverlay");
        QVERIFY(root);
        root->setProperty("page", page);
        overlay.tick();
        QCOMPARE(QSize(int(root->width()), int(root->height())), size);
        QCOMPARE(root->property("viewportWidth").toInt(), viewport.width());
    }

    // The core dies while its overlay is shown: the overlay ends.
    void coreKilledWhileShown()
    {
        RunningGame igs(QStringLiteral("igspc"));
        QVERIFY(igs.start(kIgsGame));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        InputBindingModel model;
        OverlayController overlay(&engine, &model, &igs.client(), nullptr);
        overlaytest::requestOverlay(igs.core, 1280, 720);
        QTRY_VERIFY(overlay.active());
        QSignalSpy changed(&overlay, &OverlayController::changed);
        QCOMPARE(::kill(pid_t(igs.client().coreProcessId()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!overlay.active(), 10000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(igs.client().state(), QStringLiteral("Crashed"));
        QCOMPARE(igs.core.load(header::overlay_requested), 0u);
    }

    // Quit from the overlay: one stop however often it is pressed, then a kill once the core has
    // had its second.
    void stopAndKill()
    {
        mocktest::MockRecordLog record;
        RunningGame igs(QStringLiteral("igspc"), {{"ORVANEL_MOCK_RECORD", record.variable()},
                                                  {"ORVANEL_MOCK_BEHAVIOUR", "ignore-sigterm"}});
        QFile script(igs.fixture.folder("script.json"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(R"({"formatVersion":1,"operations":{"STOP":[{"events":[]}]}})");
        script.close();
        igs.fixture.environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(script.fileName()));
        QVERIFY(igs.start(kIgsGame));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        InputBindingModel model;
        OverlayController overlay(&engine, &model, &igs.client(), nullptr);
        overlay.stopGame(); // nothing shown: nothing happens
        overlaytest::requestOverlay(igs.core, 1280, 720);
        QTRY_VERIFY(overlay.active());
        QQuickItem *quit = nullptr;
        QTRY_VERIFY((quit = sceneItem("overlayStop")));
        QCOMPARE(quit->property("text").toString(), QStringLiteral("Quit"));
        QVERIFY(quit->isEnabled());
        clickThroughRing(igs.core, quit, QSize(1280, 720), QSize(440, 340));
        QTRY_COMPARE(quit->property("text").toString(), QStringLiteral("Quitting…"));
        QVERIFY(quit->property("stopping").toBool());
        QVERIFY(!quit->isEnabled());
        overlay.stopGame();
        QTRY_COMPARE(stopRequests(record), 1);
        QVERIFY(igs.client().stopRequested());
        // The script answers STOP and sends no state: the core still runs a second later.
        QTRY_VERIFY_WITH_TIMEOUT(quit->property("forceReady").toBool(), 5000);
        QCOMPARE(quit->property("text").toString(), QStringLiteral("Kill"));
        QVERIFY(quit->isEnabled());
        QCOMPARE(stopRequests(record), 1);
        clickThroughRing(igs.core, quit, QSize(1280, 720), QSize(440, 340));
        QTRY_VERIFY_WITH_TIMEOUT(!igs.client().processRunning(), 10000);
        QTRY_VERIFY(!overlay.active());
    }
};

QTEST_MAIN(tst_OverlayEndToEnd)
#include "tst_overlayendtoend.moc"
