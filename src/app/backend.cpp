#include "backend.h"

#include "appearanceoptions.h"
#include "autovipercheck.h"
#include "cardpreviewchanges.h"
#include "controllerart.h"
#include "filepicker.h"
#include "frontenddocumentstore.h"
#include "gamefiltermodel.h"
#include "gamegallerymodel.h"
#include "glyphpreviewrows.h"
#include "gridrowmodel.h"
#include "keyboardcapture.h"
#include "pmcabinetart.h"
#include "reportconfigurationsnapshot.h"
#include "scenegraphbackend.h"
#include "screenshotlibrarymodel.h"
#include "singleinstance.h"
#include "startupfixtures.h"
#include "statisticspreview.h"
#include "steadyclock.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// The QML modules are static plugins of this program; the engine finds them through these.
Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

namespace orvanel::startup {
namespace {

Q_LOGGING_CATEGORY(lcBackend, "orvanel.startup")

} // namespace

Backend::Backend(const RunContext &run, SingleInstance &singleInstance)
    : m_run(run)
    , m_singleInstance(singleInstance)
{
}

Backend::~Backend() = default;

void Backend::registerQmlTypes()
{
    // Module "Orvanel.Models" 1.0, its element types in this order, then its one singleton.
    const char *uri = "Orvanel.Models";
    qmlRegisterModule(uri, 1, 0);
    qmlRegisterType<StatisticsPreview>(uri, 1, 0, "StatisticsPreview");
    qmlRegisterType<FilePicker>(uri, 1, 0, "FilePicker");
    qmlRegisterType<GameGalleryModel>(uri, 1, 0, "GameGalleryModel");
    qmlRegisterType<ScreenshotLibraryModel>(uri, 1, 0, "ScreenshotLibraryModel");
    qmlRegisterType<GameFilterModel>(uri, 1, 0, "GameFilterModel");
    qmlRegisterType<GridRowModel>(uri, 1, 0, "GridRowModel");
    qmlRegisterType<PmCabinetArt>(uri, 1, 0, "PmCabinetArt");
    qmlRegisterType<CardPreviewChanges>(uri, 1, 0, "CardPreviewChanges");
    qmlRegisterUncreatableType<GameLibraryModel>(uri, 1, 0, "GameLibraryModel",
                                                 QStringLiteral("Provided by the application"));
    selftest::SteadyClock::registerQmlSingleton(uri);
}

QUrl Backend::mainComponentUrl()
{
#ifdef ORVANEL_TEST_BUILD
    // Compiled into test builds only: the end-to-end tests drive the failure paths of the load.
    if (const QByteArray custom = qgetenv("ORVANEL_TEST_MAIN_COMPONENT"); !custom.isEmpty())
        return QUrl(QString::fromUtf8(custom));
#endif
    // Qt 6.4 has no loading by module and component name: the module's resources live below the
    // prefix "/qt/qml".
    return QUrl(QStringLiteral("qrc:/qt/qml/Orvanel/ui/Main.qml"));
}

std::optional<int> Backend::build()
{
    const QStringList &arguments = m_run.arguments;

    // The objects in their order of construction. A comment line that names a class is an object
    // still to come, with what follows its construction; it becomes a member and a line here.
    m_updatePreferences.emplace(); // UpdatePreferences (no parent)
    m_appUpdater.emplace(); // AppUpdater
    m_releaseFeed.emplace(); // ReleaseFeed (no parent)
    m_externalLinks.emplace(); // ExternalLinks, with the desktop's opener
    m_packageRegistry.emplace(QString()); // packages::Registry, on the default library root
    m_packageManager.emplace(&*m_packageRegistry); // packages::Manager
    m_releaseFeed->setRegistry(&*m_packageRegistry);
    m_releaseFeed->busyGuard = guards::packageGuard(m_guardLinks);
    m_packageManager->releaseTokenCheck = guards::releaseTokenCheck(m_guardLinks);
    m_guardLinks.packageOperationRunning = [this] { return m_packageManager->busy(); };
    m_guardLinks.feedBusy = [this] { return m_releaseFeed->busy(); };
    m_guardLinks.verifyReleaseToken = [this](const QVariantMap &token) { return m_releaseFeed->verifyReleaseToken(token); };
    m_externalContent.emplace(&*m_packageRegistry); // packages::ExternalContent (no parent)
    m_storageOverview.emplace(); // StorageOverview
    m_crosshairProfiles.emplace(nullptr, QString(), QString()); // the default database and folder
    m_reportManager.emplace(nullptr, QString()); // ReportManager, on the default diagnostics root
    m_guardLinks.reportOperationRunning = [this] { return m_reportManager->busy(); };
    m_guardLinks.updaterBusy = [this] { return m_appUpdater->busy(); };
    m_guardLinks.updateApplying = [this] { return m_appUpdater->applying(); };
    m_updatePreferences->busyGuard = guards::changeGuard(m_guardLinks);
    m_updateScope = m_updatePreferences->scope();
    QObject::connect(&*m_updatePreferences, &UpdatePreferences::changed, qApp, [this] { followUpdateScope(); });
    // The core manager reads its sample cores before any engine exists; preview and developer-core
    // runs keep to them and the core folders.
    m_coreManager.emplace(); // CoreManager (no parent)
    if (coreManagerFollowsRegistry(arguments))
        m_coreManager->setRegistry(&*m_packageRegistry);
    m_coreManager->setExternalContent(&*m_externalContent);
    m_gameLibraryModel.emplace(&*m_coreManager); // GameLibraryModel (no parent)
    m_systemModel.emplace(&*m_coreManager);      // SystemModel (no parent)
    // QML reaches the library through GameFilterModel.library too; it never owns it.
    QQmlEngine::setObjectOwnership(&*m_gameLibraryModel, QQmlEngine::CppOwnership);
    m_settingsModel.emplace(&*m_coreManager); // SettingsModel
    m_windowPlacement.emplace(nullptr, QString()); // WindowPlacement, on the default document store
    m_inputBindingModel.emplace(nullptr); // InputBindingModel (no parent)
    m_inputBindingModel->setGameLibrary(&*m_gameLibraryModel);
    m_inputBindingModel->setWindowPlacement(&*m_windowPlacement);
    m_inputBindingModel->setCrosshairProfiles(&*m_crosshairProfiles);
    QQmlEngine::setObjectOwnership(&*m_inputBindingModel, QQmlEngine::CppOwnership);
    m_guardLinks.inputDirty = [this] { return m_inputBindingModel->dirty(); };
    m_guardLinks.inputBusy = [this] { return m_inputBindingModel->busy(); };
    m_guardLinks.inputEditorHoldsSession = [this] { return m_inputBindingModel->holdsCore(); };
    m_guardLinks.closeInputEditor = [this] { m_inputBindingModel->closeEditor(); };
    // GameCoreClient "igspc", then GameCoreClient "konami-viper" (no parent), each named by its
    // family until a core is configured.
    m_igsCore.emplace(nullptr);
    m_igsCore->configure({}, {}, {}, {}, true, QStringLiteral("igspc"));
    m_viperCore.emplace(nullptr);
    m_viperCore->configure({}, {}, {}, {}, true, QStringLiteral("konami-viper"));
    for (GameCoreClient *client : {&*m_igsCore, &*m_viperCore}) {
        client->setWindowPlacement(&*m_windowPlacement);
        client->setCaptureDirectory(m_settingsModel->captureDirectory());
        QQmlEngine::setObjectOwnership(client, QQmlEngine::CppOwnership);
        QQmlEngine::setObjectOwnership(client->launchDiagnostics(), QQmlEngine::CppOwnership);
    }
    const auto coreLinks = [](GameCoreClient *client) {
        return CoreClientLinks{[client] { return client->commandBusy(); },
                               [client] { return client->processRunning(); },
                               [client] { client->leaveTools(); }};
    };
    m_guardLinks.igsCore = coreLinks(&*m_igsCore);
    m_guardLinks.viperCore = coreLinks(&*m_viperCore);
    // Self-test launch evidence of the report and diagnostics scenarios.
    selftest::seedLaunchEvidence(arguments, *m_igsCore->launchDiagnostics(), *m_viperCore->launchDiagnostics(),
                                 *m_reportManager);
    // Then, for both: the crosshair library; the input model's game core of the family.
    for (GameCoreClient *client : {&*m_igsCore, &*m_viperCore})
        client->setCrosshairProfiles(&*m_crosshairProfiles);
    m_inputBindingModel->setGameCore(QStringLiteral("igspc"), &*m_igsCore);
    m_inputBindingModel->setGameCore(QStringLiteral("konami-viper"), &*m_viperCore);
    // The report manager's configuration snapshot reads the objects that exist, the library's
    // variant choice among them.
    {
        ReportConfigurationSources sources;
        SettingsModel *settings = &*m_settingsModel;
        WindowPlacement *placement = &*m_windowPlacement;
        sources.language = [settings] { return settings->language(); };
        sources.theme = [settings] { return settings->theme(); };
        sources.statistics = [settings] { return settings->statistics(); };
        sources.captureDirectory = [settings] { return settings->captureDirectory(); };
        packages::Manager *packageManager = &*m_packageManager;
        sources.gameInstallDirectory = [packageManager] { return packageManager->gameInstallDirectory(); };
        sources.windowPlacement = [placement](const QString &gameId) { return placement->resolve(gameId); };
        GameLibraryModel *library = &*m_gameLibraryModel;
        sources.selectedVariant = [library](const QString &gameId) { return library->selectedVariant(gameId); };
        const auto clientView = [](GameCoreClient *client) {
            return ReportCoreClientView{[client] { return client->gameId(); }, [client] { return client->snapshot(); },
                                        [client] { return client->state(); },
                                        [client] { return client->cpuPolicyReport(); }};
        };
        sources.igspcClient = clientView(&*m_igsCore);
        sources.viperClient = clientView(&*m_viperCore);
        m_reportManager->configurationProvider = reportConfigurationProvider(std::move(sources));
    }

    // Developer cores and appearance. Every core option is checked before anything is configured
    // or written, so a refused command line leaves the stored settings as they were.
    try {
        // The automatic Viper self-test passes its adjacent-core discovery here.
        std::optional<DiscoveredCore> adjacentViper;
        if (const auto core = selftest::adjacentViperCore(arguments, QCoreApplication::applicationDirPath()))
            adjacentViper = DiscoveredCore{core->program, core->packageFolder, core->stateFolder};
        m_developerOptions = DeveloperOptions::fromArguments(arguments, adjacentViper);
    } catch (const OptionError &error) {
        qCritical("%s", error.what());
        return exitcode::kInvalidOptions;
    }
    // Developer cores go to the client of their family (which keeps its capture folder).
    for (const std::optional<DeveloperCore> &core : {m_developerOptions.igsCore, m_developerOptions.viperCore}) {
        if (!core)
            continue;
        GameCoreClient &client = core->family == QLatin1String("konami-viper") ? *m_viperCore : *m_igsCore;
        client.configure(core->program, core->packageFolder, core->workFolder, core->stateFolder, core->providers,
                         core->family);
    }
    // A developer core's client answers for its system's catalogue.
    for (const std::optional<DeveloperCore> &core : {m_developerOptions.igsCore, m_developerOptions.viperCore}) {
        if (core)
            m_coreManager->registerRuntime(core->family == QLatin1String("konami-viper") ? &*m_viperCore : &*m_igsCore);
    }
    // Self-test fixtures that follow the developer cores (add-on resources, Viper catalogues).
    if (const std::optional<int> code = selftest::seedCoreFixtures(arguments, *m_viperCore, *m_coreManager))
        return code;
    // Then, for each developer core: the Viper client's catalogue names the input model's games;
    // its catalogue is validated once the event loop runs.
    for (const std::optional<DeveloperCore> &core : {m_developerOptions.igsCore, m_developerOptions.viperCore}) {
        if (!core)
            continue;
        GameCoreClient *client = core->family == QLatin1String("konami-viper") ? &*m_viperCore : &*m_igsCore;
        if (client == &*m_viperCore)
            QObject::connect(client, &GameCoreClient::catalogReceived, &*m_inputBindingModel,
                             &InputBindingModel::updateGameTitles);
        QTimer::singleShot(0, client, [client] { client->refreshCatalog(); });
    }
    for (const InputServiceSetup &service : std::as_const(m_developerOptions.inputServices))
        m_inputBindingModel->configureCore(service.program, service.packageFolder, service.stateFolder,
                                           service.providers, service.family, QString());
    // The regional and position self-tests edit the Viper games against the developer input core.
    if (const std::optional<selftest::FixtureInputService> service = selftest::fixtureInputService(arguments)) {
        m_inputBindingModel->removeCore(QStringLiteral("igspc"));
        m_inputBindingModel->configureCore(service->program, service->packageFolder, service->stateFolder,
                                           service->providers, QStringLiteral("konami-viper"), QString());
    }
    if (const std::optional<QStringList> devices = previewInputDevices(arguments))
        m_inputBindingModel->setPreviewDevices(*devices);
    applyAppearanceOptions(*m_settingsModel, arguments);

    m_translationManager.emplace(&*m_settingsModel); // TranslationManager
    // The release feed's locale from the interface language, again on every languageChanged.
    const auto followLanguage = [this] {
        m_releaseFeed->setLocale(
            TranslationManager::resolveLocale(m_settingsModel->language(), QLocale::system().uiLanguages()));
    };
    followLanguage();
    QObject::connect(&*m_translationManager, &TranslationManager::languageChanged, &*m_releaseFeed, followLanguage);
    // The core manager reads the feed's game presentation and rescans when its content changes.
    m_coreManager->setReleaseFeed(&*m_releaseFeed);
    // The capture folder: the core manager, both clients ("igspc" first) and the storage overview
    // follow the setting.
    m_coreManager->setCaptureDirectory(m_settingsModel->captureDirectory());
    QObject::connect(&*m_settingsModel, &SettingsModel::captureDirectoryChanged, &*m_coreManager,
                     [this] { m_coreManager->setCaptureDirectory(m_settingsModel->captureDirectory()); });
    for (GameCoreClient *client : {&*m_igsCore, &*m_viperCore}) {
        QObject::connect(&*m_settingsModel, &SettingsModel::captureDirectoryChanged, client,
                         [this, client] { client->setCaptureDirectory(m_settingsModel->captureDirectory()); });
    }
    QObject::connect(&*m_settingsModel, &SettingsModel::captureDirectoryChanged, &*m_storageOverview,
                     [this] { m_storageOverview->capturesDirectory = m_settingsModel->captureDirectory(); });
    // The storage overview reports the capture folder and both clients' state folders, "igspc"
    // first (a client without a developer core gives an empty entry, which it skips).
    m_storageOverview->capturesDirectory = m_settingsModel->captureDirectory();
    m_storageOverview->coreStateDirectories = {m_igsCore->stateFolder(), m_viperCore->stateFolder()};
    m_storageOverview->clearGuard = guards::clearGuard(m_guardLinks);
    // The library's rows carry translated search titles: a new language reports them changed.
    QObject::connect(&*m_translationManager, &TranslationManager::languageChanged, &*m_gameLibraryModel,
                     &GameLibraryModel::refreshRows);
    // The snapshot map carries translated texts ("No card"): a new language makes QML read it again.
    for (GameCoreClient *client : {&*m_igsCore, &*m_viperCore}) {
        QObject::connect(&*m_translationManager, &TranslationManager::languageChanged, client,
                         &GameCoreClient::snapshotChanged);
    }
    m_gameFileStore.emplace(); // GameFileStore (no parent)
    m_sessionManager.emplace(&*m_coreManager, &*m_settingsModel); // SessionManager (no parent)
    // The games of a family with a developer core run in its client; every other game runs in
    // the runtime of its core.
    for (const std::optional<DeveloperCore> &core : {m_developerOptions.igsCore, m_developerOptions.viperCore}) {
        if (core)
            m_sessionManager->registerCore(core->family == QLatin1String("konami-viper") ? &*m_viperCore : &*m_igsCore);
    }
    m_guardLinks.activeSessions = [this] { return m_sessionManager->activeCount(); };
    QObject::connect(&*m_sessionManager, &SessionManager::gameStarted, &*m_gameLibraryModel,
                     &GameLibraryModel::markPlayed);
    // Outside the managed mode packages cannot be installed; the pages say why.
    if (m_developerOptions.libraryMode != LibraryMode::Managed) {
        m_packageManager->setUnavailableReason(packageInstallUnavailableReason(m_developerOptions.libraryMode));
        emit m_packageManager->changed();
    }
    // In the managed mode the runtime coordinator hands the installed packages to both clients
    // and the input binding model.
    if (m_developerOptions.libraryMode == LibraryMode::Managed) {
        m_runtimeInput.emplace(&*m_inputBindingModel);
        m_packageRuntime = std::make_unique<runtime::RuntimeCoordinator>(
            &*m_packageRegistry, &*m_packageManager, &*m_coreManager, &*m_runtimeInput, &*m_sessionManager,
            &*m_settingsModel, &*m_igsCore, &*m_viperCore, nullptr, &*m_externalContent);
    }
    // The navigation-state self-test keeps the IGS catalogue pending on its client from the start
    // (its run has the preview library and no runtime coordinator, which would take the family
    // back from the client).
    if (m_run.hasOption(u"--navigation-state-smoke-test") && !m_developerOptions.igsCore)
        m_coreManager->registerRuntime(&*m_igsCore);
    m_guardLinks.runtimeCoordinatorExists = [this] { return m_packageRuntime != nullptr; };
    m_guardLinks.maintenanceBlocker = [this](const QString &systemId) {
        return m_packageRuntime ? m_packageRuntime->maintenanceBlocker(systemId) : QString();
    };
    // In every mode: outside the managed one the guard refuses every import.
    m_externalContent->importGuard = guards::importGuard(m_guardLinks);
    // aboutToQuit shuts both clients down first; the session manager stops every game after them.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &*m_igsCore, &GameCoreClient::shutdown);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &*m_viperCore, &GameCoreClient::shutdown);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &*m_sessionManager, &SessionManager::stopAll);
    // TrayController: the notification area exists for an ordinary run only; a self-test run
    // never hides or minimises the window behind the tests' backs.
    m_trayController.emplace(&*m_settingsModel, m_run.ordinaryRun());
    QObject::connect(&m_singleInstance, &SingleInstance::activationRequested, &*m_trayController, [this] {
        qCInfo(lcBackend) << "Another start asked to show the main window";
        m_trayController->showMainWindow();
    });
    m_trayController->setAutoMinimizeAllowed(m_run.ordinaryRun());
    QObject::connect(&*m_translationManager, &TranslationManager::languageChanged, &*m_trayController,
                     &TrayController::retranslate);
    // The end of the last game brings back a window minimised for it; quitting stops every game
    // first.
    QObject::connect(&*m_sessionManager, &SessionManager::allSessionsStopped, &*m_trayController,
                     &TrayController::restoreAfterSessions);
    QObject::connect(&*m_trayController, &TrayController::quitRequested, &*m_sessionManager, &SessionManager::stopAll);
    QObject::connect(&*m_trayController, &TrayController::quitRequested, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    m_startupNavigation.emplace(FrontendDocumentStore(), QDate::currentDate()); // StartupNavigation
    return std::nullopt;
}

selftest::SelfTestObjects Backend::selfTestObjects()
{
    selftest::SelfTestObjects objects;
    objects.arguments = m_run.arguments;
    objects.window = m_mainWindow;
    objects.qmlWarningsSeen = [this] { return m_qmlWarningsSeen; };
    objects.dailyNoticeAtStartup = m_dailyNoticeAtStartup;
    // Until the input binding model reports whether its service runs, a configured set-up says so.
    objects.inputServiceConfigured = !m_developerOptions.inputServices.isEmpty();
    objects.igsCore = &*m_igsCore;
    objects.viperCore = &*m_viperCore;
    objects.coreManager = &*m_coreManager;
    objects.settingsModel = &*m_settingsModel;
    objects.trayController = &*m_trayController;
    objects.sessionManager = &*m_sessionManager;
    objects.overlayController = m_overlayController.get();
    objects.inputBindingModel = &*m_inputBindingModel;
    objects.packageManager = &*m_packageManager;
    objects.packageRegistry = &*m_packageRegistry;
    objects.releaseFeed = &*m_releaseFeed;
    objects.storageOverview = &*m_storageOverview;
    objects.gameLibraryModel = &*m_gameLibraryModel;
    objects.updatePreferences = &*m_updatePreferences;
    objects.appUpdater = &*m_appUpdater;
    objects.testBuild = UpdatePreferences::testBuild();
    objects.noticeStillDue = [this] { return m_startupNavigation->noticeDue(); };
    // Still to come, as its object arrives: the crosshair profiles.
    return objects;
}

void Backend::followUpdateScope()
{
    // A refused change leaves the source as it was.
    if (!m_updatePreferences->error().isEmpty())
        return;
    const QString scope = m_updatePreferences->scope();
    if (scope != m_updateScope) {
        // A preview of the old scope's package no longer applies.
        m_packageManager->clearPreview();
        m_updateScope = scope;
    }
    // Each of these does nothing while its own scope is unchanged:
    m_releaseFeed->reloadPreferences();
    m_appUpdater->reloadPreferences();
}

void Backend::followUpdateApply(bool applying)
{
    qCInfo(lcBackend) << (applying ? "Application update: closing games and settings"
                                   : "Application update ended without a restart");
    // For each game core client, "igspc" first: it holds its core while the update applies, and
    // so does the input editor for that core's games.
    for (GameCoreClient *client : {&*m_igsCore, &*m_viperCore}) {
        client->setMaintenance(applying);
        m_inputBindingModel->setMaintenance(client->systemId(), applying);
    }
    // Then, only when applying, every game stops. The restart guard reads every link that is still
    // empty as idle.
    if (applying)
        m_sessionManager->stopAll();
}

QQmlApplicationEngine &Backend::createEngine()
{
    const bool noticeDue = m_startupNavigation->noticeDue();
    m_dailyNoticeAtStartup =
        (m_run.ordinaryRun() || m_run.hasOption(u"--daily-notice-smoke-test")) && noticeDue;
    const bool firstUseHintsEnabled = m_run.ordinaryRun() || m_run.hasOption(u"--first-use-check");
    const bool inputGlyphPreviewEnabled = m_run.hasOption(u"--input-glyph-preview");

    orvanel::settleSceneGraphBackend();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(m_engine.get(), &QQmlApplicationEngine::quit, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_overlayController = std::make_unique<OverlayController>(m_engine.get(), &*m_inputBindingModel, &*m_igsCore,
                                                              &*m_viperCore);
    m_statisticsController = std::make_unique<StatisticsController>(&*m_settingsModel, &*m_igsCore, &*m_viperCore);
    // Leaving the application, or an aim-test window without focus, cancels learning; a real
    // core's live input is told whether the editor has the focus. The in-game overlay keeps the
    // focus its core gives it while it is shown: the game's window, not this one, has the player.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &*m_inputBindingModel,
                     [model = &*m_inputBindingModel, overlay = m_overlayController.get()](Qt::ApplicationState state) {
                         if (overlay->active())
                             return;
                         bool focused = true;
                         if (state != Qt::ApplicationActive || (model->aimTestActive() && !model->aimTestFocused())) {
                             model->cancelLearning();
                             focused = false;
                         }
                         if (model->realCore())
                             model->inputSession().live().setFocused(focused);
                     });

    // The root-context properties in their order; a name alone in a comment is published when its
    // object arrives. QML never owns any of these objects.
    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("overlayController"), m_overlayController.get());
    // The engine owns the provider from here on.
    m_engine->addImageProvider(QStringLiteral("controller"), new ControllerArt);
    QObject::connect(&*m_translationManager, &TranslationManager::languageChanged, m_engine.get(),
                     &QQmlEngine::retranslate);
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, qApp, [this] { m_qmlWarningsSeen = true; });

