// The back-end object graph in this process: what the command line makes of it, the names QML
// sees, the order of tear-down and the main window hand-over.
#include "backend.h"
#include "controllerart.h"
#include "gamecoreprobe.h"
#include "glyphpreviewrows.h"
#include "settingstestsupport.h"
#include "singleinstance.h"
#include "startupnavigation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orvanel;
using namespace orvanel::startup;

namespace {

// Package jobs, feed updates and core validations end on worker threads or in other processes; a
// CI machine running many tests at once can take far longer than Qt Test's five seconds.
constexpr int kWait = 30000;

RunContext runOf(const QStringList &options)
{
    return RunContext::fromArguments(QStringList{QStringLiteral("orvanel")} + options);
}

// The back end built and its engine holding a bare window as the main window, not yet handed
// over; null when the build or the window failed.
QQuickWindow *previewMainWindow(Backend &backend)
{
    if (backend.build() != std::nullopt)
        return nullptr;
    QQmlApplicationEngine &engine = backend.createEngine();
    engine.loadData("import QtQuick\nWindow {}\n");
    return qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
}

// A window as the input editor's windows mark themselves.
void makeInputEditorHost(QQuickWindow &window)
{
    window.setProperty("inputEditorHost", true);
    window.setProperty("captureAttached", false);
}

} // namespace

class tst_Backend : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshConfigRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_instanceFolder;
    std::unique_ptr<SingleInstance> m_singleInstance;
    RunContext m_run;

    std::unique_ptr<Backend> backendFor(const QStringList &options)
    {
        m_run = runOf(options);
        return std::make_unique<Backend>(m_run, *m_singleInstance);
    }

