// The fixtures the dispatch prepares just before a scenario's driver, shown by what they leave
// behind: the network progress panel in the real module's window, the overlay file and the bound
// overlay controller, the hidden window of the overlay-only dialog check and the native session's
// controls-action flag.
#include "kitfixture.h"
#include "scenariofixtures.h"

#include "gamecoreclient.h"
#include "overlay_surface.h"
#include "overlaycontroller.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using namespace orvanel::selftest;

namespace {

const QByteArray kContent = R"(
    import QtQuick
    Item { objectName: "content" }
)";

// The main window is the engine's own root object, as in the program.
const QByteArray kMainWindow = R"(
    import QtQuick
    Window { width: 1000; height: 700; visible: true }
)";

} // namespace

class tst_ScenarioFixtures : public QObject
{
    Q_OBJECT

public:
    static void initMain() { initKitTestMain(); }

private slots:
    // The panel is built in the window's own engine, from the real progress control, and sits
    // centred above the window's content.
    void networkProgress()
    {
        KitFixture kit;
        auto *window = qobject_cast<QQuickWindow *>(kit.create(kMainWindow));
        QVERIFY(window);
        QQuickItem *panel = createNetworkProgressFixture(window);
        QVERIFY(panel);
        QCOMPARE(panel->parentItem(), window->contentItem());
        QCOMPARE(panel->parent(), window);
        QCOMPARE(panel->z(), 100.0);
        QCOMPARE(panel->position(), QPointF(200, 260));
        QCOMPARE(panel->size(), QSizeF(600, 180));
        QQuickItem *known = itemByName(panel, QStringLiteral("knownProgress"));
        QQuickItem *unknown = itemByName(panel, QStringLiteral("unknownProgress"));
        QVERIFY(known && unknown);
        QCOMPARE(known->property("value").toReal(), 0.42);
        QCOMPARE(known->property("indeterminate").toBool(), false);
        QCOMPARE(unknown->property("indeterminate").toBool(), true);
        QTRY_VERIFY(known->width() > 500);
        QCOMPARE(kit.unexpectedWarnings(), QString());
    }

    // Without a window of an engine there is nothing to build in: a critical message, no panel.
    void networkProgressWithoutWindow()
    {
        QQuickWindow bare;
        QTest::ignoreMessage(QtCriticalMsg, "Network progress fixture: no main window");
        QVERIFY(!createNetworkProgressFixture(&bare));
    }

    // The overlay file is made in a folder of its own, the controller answers for the fixture
    // game on that client, and a test opening writes the request a core would.
    void overlaySurface()
    {
        KitFixture kit;
        GameCoreClient igs;
        GameCoreClient viper;
        OverlayController overlay(&kit.engine(), nullptr, &igs, &viper);
        overlay.setTicking(false);
        OverlayFixture fixture;
        QCOMPARE(openOverlayFixture(igs, overlay, fixture), std::nullopt);
        QVERIFY(fixture.folder && fixture.folder->isValid());
        QVERIFY(QFileInfo(fixture.folder->filePath(QStringLiteral("surface"))).isFile());
        QVERIFY(igs.surface().is_open());
        QCOMPARE(overlay.testCore, &igs);
        QCOMPARE(overlay.testGameId, QStringLiteral("igspc.pm2008-m203cn"));
        overlay.openForTest(512, 384);
        QCOMPARE(igs.surface().load(harlix::overlay_header::overlay_requested), 1u);
        QCOMPARE(igs.surface().load(harlix::overlay_header::surface_width), 512u);
        QCOMPARE(igs.surface().load(harlix::overlay_header::surface_height), 384u);
    }