    context->setContextProperty(QStringLiteral("inputGlyphPreviewEnabled"), inputGlyphPreviewEnabled);
    // Built only for the preview: nothing else reads them.
    context->setContextProperty(QStringLiteral("inputGlyphPreviewRows"),
                                inputGlyphPreviewEnabled ? glyphPreviewRows() : QVariantList());
    context->setContextProperty(QStringLiteral("dailyNoticeAtStartup"), m_dailyNoticeAtStartup);
    context->setContextProperty(QStringLiteral("startupNavigation"), &*m_startupNavigation);
    context->setContextProperty(QStringLiteral("firstUseHintsEnabled"), firstUseHintsEnabled);
    context->setContextProperty(QStringLiteral("reportManager"), &*m_reportManager);
    QObject::connect(&*m_reportManager, &ReportManager::copyRequested, qApp, [](const QString &text) {
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    });
    context->setContextProperty(QStringLiteral("translationManager"), &*m_translationManager);
    context->setContextProperty(QStringLiteral("coreManager"), &*m_coreManager);
    context->setContextProperty(QStringLiteral("gameCore"), &*m_igsCore);
    context->setContextProperty(QStringLiteral("igsCore"), &*m_igsCore);
    context->setContextProperty(QStringLiteral("viperCore"), &*m_viperCore);
    context->setContextProperty(QStringLiteral("windowPlacement"), &*m_windowPlacement);
    context->setContextProperty(QStringLiteral("igsDiagnostics"), m_igsCore->launchDiagnostics());
    context->setContextProperty(QStringLiteral("launchDiagnostics"), m_igsCore->launchDiagnostics());
    for (GameCoreClient *client : {&*m_igsCore, &*m_viperCore}) {
        LaunchDiagnostics *diagnostics = client->launchDiagnostics();
        QObject::connect(diagnostics, &LaunchDiagnostics::copyRequested, qApp, [](const QString &text) {
            QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
        });
        // The summaries are translated when read: a new language makes the pages read them again.
        QObject::connect(&*m_translationManager, &TranslationManager::languageChanged, diagnostics,
                         &LaunchDiagnostics::changed);
    }
    context->setContextProperty(QStringLiteral("gameLibraryModel"), &*m_gameLibraryModel);
    context->setContextProperty(QStringLiteral("crosshairProfiles"), &*m_crosshairProfiles);
    context->setContextProperty(QStringLiteral("systemModel"), &*m_systemModel);
    context->setContextProperty(QStringLiteral("settingsModel"), &*m_settingsModel);
    context->setContextProperty(QStringLiteral("inputBindingModel"), &*m_inputBindingModel);
    context->setContextProperty(QStringLiteral("gameFileStore"), &*m_gameFileStore);
    context->setContextProperty(QStringLiteral("sessionManager"), &*m_sessionManager);
    context->setContextProperty(QStringLiteral("trayController"), &*m_trayController);
    context->setContextProperty(QStringLiteral("packageRegistry"), &*m_packageRegistry);
    context->setContextProperty(QStringLiteral("packageManager"), &*m_packageManager);
    context->setContextProperty(QStringLiteral("externalContent"), &*m_externalContent);
    context->setContextProperty(QStringLiteral("storageOverview"), &*m_storageOverview);
    // Null outside the managed library mode; pages treat it as optional.
    context->setContextProperty(QStringLiteral("packageRuntime"), static_cast<QObject *>(m_packageRuntime.get()));
    context->setContextProperty(QStringLiteral("appUpdater"), &*m_appUpdater);
    context->setContextProperty(QStringLiteral("updatePreferences"), &*m_updatePreferences);
    context->setContextProperty(QStringLiteral("releaseFeed"), &*m_releaseFeed);
    context->setContextProperty(QStringLiteral("externalLinks"), &*m_externalLinks);