private slots:
    void initTestCase() { Backend::registerQmlTypes(); }

    void init()
    {
        m_root = std::make_unique<FreshConfigRoot>();
        m_instanceFolder = std::make_unique<QTemporaryDir>();
        m_singleInstance = std::make_unique<SingleInstance>(m_instanceFolder->path());
    }

    void cleanup()
    {
        m_singleInstance.reset();
        m_instanceFolder.reset();
        m_root.reset();
    }

    // Inconsistent developer-core options end the run with 2 after a critical message.
    void developerOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode"); // -1: the run goes on
        QTest::addColumn<QString>("message");
        QTest::newRow("no options") << QStringList() << -1 << QString();
        QTest::newRow("complete game core")
            << QStringList{"--game-core", "/c", "--game-package", "/p", "--game-work", "/w", "--game-state", "/s"} << -1
            << QString();
        QTest::newRow("game core without work folder")
            << QStringList{"--game-core", "/c", "--game-package", "/p", "--game-state", "/s"} << 2
            << "--game-core requires --game-package, --game-work and --game-state";
        QTest::newRow("viper core without state") << QStringList{"--viper-core", "/c", "--viper-package", "/p"} << 2
                                                  << "--viper-core requires --viper-package and --viper-state";
        QTest::newRow("input core without package") << QStringList{"--input-core", "/c", "--input-state", "/s"} << 2
                                                    << "--input-core requires explicit --input-package and --input-state paths";
        QTest::newRow("preview") << QStringList{"--preview"} << -1 << QString();
    }

    void developerOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        const std::unique_ptr<Backend> backend = backendFor(options);
        if (!message.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, message.toUtf8().constData());
        QCOMPARE(backend->build().value_or(-1), exitCode);
    }

    // The theme and language are written only once every core option has been accepted, so a
    // refused command line leaves the stored settings as they were.
    void appearanceOptionsFollowTheChecks_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << QStringList{"--theme", "Graphite", "--language", "english"} << "Graphite"
                                  << "english" << false;
        QTest::newRow("with a developer core")
            << QStringList{"--viper-core", "/c", "--viper-package", "/p", "--viper-state", "/s", "--theme", "Graphite"}
            << "Graphite" << "system" << false;
        QTest::newRow("refused") << QStringList{"--theme", "Graphite", "--language", "english", "--game-core", "/c"}
                                 << "Silver fox" << "system" << true;
    }

    void appearanceOptionsFollowTheChecks()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(bool, refused);

        if (refused)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^--game-core requires")));
        QCOMPARE(backendFor(options)->build().has_value(), refused);
        const SettingsModel nextRun;
        QCOMPARE(nextRun.theme(), theme);
        QCOMPARE(nextRun.language(), language);
    }

    // What QML finds on the root context once the engine is set up.
    void rootContext_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected"); // a class name for objects, else the value

        const QVariant none = QVariant::fromValue<QObject *>(nullptr);
        QTest::newRow("settingsModel") << QStringList() << "settingsModel" << QVariant("orvanel::SettingsModel");
        QTest::newRow("coreManager") << QStringList() << "coreManager" << QVariant("orvanel::CoreManager");
        QTest::newRow("gameLibraryModel") << QStringList() << "gameLibraryModel" << QVariant("orvanel::GameLibraryModel");
        QTest::newRow("systemModel") << QStringList() << "systemModel" << QVariant("orvanel::SystemModel");
        QTest::newRow("gameFileStore") << QStringList() << "gameFileStore" << QVariant("orvanel::GameFileStore");
        QTest::newRow("crosshairProfiles") << QStringList() << "crosshairProfiles" << QVariant("orvanel::CrosshairProfiles");
        QTest::newRow("inputBindingModel") << QStringList() << "inputBindingModel" << QVariant("orvanel::InputBindingModel");
        QTest::newRow("appUpdater") << QStringList() << "appUpdater" << QVariant("orvanel::AppUpdater");
        QTest::newRow("gameCore") << QStringList() << "gameCore" << QVariant("orvanel::GameCoreClient");
        QTest::newRow("igsCore") << QStringList() << "igsCore" << QVariant("orvanel::GameCoreClient");
        QTest::newRow("viperCore") << QStringList() << "viperCore" << QVariant("orvanel::GameCoreClient");
        QTest::newRow("igsDiagnostics") << QStringList() << "igsDiagnostics" << QVariant("orvanel::LaunchDiagnostics");
        QTest::newRow("launchDiagnostics") << QStringList() << "launchDiagnostics" << QVariant("orvanel::LaunchDiagnostics");
        QTest::newRow("updatePreferences") << QStringList() << "updatePreferences" << QVariant("orvanel::UpdatePreferences");
        QTest::newRow("releaseFeed") << QStringList() << "releaseFeed" << QVariant("orvanel::ReleaseFeed");
        QTest::newRow("packageRegistry") << QStringList() << "packageRegistry" << QVariant("orvanel::packages::Registry");
        QTest::newRow("packageManager") << QStringList() << "packageManager" << QVariant("orvanel::packages::Manager");
        QTest::newRow("storageOverview") << QStringList() << "storageOverview" << QVariant("orvanel::StorageOverview");
        QTest::newRow("externalContent") << QStringList() << "externalContent"
                                         << QVariant("orvanel::packages::ExternalContent");
        QTest::newRow("externalContent, preview") << QStringList{"--preview"} << "externalContent"
                                                  << QVariant("orvanel::packages::ExternalContent");
        QTest::newRow("packageRuntime, managed") << QStringList() << "packageRuntime"
                                                 << QVariant("orvanel::runtime::RuntimeCoordinator");
        QTest::newRow("sessionManager") << QStringList() << "sessionManager" << QVariant("orvanel::SessionManager");
        QTest::newRow("overlayController") << QStringList() << "overlayController" << QVariant("orvanel::OverlayController");
        QTest::newRow("packageRuntime, preview") << QStringList{"--preview"} << "packageRuntime" << none;
        QTest::newRow("packageRuntime, developer core")
            << QStringList{"--input-core", "/c", "--input-package", "/p", "--input-state", "/s"} << "packageRuntime" << none;
        QTest::newRow("first-use hints, ordinary run") << QStringList() << "firstUseHintsEnabled" << QVariant(true);
        QTest::newRow("first-use hints, self-test run") << QStringList{"--smoke-test"} << "firstUseHintsEnabled"
                                                        << QVariant(false);
        QTest::newRow("first-use hints, first-use check") << QStringList{"--first-use-check"} << "firstUseHintsEnabled"
                                                          << QVariant(true);
        QTest::newRow("daily notice, self-test run") << QStringList{"--smoke-test"} << "dailyNoticeAtStartup"
                                                     << QVariant(false);
        QTest::newRow("glyph preview off") << QStringList() << "inputGlyphPreviewEnabled" << QVariant(false);
        QTest::newRow("glyph preview on") << QStringList{"--input-glyph-preview"} << "inputGlyphPreviewEnabled"
                                          << QVariant(true);
        QTest::newRow("glyph preview rows without the preview") << QStringList() << "inputGlyphPreviewRows"
                                                                << QVariant(QVariantList());
        QTest::newRow("glyph preview rows") << QStringList{"--input-glyph-preview"} << "inputGlyphPreviewRows"
                                            << QVariant(orvanel::startup::glyphPreviewRows());
    }

    void rootContext()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);

        const std::unique_ptr<Backend> backend = backendFor(options);
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        const QVariant value = context->contextProperty(name);
        QVERIFY2(value.isValid(), "not published");
        if (expected.metaType() == QMetaType::fromType<QString>()) {
            QObject *object = value.value<QObject *>();
            QVERIFY(object);
            QCOMPARE(QString::fromLatin1(object->metaObject()->className()), expected.toString());
        } else if (expected.metaType() == QMetaType::fromType<QObject *>()) {
            QVERIFY(value.canConvert<QObject *>());
            QCOMPARE(value.value<QObject *>(), nullptr);
        } else {
            QCOMPARE(value, expected);
        }
    }

    // The input model follows the command line: the UI preview edits the built-in preview data with
    // the sample devices its options choose, the managed mode hands it the installed cores, and a
    // developer input core puts it on that core.
    void inputModelSetUp()
    {
        {
            const std::unique_ptr<Backend> backend =
                backendFor({"--preview", "--preview-input-devices", "sample-raw,,sample-ps", "--preview-input-device",
                            "sample-xbox"});
            QCOMPARE(backend->build(), std::nullopt);
            auto *model = qobject_cast<InputBindingModel *>(
                backend->createEngine().rootContext()->contextProperty(QStringLiteral("inputBindingModel")).value<QObject *>());
            QVERIFY(model);
            QVERIFY(!model->realCore());
            QVERIFY(model->openPreview(QStringLiteral("igspc.pm2008-m203cn")));
            QStringList devices;
            for (const QVariant &device : model->devices())
                devices << device.toMap().value(QStringLiteral("id")).toString();
            QCOMPARE(devices, QStringList({"sample-ps", "sample-raw"}));
        }
        {
            const std::unique_ptr<Backend> backend = backendFor({});
            QCOMPARE(backend->build(), std::nullopt);
            auto *model = qobject_cast<InputBindingModel *>(
                backend->createEngine().rootContext()->contextProperty(QStringLiteral("inputBindingModel")).value<QObject *>());
            QVERIFY(model);
            QVERIFY(model->realCore());
            QVERIFY(!model->openPreview(QStringLiteral("igspc.pm2008-m203cn")));
        }
        const std::unique_ptr<Backend> backend =
            backendFor({"--input-core", "/c", "--input-package", "/p", "--input-state", "/s"});
        QCOMPARE(backend->build(), std::nullopt);
        auto *model = qobject_cast<InputBindingModel *>(
            backend->createEngine().rootContext()->contextProperty(QStringLiteral("inputBindingModel")).value<QObject *>());
        QVERIFY(model);
        QVERIFY(model->realCore());
        QVERIFY(model->supportsPreview(QStringLiteral("igspc.any-game")));
        QVERIFY(!model->supportsPreview(QStringLiteral("konami-viper.any-game")));
    }

    // The regional and position self-tests move the developer input core from the IGS games to
    // the Viper ones; other runs keep it on the IGS games.
    void selfTestInputCoreFixture_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("viper");
        QTest::newRow("regional bindings") << "--regional-bindings-ui-check" << true;
        QTest::newRow("position input") << "--position-input-check" << true;
        QTest::newRow("input summary") << "--input-summary-check" << true;
        QTest::newRow("another scenario") << "--input-smoke-test" << false;
    }

    void selfTestInputCoreFixture()
    {
        QFETCH(QString, option);
        QFETCH(bool, viper);
        const std::unique_ptr<Backend> backend =
            backendFor({option, "--input-core", "/c", "--input-package", "/p", "--input-state", "/s"});
        QCOMPARE(backend->build(), std::nullopt);
        auto *model = qobject_cast<InputBindingModel *>(
            backend->createEngine().rootContext()->contextProperty(QStringLiteral("inputBindingModel")).value<QObject *>());
        QVERIFY(model);
        QVERIFY(model->realCore());
        QCOMPARE(model->supportsPreview(QStringLiteral("konami-viper.p9112-japan")), viper);
        QCOMPARE(model->supportsPreview(QStringLiteral("igspc.any-game")), !viper);
    }

    // Objects go in the reverse order of their construction, QML first, so that nothing that
    // binds to an object or reports to it outlives it.
    void tearDownOrder()
    {
        std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlApplicationEngine &engine = backend->createEngine();
        QStringList destroyed;
        const auto follow = [&destroyed](QObject *object, const QString &name) {
            QVERIFY(object);
            connect(object, &QObject::destroyed, [&destroyed, name] { destroyed << name; });
        };
        follow(&engine, QStringLiteral("engine"));
        for (const char *name : {"overlayController", "updatePreferences", "appUpdater", "releaseFeed", "packageRegistry", "packageManager",
                                 "externalContent", "storageOverview", "crosshairProfiles", "coreManager",
                                 "gameLibraryModel", "systemModel", "settingsModel", "inputBindingModel", "igsCore",
                                 "viperCore", "gameFileStore", "sessionManager", "packageRuntime"})
            follow(engine.rootContext()->contextProperty(QLatin1String(name)).value<QObject *>(), QLatin1String(name));
        backend.reset();
        QCOMPARE(destroyed, (QStringList{"overlayController", "engine", "packageRuntime", "sessionManager", "gameFileStore", "viperCore",
                                         "igsCore", "inputBindingModel", "settingsModel", "systemModel", "gameLibraryModel",
                                         "coreManager", "crosshairProfiles", "storageOverview", "externalContent",
                                         "packageManager", "packageRegistry", "releaseFeed", "appUpdater",
                                         "updatePreferences"}));
    }

    // Outside the managed library mode the package pages say why nothing can be installed.
    void packageInstallAvailability_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");
        QTest::newRow("managed") << QStringList() << QString();
        QTest::newRow("preview") << QStringList{"--preview"} << "Package installation is unavailable in the UI preview.";
        QTest::newRow("developer core")
            << QStringList{"--viper-core", "/c", "--viper-package", "/p", "--viper-state", "/s"}
            << "This development launch uses external cores. Start the managed portable application to install packages.";
    }

    void packageInstallAvailability()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, reason);
        const std::unique_ptr<Backend> backend = backendFor(options);
        QCOMPARE(backend->build(), std::nullopt);
        auto *manager = qobject_cast<packages::Manager *>(
            backend->createEngine().rootContext()->contextProperty(QStringLiteral("packageManager")).value<QObject *>());
        QVERIFY(manager);
        QCOMPARE(manager->unavailableReason(), reason);
        // An inspection is refused with the reason, or starts.
        manager->inspect(QUrl::fromLocalFile(QStringLiteral("/nowhere/game.opkg")));
        QCOMPARE(manager->error(), reason);
        QCOMPARE(manager->phase(), reason.isEmpty() ? "Inspecting" : "Failed");
        QTRY_VERIFY_WITH_TIMEOUT(!manager->busy(), kWait);
    }

    // The runtime coordinator exists in the managed mode only: it gives the package manager its
    // native validation and maintenance admission, and external imports follow it.
    void runtimeCoordinatorFollowsMode_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("managed");
        QTest::newRow("managed") << QStringList() << true;
        QTest::newRow("preview") << QStringList{"--preview"} << false;
        QTest::newRow("developer core")
            << QStringList{"--game-core", "/c", "--game-package", "/p", "--game-work", "/w", "--game-state", "/s"} << false;
    }

    void runtimeCoordinatorFollowsMode()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, managed);
        const std::unique_ptr<Backend> backend = backendFor(options);
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *manager = qobject_cast<packages::Manager *>(context->contextProperty(QStringLiteral("packageManager")).value<QObject *>());
        auto *external = qobject_cast<packages::ExternalContent *>(
            context->contextProperty(QStringLiteral("externalContent")).value<QObject *>());
        auto *runtime = qobject_cast<runtime::RuntimeCoordinator *>(
            context->contextProperty(QStringLiteral("packageRuntime")).value<QObject *>());
        QVERIFY(manager && external);
        QCOMPARE(runtime != nullptr, managed);
        QCOMPARE(bool(manager->validator), managed);
        QCOMPARE(bool(manager->maintenanceBlocker), managed);
        QCOMPARE(bool(manager->maintenanceCore), managed);
        if (managed)
            QCOMPARE(runtime->error(), QString()); // an empty library publishes nothing and fails nothing

        QVERIFY(external->importGuard);
        QCOMPARE(external->importGuard("igspc"),
                 managed ? QString() : QString("Import is available in the managed portable application"));
        if (managed) {
            // A running package job holds every import back.
            manager->resetDamagedRegistry();
            QVERIFY(manager->busy());
            QCOMPARE(external->importGuard("konami-viper"), QString("Wait for the current installation or update"));
            QTRY_VERIFY_WITH_TIMEOUT(!manager->busy(), kWait);
        }
    }

    // The guards handed between the package manager, the storage overview and the update
    // preferences, and what follows the settings.
    void packageObjectsAreWired()
    {
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *manager = qobject_cast<packages::Manager *>(context->contextProperty(QStringLiteral("packageManager")).value<QObject *>());
        auto *storage = qobject_cast<StorageOverview *>(context->contextProperty(QStringLiteral("storageOverview")).value<QObject *>());
        auto *registry = qobject_cast<packages::Registry *>(context->contextProperty(QStringLiteral("packageRegistry")).value<QObject *>());
        auto *settings = qobject_cast<SettingsModel *>(context->contextProperty(QStringLiteral("settingsModel")).value<QObject *>());
        QVERIFY(manager && storage && registry && settings);

        QCOMPARE(registry->root(), packages::Library(platform::libraryRoot(), QJsonObject()).root);
        QCOMPARE(manager->gameInstallDirectory(), registry->root());
        QVERIFY(manager->updateBlocker);
        QCOMPARE(manager->updateBlocker(), QString());
        QVERIFY(manager->releaseTokenCheck);
        QVERIFY(storage->clearGuard);
        QCOMPARE(storage->clearGuard(), QString());
        QCOMPARE(storage->capturesDirectory, settings->captureDirectory());

        // The capture folder follows the setting.
        const QTemporaryDir captures;
        settings->setCaptureDirectoryUrl(QUrl::fromLocalFile(captures.path()));
        QCOMPARE(settings->captureDirectory(), captures.path());
        QCOMPARE(storage->capturesDirectory, captures.path());

        // A problem report names where games go.
        auto *reports = qobject_cast<ReportManager *>(context->contextProperty(QStringLiteral("reportManager")).value<QObject *>());
        QVERIFY(reports && reports->configurationProvider);
        QCOMPARE(reports->configurationProvider(QString()).value("storage").toMap().value("games"), QVariant(registry->root()));

        // While a package job runs, the download cache stays as it is.
        manager->resetDamagedRegistry();
        QVERIFY(manager->busy());
        QCOMPARE(storage->clearGuard(), "Wait for the current operation before clearing downloads");
        storage->clearDownloadCache();
        QCOMPARE(storage->error(), "Wait for the current operation before clearing downloads");
        QVERIFY(!storage->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!manager->busy(), kWait);
        QCOMPARE(storage->clearGuard(), QString());
    }


    // The two family clients: "gameCore" is the "igspc" one; a developer core configures the client
    // of its family; both hold the window placement and follow the capture folder setting.
    void gameCoreClients_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("igsState"); // empty: not configured
        QTest::addColumn<QString>("viperState");
        QTest::newRow("no developer cores") << QStringList() << "" << "";
        QTest::newRow("game core") << QStringList{"--game-core", "/c", "--game-package", "/p", "--game-work", "/w",
                                                  "--game-state", "/s"}
                                   << "/s" << "";
        QTest::newRow("viper core") << QStringList{"--viper-core", "/v", "--viper-package", "/vp", "--viper-state", "/vs"}
                                    << "" << "/vs";
    }

    void gameCoreClients()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, igsState);
        QFETCH(QString, viperState);
        const std::unique_ptr<Backend> backend = backendFor(options);
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *igs = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("igsCore")).value<QObject *>());
        auto *viper = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("viperCore")).value<QObject *>());
        QVERIFY(igs && viper && igs != viper);
        QCOMPARE(context->contextProperty(QStringLiteral("gameCore")).value<QObject *>(), igs);
        QCOMPARE(igs->systemId(), QStringLiteral("igspc"));
        QCOMPARE(viper->systemId(), QStringLiteral("konami-viper"));
        QCOMPARE(igs->configured(), !igsState.isEmpty());
        QCOMPARE(viper->configured(), !viperState.isEmpty());
        QCOMPARE(igs->stateFolder(), igsState);
        QCOMPARE(viper->stateFolder(), viperState);
        QCOMPARE(QQmlEngine::objectOwnership(igs), QQmlEngine::CppOwnership);
        QCOMPARE(QQmlEngine::objectOwnership(viper->launchDiagnostics()), QQmlEngine::CppOwnership);

        SettingsModel *settings =
            qobject_cast<SettingsModel *>(context->contextProperty(QStringLiteral("settingsModel")).value<QObject *>());
        QObject *crosshairs = context->contextProperty(QStringLiteral("crosshairProfiles")).value<QObject *>();
        QVERIFY(crosshairs);
        for (GameCoreClient *client : {igs, viper}) {
            GameCoreClientProbe probe{*client};
            QVERIFY(probe.windowPlacement());
            QCOMPARE(probe.captureDirectory(), settings->captureDirectory());
            QCOMPARE(probe.crosshairProfiles().data(), crosshairs);
        }
        settings->setCaptureDirectoryUrl(QUrl::fromLocalFile(QStringLiteral("/srv/shots")));
        for (GameCoreClient *client : {igs, viper})
            QCOMPARE(GameCoreClientProbe{*client}.captureDirectory(), QStringLiteral("/srv/shots"));

        // The storage overview reports both clients' state folders, "igspc" first.
        auto *storage = qobject_cast<StorageOverview *>(context->contextProperty(QStringLiteral("storageOverview")).value<QObject *>());
        QVERIFY(storage);
        QCOMPARE(storage->coreStateDirectories, (QStringList{igsState, viperState}));
    }

    // A developer core's client validates its catalogue once the event loop runs, not during the
    // build; a client without a core asks nothing.
    void developerCoreValidatesItsCatalogue_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("igsValidations");
        QTest::addColumn<int>("viperValidations");
        QTest::newRow("no developer cores") << QStringList() << 0 << 0;
        QTest::newRow("game core") << QStringList{"--game-core", "/c", "--game-package", "/p", "--game-work", "/w",
                                                  "--game-state", "/s"}
                                   << 1 << 0;
        QTest::newRow("viper core") << QStringList{"--viper-core", "/v", "--viper-package", "/vp", "--viper-state", "/vs"}
                                    << 0 << 1;
    }

    void developerCoreValidatesItsCatalogue()
    {
        QFETCH(QStringList, options);
        QFETCH(int, igsValidations);
        QFETCH(int, viperValidations);
        const std::unique_ptr<Backend> backend = backendFor(options);
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *igs = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("igsCore")).value<QObject *>());
        auto *viper = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("viperCore")).value<QObject *>());
        QVERIFY(igs && viper);
        QSignalSpy igsCatalogue(igs, &GameCoreClient::catalogStateChanged);
        QSignalSpy viperCatalogue(viper, &GameCoreClient::catalogStateChanged);
        QCOMPARE(igsCatalogue.count() + viperCatalogue.count(), 0);
        QCoreApplication::processEvents();
        // Asked for, started and, the core being nowhere, ended: three changes each.
        QTRY_COMPARE_WITH_TIMEOUT(igsCatalogue.count(), 3 * igsValidations, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(viperCatalogue.count(), 3 * viperValidations, kWait);
        if (igsValidations)
            QVERIFY(!igs->catalogErrorText().isEmpty());
    }

    // An application update holds both cores while it applies and lets them go if it ends without a
    // restart.
    void updateHoldsTheCores()
    {
        const std::unique_ptr<Backend> backend = backendFor({QStringLiteral("--preview")});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *igs = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("igsCore")).value<QObject *>());
        auto *viper = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("viperCore")).value<QObject *>());
        auto *updater = qobject_cast<AppUpdater *>(context->contextProperty(QStringLiteral("appUpdater")).value<QObject *>());
        QVERIFY(igs && viper && updater);
        auto *model = qobject_cast<InputBindingModel *>(context->contextProperty(QStringLiteral("inputBindingModel")).value<QObject *>());
        QVERIFY(model);
        // The input editor holds the same cores: no preview opens for their games meanwhile (the
        // preview run, whose editor opens the sample game without a core).
        const QString previewGame = QStringLiteral("igspc.pm2008-m203cn");
        emit updater->applyingChanged(true);
        QVERIFY(igs->maintenance() && viper->maintenance());
        QVERIFY(!model->openPreview(previewGame));
        emit updater->applyingChanged(false);
        QVERIFY(!igs->maintenance() && !viper->maintenance());
        QVERIFY(model->openPreview(previewGame));
    }


    // The core manager: built before the settings model, which asks it about cores; it follows the
    // registry only in a managed run, the capture folder always, and developer cores register their
    // family's client as the system's runtime.
    void coreManagerIsWired_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("registry");
        QTest::addColumn<QString>("igsRuntime"); // the client registered for "igspc": "igs" or none
        QTest::addColumn<QString>("viperRuntime");
        QTest::newRow("managed") << QStringList() << true << "" << "";
        QTest::newRow("preview") << QStringList{"--preview"} << false << "" << "";
        QTest::newRow("game core") << QStringList{"--game-core", "/c", "--game-package", "/p", "--game-work", "/w",
                                                  "--game-state", "/s"}
                                   << false << "igs" << "";
        QTest::newRow("viper core") << QStringList{"--viper-core", "/v", "--viper-package", "/vp", "--viper-state", "/vs"}
                                    << false << "" << "viper";
    }

    void coreManagerIsWired()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, registry);
        QFETCH(QString, igsRuntime);
        QFETCH(QString, viperRuntime);
        const std::unique_ptr<Backend> backend = backendFor(options);
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *cores = qobject_cast<CoreManager *>(context->contextProperty(QStringLiteral("coreManager")).value<QObject *>());
        auto *igs = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("igsCore")).value<QObject *>());
        auto *viper = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("viperCore")).value<QObject *>());
        auto *settings = qobject_cast<SettingsModel *>(context->contextProperty(QStringLiteral("settingsModel")).value<QObject *>());
        QVERIFY(cores && igs && viper && settings);
        QVERIFY(!cores->parent());
        QCOMPARE(cores->hasPackageRegistry(), registry);
        QCOMPARE(cores->runtimeForSystem(QStringLiteral("igspc")), igsRuntime.isEmpty() ? nullptr : igs);
        QCOMPARE(cores->runtimeForSystem(QStringLiteral("konami-viper")), viperRuntime.isEmpty() ? nullptr : viper);
        QVERIFY(qobject_cast<CoreRuntime *>(igs));

        // The capture folder reached the manager at start; a change of the setting follows.
        QSignalSpy rescans(cores, &CoreManager::coresChanged);
        cores->setCaptureDirectory(settings->captureDirectory());
        QCOMPARE(rescans.size(), 0);
        const QTemporaryDir captures;
        settings->setCaptureDirectoryUrl(QUrl::fromLocalFile(captures.path()));
        QCOMPARE(rescans.size(), 1);
        cores->setCaptureDirectory(captures.path());
        QCOMPARE(rescans.size(), 1);

        // The release feed: its content makes the manager rescan, its language is the one of the
        // game information.
        auto *feed = qobject_cast<ReleaseFeed *>(context->contextProperty(QStringLiteral("releaseFeed")).value<QObject *>());
        QVERIFY(feed);
        emit feed->contentChanged();
        QCOMPARE(rescans.size(), 2);
        QVERIFY(settings->writeOverride(QStringLiteral("general.language"), QStringLiteral("chinese-simplified"), false,
                                        QStringLiteral("global")));
        QTRY_COMPARE_WITH_TIMEOUT(feed->locale(), "zh-CN", kWait);
        GameDescriptor game;
        game.id = QStringLiteral("igspc.rf5-m102cn");
        game.systemId = QStringLiteral("igspc");
        QCOMPARE(cores->informationForGame(game).value(QStringLiteral("genre")), QStringLiteral("音乐节奏"));

        // The settings model reads the cores through the manager: the sample core's system settings
        // without a library, none from an empty library.
        settings->configureCore(QStringLiteral("igspc"));
        QCOMPARE(settings->availableCategories().isEmpty(), registry);
    }

    // Both names of the launch records are the "igspc" client's; each client's records copy to the
    // clipboard, and a new language makes QML read the records and both snapshots again.
    void launchDiagnostics()
    {
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *igs = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("igsCore")).value<QObject *>());
        auto *viper = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("viperCore")).value<QObject *>());
        QVERIFY(igs && viper);
        QCOMPARE(context->contextProperty(QStringLiteral("igsDiagnostics")).value<QObject *>(), igs->launchDiagnostics());
        QCOMPARE(context->contextProperty(QStringLiteral("launchDiagnostics")).value<QObject *>(), igs->launchDiagnostics());

        QClipboard *clipboard = QGuiApplication::clipboard();
        for (GameCoreClient *client : {igs, viper}) {
            const QString text = QStringLiteral("{\"game\": \"%1\"}").arg(client->systemId());
            emit client->launchDiagnostics()->copyRequested(text);
            QCOMPARE(clipboard->text(QClipboard::Clipboard), text);
        }

        auto *translations =
            qobject_cast<TranslationManager *>(context->contextProperty(QStringLiteral("translationManager")).value<QObject *>());
        QVERIFY(translations);
        QSignalSpy igsRecords(igs->launchDiagnostics(), &LaunchDiagnostics::changed);
        QSignalSpy viperRecords(viper->launchDiagnostics(), &LaunchDiagnostics::changed);
        QSignalSpy igsSnapshot(igs, &GameCoreClient::snapshotChanged);
        QSignalSpy viperSnapshot(viper, &GameCoreClient::snapshotChanged);
        emit translations->languageChanged();
        QCOMPARE(igsRecords.count(), 1);
        QCOMPARE(viperRecords.count(), 1);
        QCOMPARE(igsSnapshot.count(), 1);
        QCOMPARE(viperSnapshot.count(), 1);
    }

    // The library and systems models stand on the core manager, without a parent; the library
    // follows the language and answers the report's variant question.
    void libraryModelsAreWired()
    {
        // The preview keeps to the sample cores, which adopt the catalogue fed below.
        const std::unique_ptr<Backend> backend = backendFor({QStringLiteral("--preview")});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *cores = qobject_cast<CoreManager *>(context->contextProperty(QStringLiteral("coreManager")).value<QObject *>());
        auto *library =
            qobject_cast<GameLibraryModel *>(context->contextProperty(QStringLiteral("gameLibraryModel")).value<QObject *>());
        auto *systems = qobject_cast<SystemModel *>(context->contextProperty(QStringLiteral("systemModel")).value<QObject *>());
        auto *roots = qobject_cast<GameFileStore *>(context->contextProperty(QStringLiteral("gameFileStore")).value<QObject *>());
        auto *translations =
            qobject_cast<TranslationManager *>(context->contextProperty(QStringLiteral("translationManager")).value<QObject *>());
        auto *reports = qobject_cast<ReportManager *>(context->contextProperty(QStringLiteral("reportManager")).value<QObject *>());
        QVERIFY(cores && library && systems && roots && translations && reports);
        QVERIFY(!library->parent());
        QVERIFY(!systems->parent());
        QVERIFY(!roots->parent());
        QCOMPARE(QQmlEngine::objectOwnership(library), QQmlEngine::CppOwnership);

        // Both rebuild on the manager's changes.
        const int libraryRevision = library->revision();
        const int systemsRevision = systems->revision();
        const QVariantMap choice{{"region", "Japan"}, {"configuration", "Deluxe"}};
        cores->useNativeSystem("konami-viper",
                               {QVariantMap{{"id", "konami-viper.gx"},
                                            {"title", "GX"},
                                            {"region", "Japan"},
                                            {"browser", QVariantMap{{"family", "gx"}, {"choices", QVariantList{choice}}}}}});
        QCOMPARE(library->revision(), libraryRevision + 1);
        QCOMPARE(systems->revision(), systemsRevision + 1);
        QCOMPARE(library->gameById("konami-viper.gx").value("title").toString(), "GX");

        // A new language reports the rows changed.
        QSignalSpy rows(library, &GameLibraryModel::changed);
        emit translations->languageChanged();
        QCOMPARE(rows.size(), 1);

        // The report's snapshot names the library's variant in force.
        const QVariantMap selection =
            reports->configurationProvider(QStringLiteral("konami-viper.gx")).value("currentLibrarySelection").toMap();
        QCOMPARE(selection.value("gameId").toString(), "konami-viper.gx");
        QCOMPARE(selection.value("configuration").toString(), "Deluxe");
    }

    // A problem report's configuration snapshot reads the client that serves the game.
    void reportReadsTheClients()
    {
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *reports = qobject_cast<ReportManager *>(context->contextProperty(QStringLiteral("reportManager")).value<QObject *>());
        auto *viper = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("viperCore")).value<QObject *>());
        QVERIFY(reports && viper);
        GameCoreClientProbe probe{*viper};
        probe.currentGameId() = QStringLiteral("konami-viper.gx");
        probe.stateText() = QStringLiteral("Running");
        probe.lastSnapshot().set_sd1_view(2);
        probe.lastSnapshot().set_native_options(R"({"scale":3,"private":1})");
        probe.cpuPolicyGameId() = QStringLiteral("konami-viper.gx");
        probe.cpuPolicyReportMap() = {{QStringLiteral("effective"), QStringLiteral("balanced")}};

        const QVariantMap snapshot = reports->configurationProvider(QStringLiteral("konami-viper.gx"));
        const QVariantMap options = snapshot.value(QStringLiteral("gameOptions")).toMap();
        QCOMPARE(options.value(QStringLiteral("state")).toString(), QStringLiteral("Running"));
        QCOMPARE(options.value(QStringLiteral("sd1View")).toUInt(), 2u);
        QCOMPARE(options.value(QStringLiteral("nativeOptions")).toMap(), (QVariantMap{{QStringLiteral("scale"), 3}}));
        QCOMPARE(snapshot.value(QStringLiteral("cpuPolicy")).toMap().value(QStringLiteral("effective")).toString(),
                 QStringLiteral("balanced"));
        // The "igspc" client serves no such game.
        QVERIFY(!reports->configurationProvider(QStringLiteral("igspc.gx")).contains(QStringLiteral("gameOptions")));
    }

    // The update preferences ask the busy guard before a change of source; nothing is busy here,
    // so a configured backup source can be chosen.
    void updatePreferencesAreGuarded()
    {
        qputenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE", "/srv/app");
        qputenv("ORVANEL_BACKUP_RELEASE_SOURCE", "/srv/feed");
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        auto *preferences = qobject_cast<UpdatePreferences *>(
            backend->createEngine().rootContext()->contextProperty(QStringLiteral("updatePreferences")).value<QObject *>());
        QVERIFY(preferences);
        QVERIFY(preferences->busyGuard);
        QCOMPARE(preferences->busyGuard(), QString());
        QVERIFY(preferences->selectSource(QStringLiteral("backup")));
        QCOMPARE(preferences->scope(), "backup/stable");
        qunsetenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE");
        qunsetenv("ORVANEL_BACKUP_RELEASE_SOURCE");
    }

    // The release feed between the package manager, the update preferences and the language: its
    // busy guard, the release token check, the hand-over of a downloaded core, its locale and scope.
    void releaseFeedIsWired()
    {
        qputenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE", "/srv/app");
        qputenv("ORVANEL_BACKUP_RELEASE_SOURCE", "/srv/feed");
        const std::unique_ptr<Backend> backend = backendFor({"--language", "chinese-simplified"});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *feed = qobject_cast<ReleaseFeed *>(context->contextProperty(QStringLiteral("releaseFeed")).value<QObject *>());
        auto *manager = qobject_cast<packages::Manager *>(context->contextProperty(QStringLiteral("packageManager")).value<QObject *>());
        auto *settings = qobject_cast<SettingsModel *>(context->contextProperty(QStringLiteral("settingsModel")).value<QObject *>());
        auto *preferences = qobject_cast<UpdatePreferences *>(
            context->contextProperty(QStringLiteral("updatePreferences")).value<QObject *>());
        QVERIFY(feed && manager && settings && preferences);

        QCOMPARE(feed->locale(), "zh-CN");
        QVERIFY(settings->writeOverride(QStringLiteral("general.language"), QStringLiteral("english"), false, QStringLiteral("global")));
        QTRY_COMPARE_WITH_TIMEOUT(feed->locale(), "en", kWait);

        // The package manager's work holds back a refresh.
        QVERIFY(feed->busyGuard);
        QCOMPARE(feed->busyGuard(), QString());
        manager->resetDamagedRegistry();
        QVERIFY(manager->busy());
        feed->refresh();
        QCOMPARE(feed->error(), "Wait for the current package operation");
        QTRY_VERIFY_WITH_TIMEOUT(!manager->busy(), kWait);

        // A downloaded core reaches the package manager, whose token check asks the feed.
        const QVariantMap token{{"source", feed->source()}, {"scope", feed->scope()}, {"packageId", "core.orvanel.igspc"}};
        QCOMPARE(manager->releaseTokenCheck(token), "The selected release source changed; download the core again");
        emit feed->packageReady(QUrl::fromLocalFile(QStringLiteral("/nowhere/core.ocore")), token);
        QCOMPARE(manager->error(), "The selected release source changed; download the core again");

        // A change of scope reloads the feed.
        QCOMPARE(feed->scope(), "primary/stable");
        QVERIFY(preferences->selectSource(QStringLiteral("backup")));
        QCOMPARE(feed->scope(), "backup/stable");
        QCOMPARE(feed->source(), "/srv/feed");
        qunsetenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE");
        qunsetenv("ORVANEL_BACKUP_RELEASE_SOURCE");
    }

    // The session manager: a developer core's client serves its family, every other family runs
    // in its runtime; its sessions hold the update's restart, and quitting or applying an update
    // stops every game.
    void sessionManagerIsWired_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("igsNative");
        QTest::addColumn<bool>("viperNative");
        QTest::addColumn<QString>("stopBy"); // "quit" or "update"
        QTest::newRow("no developer cores") << QStringList() << false << false << "quit";
        QTest::newRow("game core") << QStringList{"--game-core", "/c", "--game-package", "/p", "--game-work", "/w",
                                                  "--game-state", "/s"}
                                   << true << false << "update";
        QTest::newRow("both cores") << QStringList{"--viper-core", "/v", "--viper-package", "/vp", "--viper-state", "/vs",
                                                   "--game-core", "/c", "--game-package", "/p", "--game-work", "/w",
                                                   "--game-state", "/s"}
                                    << true << true << "quit";
    }

    void sessionManagerIsWired()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, igsNative);
        QFETCH(bool, viperNative);
        QFETCH(QString, stopBy);
        const std::unique_ptr<Backend> backend = backendFor(options);
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *sessions = qobject_cast<SessionManager *>(context->contextProperty(QStringLiteral("sessionManager")).value<QObject *>());
        auto *igs = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("igsCore")).value<QObject *>());
        auto *viper = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("viperCore")).value<QObject *>());
        auto *updater = qobject_cast<AppUpdater *>(context->contextProperty(QStringLiteral("appUpdater")).value<QObject *>());
        auto *tray = qobject_cast<TrayController *>(context->contextProperty(QStringLiteral("trayController")).value<QObject *>());
        QVERIFY(sessions && igs && viper && updater && tray);
        QCOMPARE(sessions->gameState(QStringLiteral("igspc.rf5-m102cn")).contains("native"), igsNative);
        QCOMPARE(sessions->gameState(QStringLiteral("konami-viper.p9112-japan")).contains("native"), viperNative);
        if (!igsNative)
            return;

        // A game the registered client has accepted holds the update's restart.
        GameCoreClientProbe probe{*igs};
        probe.currentGameId() = QStringLiteral("igspc.rf5-m102cn");
        probe.stateText() = QStringLiteral("Running");
        QCOMPARE(sessions->activeCount(), 1);
        QCOMPARE(updater->restartGuard(), QStringLiteral("Waiting for games to exit"));

        if (stopBy == QLatin1String("quit"))
            emit tray->quitRequested();
        else
            emit updater->applyingChanged(true);
        // Without a core process the client has nothing to tell: it is stopped at once.
        QCOMPARE(igs->state(), QStringLiteral("Stopped"));
        QCOMPARE(sessions->activeCount(), 0);
        QCOMPARE(updater->restartGuard(), QString());
    }

    void gameEntryMinimisesInOrdinaryRunsOnly_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("ordinary run") << QStringList() << true;
        QTest::newRow("self-test run") << QStringList{"--smoke-test"} << false;
        QTest::newRow("glyph preview") << QStringList{"--input-glyph-preview"} << false;
    }

    // A self-test run keeps its window where its checks look when a game starts.
    void gameEntryMinimisesInOrdinaryRunsOnly()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, minimised);
        const std::unique_ptr<Backend> backend = backendFor(options);
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *tray = qobject_cast<TrayController *>(context->contextProperty(QStringLiteral("trayController")).value<QObject *>());
        QVERIFY(tray);
        QCOMPARE(tray->autoMinimizeAllowed(), minimised);

        QWindow window;
        window.setGeometry(100, 100, 400, 300);
        window.showNormal();
        QTRY_COMPARE(window.visibility(), QWindow::Windowed);
        tray->attachWindow(&window);
        tray->onGameEntered();
        if (minimised) {
            // Minimised, or hidden in the notification area where the desktop has one.
            QTRY_VERIFY(window.visibility() == QWindow::Minimized || !window.isVisible());
        } else {
            QTest::qWait(20);
            QCOMPARE(window.visibility(), QWindow::Windowed);
        }
        tray->attachWindow(nullptr);
    }

    // The updater gets its guards (nothing blocks an apply or a restart here) and follows a new
    // update scope.
    void appUpdaterIsWired()
    {
        qputenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE", "/srv/app");
        qputenv("ORVANEL_BACKUP_RELEASE_SOURCE", "/srv/feed");
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *updater = qobject_cast<AppUpdater *>(context->contextProperty(QStringLiteral("appUpdater")).value<QObject *>());
        auto *preferences =
            qobject_cast<UpdatePreferences *>(context->contextProperty(QStringLiteral("updatePreferences")).value<QObject *>());
        QVERIFY(updater && preferences);
        QVERIFY(updater->applyGuard && updater->restartGuard);
        QCOMPARE(updater->applyGuard(), QString());
        QCOMPARE(updater->restartGuard(), QString());

        QVERIFY(preferences->selectSource(QStringLiteral("backup")));
        QCOMPARE(updater->source(), QStringLiteral("/srv/app"));
        QCOMPARE(updater->phase(), QStringLiteral("Update source changed"));
        qunsetenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE");
        qunsetenv("ORVANEL_BACKUP_RELEASE_SOURCE");
    }

    // The modules the interface imports resolve in the engine the back end sets up.
    void modulesResolve_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::newRow("Orvanel.Models before its types") << QByteArray("import QtQml\nimport Orvanel.Models 1.0\nQtObject {}\n");
        QTest::newRow("Orvanel and its NavigationFocus singleton")
            << QByteArray("import QtQml\nimport Orvanel\nQtObject { property bool keys: NavigationFocus.keyboardActive }\n");
        QTest::newRow("the style module") << QByteArray("import QtQml\nimport OrvanelStyle\nQtObject {}\n");
        QTest::newRow("the cabinet panel element")
            << QByteArray("import QtQuick\nimport Orvanel.Models 1.0\nPmCabinetArt { family: \"sd3\"; player: 2 }\n");
        QTest::newRow("the statistics preview")
            << QByteArray("import QtQuick\nimport Orvanel.Models 1.0\nStatisticsPreview { preferences: ({fps: true}) }\n");
        QTest::newRow("the overlay's controller through Backend")
            << QByteArray("import QtQml\nimport Orvanel\nQtObject { property bool shown: Backend.overlay.active }\n");
    }

    void modulesResolve()
    {
        QFETCH(QByteArray, source);
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlComponent component(&backend->createEngine());
        component.setData(source, QUrl(QStringLiteral("qrc:/test/Probe.qml")));
        const std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(!backend->qmlWarningsSeen());
    }

    // Leaving the application ends key learning, except while the in-game overlay is shown: the
    // game's window has the player then, and the overlay follows its core's focus.
    void applicationStateLeavesTheOverlayAlone()
    {
        const std::unique_ptr<Backend> backend = backendFor({"--preview"});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *model = qobject_cast<InputBindingModel *>(context->contextProperty(QStringLiteral("inputBindingModel")).value<QObject *>());
        auto *overlay = qobject_cast<OverlayController *>(context->contextProperty(QStringLiteral("overlayController")).value<QObject *>());
        auto *igs = qobject_cast<GameCoreClient *>(context->contextProperty(QStringLiteral("igsCore")).value<QObject *>());
        QVERIFY(model && overlay && igs);
        overlay->setTicking(false);
        QVERIFY(model->openPreview(QStringLiteral("igspc.pm2008-m203cn")));

        QVERIFY(model->beginBinding());
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!model->listening());

        // A core of the "igspc" client asks for the overlay.
        QTemporaryDir folder;
        GameCoreClientProbe probe{*igs};
        QVERIFY(probe.overlaySurface().open(folder.filePath(QStringLiteral("surface")).toStdString(), true));
        probe.stateText() = QStringLiteral("Running");
        harlix::overlay_surface &surface = probe.overlaySurface();
        surface.store(harlix::overlay_header::surface_width, 1280);
        surface.store(harlix::overlay_header::surface_height, 720);
        surface.store(harlix::overlay_header::overlay_requested, 1);
        overlay->tick();
        QVERIFY(overlay->active());
        QVERIFY(model->beginBinding());
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(model->listening());

        // Once it ends, the handler acts again.
        overlay->close();
        overlay->tick();
        QVERIFY(!overlay->active());
        QVERIFY(!model->listening()); // the overlay's end cancels learning itself
        QVERIFY(model->beginBinding());
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!model->listening());
        probe.stateText() = QStringLiteral("Stopped");
        surface.close();
    }

    // Controller pictures reach QML through the image provider "controller".
    void controllerArtIsServed()
    {
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlApplicationEngine &engine = backend->createEngine();
        auto *provider = dynamic_cast<ControllerArt *>(engine.imageProvider(QStringLiteral("controller")));
        QVERIFY(provider);
        QCOMPARE(provider->requestImage(QStringLiteral("button/gamecube/south/dark"), nullptr, QSize()).size(), QSize(64, 64));
    }

    // Any QML warning is remembered for the self-test scenarios, also after the load.
    void qmlWarningsAreRemembered()
    {
        const std::unique_ptr<Backend> backend = backendFor({"--smoke-test"});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlApplicationEngine &engine = backend->createEngine();
        QVERIFY(!backend->qmlWarningsSeen());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ReferenceError: noSuchThing")));
        engine.loadData("import QtQml\nQtObject { property int broken: noSuchThing }\n");
        QVERIFY(backend->qmlWarningsSeen());
    }

    // The notification-area controller takes the main window: it shows it when another start
    // asks, and quitting passes the quit guard through the window's own question.
    void mainWindowHandOver()
    {
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlApplicationEngine &engine = backend->createEngine();
        engine.loadData("import QtQuick\n"
                        "Window {\n"
                        "    property bool inputPageOpen: true\n"
                        "    property int asked: 0\n"
                        "    function confirmInputQuit() { ++asked; return inputPageOpen }\n"
                        "}\n");
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        backend->attachMainWindow(window);
        QVERIFY(!window->isVisible());

        emit m_singleInstance->activationRequested();
        QVERIFY(window->isVisible());

        // An open input page keeps the program running and brings the window back.
        auto *tray = qvariant_cast<QObject *>(engine.rootContext()->contextProperty(QStringLiteral("trayController")));
        QVERIFY(tray);
        QSignalSpy quitRequested(tray, SIGNAL(quitRequested()));
        window->hide();
        QVERIFY(QMetaObject::invokeMethod(tray, "requestQuit"));
        QCOMPARE(window->property("asked").toInt(), 1);
        QVERIFY(window->isVisible());
        QCOMPARE(quitRequested.count(), 0);

        // A closed input page lets the quit go ahead.
        window->setProperty("inputPageOpen", false);
        QVERIFY(QMetaObject::invokeMethod(tray, "requestQuit"));
        QCOMPARE(window->property("asked").toInt(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(quitRequested.count(), 1, kWait);
    }

    // The main window gets a keyboard capture when it is handed over; a window that hosts the
    // input editor gets one the first time it takes the focus, however often it takes it again;
    // other windows get none.
    void inputEditorWindowsGetOneCapture()
    {
        const std::unique_ptr<Backend> backend = backendFor({"--preview"});
        QQuickWindow *window = previewMainWindow(*backend);
        QVERIFY(window);
        // The capture is a plain object child of the window it watches.
        const auto captures = [](QObject *watched) {
            int count = 0;
            for (QObject *child : watched->children())
                count += child->metaObject() == &QObject::staticMetaObject ? 1 : 0;
            return count;
        };
        // The main window has its own from the hand-over on.
        const int mainBefore = captures(window);
        backend->attachMainWindow(window);
        QCOMPARE(captures(window), mainBefore + 1);
        QQuickWindow host;
        makeInputEditorHost(host);
        QQuickWindow other;
        const int hostBefore = captures(&host);
        const int otherBefore = captures(&other);

        emit qGuiApp->focusWindowChanged(&host);
        emit qGuiApp->focusWindowChanged(nullptr);
        emit qGuiApp->focusWindowChanged(&host);
        emit qGuiApp->focusWindowChanged(&other);
        QCOMPARE(host.property("captureAttached").toBool(), true);
        QCOMPARE(captures(&host), hostBefore + 1);
        QCOMPARE(captures(&other), otherBefore);
        QVERIFY(!other.property("captureAttached").isValid());
    }

    // A back end that is gone attaches nothing: its input model went with it.
    void takenDownBackendAttachesNoCapture()
    {
        {
            const std::unique_ptr<Backend> backend = backendFor({"--preview"});
            QQuickWindow *window = previewMainWindow(*backend);
            QVERIFY(window);
            backend->attachMainWindow(window);
        }
        QQuickWindow host;
        makeInputEditorHost(host);
        emit qGuiApp->focusWindowChanged(&host);
        QCOMPARE(host.property("captureAttached").toBool(), false);
    }

    // A new update scope drops the package manager's preview of the old one, once; choosing the
    // same source again only reloads.
    void updateScopeClearsThePreviewOnce()
    {
        qputenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE", "/srv/app");
        qputenv("ORVANEL_BACKUP_RELEASE_SOURCE", "/srv/feed");
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *feed = qobject_cast<ReleaseFeed *>(context->contextProperty(QStringLiteral("releaseFeed")).value<QObject *>());
        auto *manager = qobject_cast<packages::Manager *>(context->contextProperty(QStringLiteral("packageManager")).value<QObject *>());
        auto *preferences = qobject_cast<UpdatePreferences *>(
            context->contextProperty(QStringLiteral("updatePreferences")).value<QObject *>());
        QVERIFY(feed && manager && preferences);
        // A refused download leaves the manager's preview state with an error to show.
        const auto refusedDownload = [&] {
            const QVariantMap token{{"source", feed->source()}, {"scope", feed->scope()}, {"packageId", "core.orvanel.igspc"}};
            emit feed->packageReady(QUrl::fromLocalFile(QStringLiteral("/nowhere/core.ocore")), token);
            return !manager->error().isEmpty();
        };
        QVERIFY(refusedDownload());
        QVERIFY(preferences->selectSource(QStringLiteral("backup")));
        QCOMPARE(manager->error(), QString());
        QVERIFY(refusedDownload());
        preferences->selectSource(QStringLiteral("backup"));
        QVERIFY(!manager->error().isEmpty());
        // A refused preference leaves everything as it was.
        QVERIFY(!preferences->selectSource(QStringLiteral("elsewhere")));
        QVERIFY(!preferences->error().isEmpty());
        QVERIFY(!manager->error().isEmpty());
        QCOMPARE(feed->scope(), preferences->scope());
        qunsetenv("ORVANEL_BACKUP_APP_UPDATE_SOURCE");
        qunsetenv("ORVANEL_BACKUP_RELEASE_SOURCE");
    }

    // With the start-up notice due, the day is recorded after the main window's first frame,
    // not before.
    void noticeRecordedAfterTheFirstFrame()
    {
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlApplicationEngine &engine = backend->createEngine();
        auto *navigation = qobject_cast<StartupNavigation *>(
            engine.rootContext()->contextProperty(QStringLiteral("startupNavigation")).value<QObject *>());
        QVERIFY(navigation);
        QVERIFY(navigation->noticeDue());
        engine.loadData("import QtQuick\nWindow {}\n");
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        backend->attachMainWindow(window);
        QTest::qWait(50);
        QVERIFY(navigation->noticeDue());
        emit window->frameSwapped();
        QTRY_VERIFY_WITH_TIMEOUT(!navigation->noticeDue(), kWait);
    }

    // The problem report's text goes to the system clipboard.
    void reportCopyReachesTheClipboard()
    {
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        QObject *reports = qvariant_cast<QObject *>(context->contextProperty(QStringLiteral("reportManager")));
        QVERIFY(reports);
        const QString text = QStringLiteral("Report text %1").arg(QCoreApplication::applicationPid());
        QVERIFY(QMetaObject::invokeMethod(reports, "copyRequested", Q_ARG(QString, text)));
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), text);
    }

    // The updater's request to quit for an update ends the application's event loop (last: it runs
    // and ends the loop of the test program).
    void quitForUpdateQuits()
    {
        const std::unique_ptr<Backend> backend = backendFor({});
        QCOMPARE(backend->build(), std::nullopt);
        QQmlContext *context = backend->createEngine().rootContext();
        auto *updater = qobject_cast<AppUpdater *>(context->contextProperty(QStringLiteral("appUpdater")).value<QObject *>());
        QVERIFY(updater);
        QTimer::singleShot(0, updater, [updater] { emit updater->quitForUpdate(); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(tst_Backend)
#include "tst_backend.moc"
