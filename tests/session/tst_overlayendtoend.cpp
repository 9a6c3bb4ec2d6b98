// The overlay and the statistics panel end to end: both family clients run mock-core games, and
// the test plays the cores' side of their overlay files (header words, ring events, taking the
// slots), with the real overlay scene and the real process-tree sampler. A second reader in
// Python takes one slot of each kind.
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
    void initTestCase() { registerEmbeddedFonts(); }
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
        QTRY_VERIFY((button = [] {
            QQuickItem *root = overlaytest::sceneRoot();
            return root ? root->findChild<QQuickItem *>(QStringLiteral("overlayReturn")) : nullptr;
        }()));
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        const int x = int(centre.x()) + (1280 - 440) / 2;
        const int y = int(centre.y()) + (720 - 340) / 2;
        harlix::overlay_event press{2, 0, x, y, 1, 0};
        harlix::overlay_event release{2, 0, x, y, 0, 0};
        QVERIFY(viper.core.push(press));
        QVERIFY(viper.core.push(release));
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
        script.write(R"({"formatVersion":1,"operations":{"STOP":[{"reply":null,"events":[]}]}})");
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
        overlay.stopGame();
        overlay.stopGame();
        QTRY_COMPARE(stopRequests(record), 1);
        QVERIFY(igs.client().stopRequested());
        QTRY_VERIFY_WITH_TIMEOUT(igs.client().forceStopAvailable(), 5000);
        QCOMPARE(stopRequests(record), 1);
        overlay.stopGame();
        QTRY_VERIFY_WITH_TIMEOUT(!igs.client().processRunning(), 10000);
        QTRY_VERIFY(!overlay.active());
    }
};

QTEST_MAIN(tst_OverlayEndToEnd)
#include "tst_overlayendtoend.moc"