    // A downloaded core goes straight to the package manager, while the feed still leases the cache.
    QObject::connect(&*m_releaseFeed, &ReleaseFeed::packageReady, &*m_packageManager,
                     &packages::Manager::inspectDownload, Qt::DirectConnection);
    m_packageManager->updateBlocker = guards::updateGuard(m_guardLinks);
    m_appUpdater->applyGuard = guards::applyGuard(m_guardLinks);
    QObject::connect(&*m_appUpdater, &AppUpdater::applyingChanged, qApp,
                     [this](bool applying) { followUpdateApply(applying); });
    m_appUpdater->restartGuard = guards::shutdownStatus(m_guardLinks);
    QObject::connect(&*m_appUpdater, &AppUpdater::quitForUpdate, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The release feed's start-up refresh, 1500 ms after the event loop starts.
    QTimer::singleShot(1500, &*m_releaseFeed, [this] { m_releaseFeed->start(); });
    return *m_engine;
}

void Backend::attachMainWindow(QObject *window)
{
    m_mainWindow = window;
    m_windowPlacement->setMainWindow(window);
    m_quitGuard = guards::quitGuard(window, [this] { m_trayController->showMainWindow(); });

    auto *mainWindow = qobject_cast<QQuickWindow *>(window);
    if (!mainWindow)
        return;
    // The notification-area controller owns the window from here: closing it asks or follows
    // the stored close action (the main window routes its close there), and quitting passes the
    // quit guard.
    m_trayController->attachWindow(mainWindow);
    m_trayController->setQuitGuard(m_quitGuard);
    if (m_dailyNoticeAtStartup) {
        // The notice counts as shown once a person could have seen it: on the first frame.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(mainWindow, &QQuickWindow::frameSwapped, &*m_startupNavigation, [this, connection] {
            QObject::disconnect(*connection);
            m_startupNavigation->markNoticeShown();
        }, Qt::QueuedConnection);
    }
    // The main window's keys reach the input model for the rest of the run.
    new KeyboardCapture(&*m_inputBindingModel, mainWindow);
    // On every focus change, a window that hosts the input editor and has no keyboard capture
    // yet gets one, and its "captureAttached" is set; for as long as the input model lives.
    KeyboardCapture::attachToEditorHosts(&*m_inputBindingModel, &*m_inputBindingModel);
}

} // namespace orvanel::startup