    void fixtureFoldersNeedTheTemporaryFolder_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("temporaryExists");
        for (const bool exists : {true, false}) {
            const char *where = exists ? "in the temporary folder" : "without a temporary folder";
            QTest::addRow("overlay file, %s", where) << "overlay file" << exists;
            QTest::addRow("overlay dialog with a game, %s", where) << "overlay dialog" << exists;
        }
    }

    // A fixture's folder is a private folder in the system's temporary folder; without one the
    // fixture fails instead of making its folder at the file system's root.
    void fixtureFoldersNeedTheTemporaryFolder()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, temporaryExists);
        QTemporaryDir temporary;
        const QString folder = temporary.filePath(QStringLiteral("tmp"));
        if (temporaryExists)
            QVERIFY(QDir().mkpath(folder));
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(folder));

        KitFixture kit;
        QVERIFY(kit.create(kContent));
        GameCoreClient igs;
        GameCoreClient viper;
        OverlayController overlay(&kit.engine(), nullptr, &igs, &viper);
        overlay.setTicking(false);
        OverlayFixture made;
        const std::optional<int> result = fixture == QLatin1String("overlay file")
            ? openOverlayFixture(igs, overlay, made)
            : prepareOverlayDialogFixture(QStringLiteral("igspc.rf5-m102cn"), igs, viper, overlay, kit.window(), made);
        if (wasSet)
            qputenv("TMPDIR", saved);
        else
            qunsetenv("TMPDIR");
        if (!temporaryExists) {
            QVERIFY2(!made.folder, made.folder ? qPrintable(made.folder->path()) : "");
            QCOMPARE(result, std::optional<int>(1));
            return;
        }
        QCOMPARE(result, std::nullopt);
        QVERIFY(made.folder && made.folder->isValid());
        QCOMPARE(QFileInfo(made.folder->path()).path(), QFileInfo(folder).canonicalFilePath());
    }

    // The overlay dialog check: without a game the window hides, leaving no window active, and
    // the IGS client's overlay opens alone; with a Viper game the window stays, no file is made
    // and the Viper client is the one.
    void overlayDialog_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("viperClient");
        QTest::addColumn<bool>("windowVisible");
        QTest::addColumn<bool>("surface");
        QTest::newRow("overlay alone") << QString() << false << false << true;
        QTest::newRow("a Viper game") << QStringLiteral("konami-viper.boxingm") << true << true << false;
        QTest::newRow("an IGS game") << QStringLiteral("igspc.rf5-m102cn") << false << true << false;
    }

    void overlayDialog()
    {
        QFETCH(QString, game);
        QFETCH(bool, viperClient);
        QFETCH(bool, windowVisible);
        QFETCH(bool, surface);
        KitFixture kit;
        QVERIFY(kit.create(kContent));
        QQuickWindow *window = kit.window();
        window->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), static_cast<QWindow *>(window));
        GameCoreClient igs;
        GameCoreClient viper;
        OverlayController overlay(&kit.engine(), nullptr, &igs, &viper);
        overlay.setTicking(false);
        OverlayFixture fixture;
        QCOMPARE(prepareOverlayDialogFixture(game, igs, viper, overlay, kit.window(), fixture), std::nullopt);
        QCOMPARE(fixture.client, viperClient ? &viper : &igs);
        QCOMPARE(kit.window()->isVisible(), windowVisible);
        QCOMPARE(QGuiApplication::focusWindow(), windowVisible ? static_cast<QWindow *>(window) : nullptr);
        QCOMPARE(igs.surface().is_open(), surface);
        QVERIFY(!viper.surface().is_open());
        QCOMPARE(overlay.testCore, surface ? &igs : nullptr);
    }

    // The native session form: the client of the game's family (the prefix is case-sensitive),
    // and the flag set by the controls action 1 only.
    void nativeSession_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("igsClient");
        QTest::newRow("IGS game") << QStringLiteral("igspc.pm2008-m203cn") << true;
        QTest::newRow("Viper game") << QStringLiteral("konami-viper.p9112-japan") << false;
        QTest::newRow("prefix in capitals: Viper") << QStringLiteral("IGSPC.pm2008-m203cn") << false;
    }

    void nativeSession()
    {
        QFETCH(QString, game);
        QFETCH(bool, igsClient);
        GameCoreClient igs;
        igs.configure({}, {}, {}, {}, true, QStringLiteral("igspc"));
        GameCoreClient viper;
        viper.configure({}, {}, {}, {}, true, QStringLiteral("konami-viper"));
        const NativeSessionFixture fixture = startNativeSessionFixture(game, igs, viper, nullptr);
        QCOMPARE(fixture.client, igsClient ? &igs : &viper);
        QCOMPARE(fixture.game, game);
        QVERIFY(fixture.controlsActionSeen);
        GameCoreClient *other = igsClient ? &viper : &igs;
        emit other->controlsActionRequested(game, 1);
        emit fixture.client->controlsActionRequested(game, 2);
        QVERIFY(!*fixture.controlsActionSeen);
        emit fixture.client->controlsActionRequested(game, 1);
        QVERIFY(*fixture.controlsActionSeen);
    }
};

QTEST_MAIN(tst_ScenarioFixtures)
#include "tst_scenariofixtures.moc"
