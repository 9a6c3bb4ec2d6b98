#include "backend.h"

#include "appearanceoptions.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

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

Backend::~Backend()
{
    // The main window may report itself hidden while the engine destroys it; that is no close.
    QObject::disconnect(m_closeWithoutTray);
}

void Backend::registerQmlTypes()
{
    // Module "Orvanel.Models" 1.0. Its element types are registered here in this order, each as
    // its class arrives:
    //   qmlRegisterType<StatisticsPreview>(uri, 1, 0, "StatisticsPreview");
    //   qmlRegisterType<FilePicker>(uri, 1, 0, "FilePicker");
    //   qmlRegisterType<GameGalleryModel>(uri, 1, 0, "GameGalleryModel");
    //   qmlRegisterType<ScreenshotLibraryModel>(uri, 1, 0, "ScreenshotLibraryModel");
    //   qmlRegisterType<GameFilterModel>(uri, 1, 0, "GameFilterModel");
    //   qmlRegisterType<PmCabinetArt>(uri, 1, 0, "PmCabinetArt");
    //   qmlRegisterUncreatableType<GameLibraryModel>(uri, 1, 0, "GameLibraryModel",
    //                                                QStringLiteral("Provided by the application"));
    // The module itself is declared now, so that pages may import it before its types exist.
    const char *uri = "Orvanel.Models";
    qmlRegisterModule(uri, 1, 0);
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
    // UpdatePreferences (no parent).
    m_appUpdater.emplace(); // AppUpdater
    // ReleaseFeed (no parent).
    // ExternalLinks (no parent; the opener "/usr/bin/xdg-open").
    // packages::Registry (the default library root; no parent).
    // packages::Manager (the registry; no parent). Then:
    //   releaseFeed.setRegistry(registry);
    //   releaseFeed.busyGuard = guards::packageGuard(m_guardLinks);
    //   packageManager.releaseTokenCheck = guards::releaseTokenCheck(m_guardLinks);
    //   m_guardLinks.packageOperationRunning, .feedBusy and .verifyReleaseToken read these two.
    // packages::ExternalContent (the registry; no parent).
    // StorageOverview (no parent).
    m_crosshairProfiles.emplace(nullptr, QString(), QString()); // the default database and folder
    // ReportManager (no parent; the default diagnostics root). Then:
    //   m_guardLinks.reportOperationRunning, .updaterBusy and .updateApplying;
    //   updatePreferences.busyGuard = guards::changeGuard(m_guardLinks);
    //   remember updatePreferences.scope(); on updatePreferences.changed (context: the
    //   application), unless it shows an error: a changed scope clears the package manager's
    //   preview, then the feed's and the updater's preferences are reloaded.
    // CoreManager (no parent). Then:
    //   coreManager.setRegistry(registry) only when coreManagerFollowsRegistry(arguments);
    //   coreManager.setExternalContent(externalContent) in every run.
    // GameLibraryModel (the core manager; no parent).
    // SystemModel (the core manager; no parent).
    m_settingsModel.emplace(/* the core manager, once it exists */ nullptr); // SettingsModel
    // WindowPlacement (no parent; the default document store).
    // InputBindingModel (no parent). Then setGameLibrary(gameLibraryModel) and
    //   setCrosshairProfiles(crosshairProfiles); m_guardLinks.inputDirty, .inputBusy,
    //   .inputEditorHoldsSession and .closeInputEditor read it.
    // GameCoreClient "igspc", then GameCoreClient "konami-viper" (no parent). Then, for both:
    //   setWindowPlacement, setCrosshairProfiles; inputBindingModel.setGameCore by family;
    //   reportManager.configurationSnapshot; C++ ownership for QML of each client and of its
    //   launch diagnostics; m_guardLinks.igsCore and .viperCore.

    // Developer cores and appearance. Every core option is checked before anything is configured
    // or written, so a refused command line leaves the stored settings as they were.
    try {
        // The automatic Viper self-test passes its adjacent-core discovery here.
        m_developerOptions = DeveloperOptions::fromArguments(arguments);
    } catch (const OptionError &error) {
        qCritical("%s", error.what());
        return exitcode::kInvalidOptions;
    }
    // For each of m_developerOptions.igsCore and .viperCore, on the client of its family:
    //   configure(program, package, work, state, providers, family); setCaptureDirectory(
    //   settingsModel.captureDirectory()); coreManager.registerRuntime(client); the Viper
    //   client's catalogReceived goes to inputBindingModel.updateGameTitles; refreshCatalog
    //   through a zero-delay single shot.
    // inputBindingModel.configureCore(...) for each of m_developerOptions.inputServices, in order,
    //   with an empty sixth value.
    // inputBindingModel.setPreviewDevices(*previewInputDevices(arguments)) when there is a list.
    applyAppearanceOptions(*m_settingsModel, arguments);

    // TranslationManager (the settings model; no parent). Then:
    //   the release feed's locale from TranslationManager::resolveLocale(settingsModel.language(),
    //   the system's UI languages), again on every languageChanged;
    //   coreManager.setReleaseFeed(releaseFeed); coreManager.setCaptureDirectory(captureDirectory);
    //   on settingsModel.captureDirectoryChanged: the core manager, both clients and the storage
    //   overview get the folder;
    //   the storage overview gets the capture folder and both clients' state folders, "igspc" first;
    //   storageOverview.clearGuard = guards::clearGuard(m_guardLinks);
    //   languageChanged refreshes the library rows and both clients' snapshotChanged.
    // GameFileStore (no parent).
    // SessionManager (the core manager, the settings model; no parent). Then:
    //   registerCore for each client that has a developer core, "igspc" first;
    //   m_guardLinks.activeSessions;
    //   outside the managed mode the package manager's unavailable reason becomes
    //   packageInstallUnavailableReason(m_developerOptions.libraryMode), then its changed;
    //   packages::RuntimeCoordinator in the managed mode only; m_guardLinks.runtimeCoordinatorExists
    //   and .maintenanceBlocker read it;
    //   externalContent.importGuard = guards::importGuard(m_guardLinks);
    //   aboutToQuit shuts both clients down (before the session manager stops every game).
    // TrayController (the settings model; available in an ordinary run; no parent). Then:
    //   the single instance's activationRequested shows the main window through it;
    //   setAutoMinimizeAllowed(ordinary run); languageChanged retranslates it; quitRequested stops
    //   every game and quits; aboutToQuit stops every game; gameStarted marks the game played;
    //   allSessionsStopped restores the window.
    return std::nullopt;
}

QQmlApplicationEngine &Backend::createEngine()
{
    // StartupNavigation (a document store on the default database, today's date) will say whether
    // today's start-up notice is still due; until it exists, none is.
    const bool noticeDue = false;
    const bool dailyNoticeAtStartup =
        (m_run.ordinaryRun() || m_run.hasOption(u"--daily-notice-smoke-test")) && noticeDue;
    const bool firstUseHintsEnabled = m_run.ordinaryRun() || m_run.hasOption(u"--first-use-check");
    const bool inputGlyphPreviewEnabled = m_run.hasOption(u"--input-glyph-preview");

    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(m_engine.get(), &QQmlApplicationEngine::quit, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // OverlayController (the engine, the input model, both clients; no parent).
    // StatisticsController (the settings model, both clients; no parent).
    // On applicationStateChanged (context: the input model), unless the overlay is active:
    //   leaving the application, or an aim-test window without focus, cancels learning; a real
    //   core's live input is told whether the editor has the focus.

    // The root-context properties in their order; a name alone in a comment is published when its
    // object arrives. QML never owns any of these objects.
    QQmlContext *context = m_engine->rootContext();
    // overlayController.
    // ControllerArt as the image provider "controller".
    // languageChanged re-translates the engine.
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, qApp, [this] { m_qmlWarningsSeen = true; });

    context->setContextProperty(QStringLiteral("inputGlyphPreviewEnabled"), inputGlyphPreviewEnabled);
    // The preview rows arrive with the input controls' glyphs; until then the preview is empty.
    context->setContextProperty(QStringLiteral("inputGlyphPreviewRows"), QVariantList());
    context->setContextProperty(QStringLiteral("dailyNoticeAtStartup"), dailyNoticeAtStartup);
    // startupNavigation.
    context->setContextProperty(QStringLiteral("firstUseHintsEnabled"), firstUseHintsEnabled);
    // reportManager; its copyRequested puts the text on the clipboard.
    // translationManager, coreManager, gameCore and igsCore (both the "igspc" client),
    // viperCore, windowPlacement, igsDiagnostics and launchDiagnostics (both the "igspc"
    // client's launch diagnostics).
    // For each client's launch diagnostics: copyRequested to the clipboard; languageChanged
    // re-reads its records.
    // gameLibraryModel.
    context->setContextProperty(QStringLiteral("crosshairProfiles"), &*m_crosshairProfiles);
    // systemModel.
    context->setContextProperty(QStringLiteral("settingsModel"), &*m_settingsModel);
    // inputBindingModel, gameFileStore, sessionManager, trayController, packageRegistry,
    // packageManager, externalContent, storageOverview.
    // Null outside the managed library mode; pages treat it as optional.
    context->setContextProperty(QStringLiteral("packageRuntime"), static_cast<QObject *>(nullptr));
    context->setContextProperty(QStringLiteral("appUpdater"), &*m_appUpdater);
    // updatePreferences, releaseFeed, externalLinks.

    // The release feed's packageReady goes to the package manager's inspectDownload.
    // packageManager.updateBlocker = guards::updateGuard(m_guardLinks);
    // appUpdater.applyGuard = guards::applyGuard(m_guardLinks);
    // On appUpdater.applyingChanged: both clients and the input model into (or out of)
    //   maintenance, "igspc" first, and every session stopped when applying.
    // appUpdater.restartGuard = guards::shutdownStatus(m_guardLinks);
    // appUpdater.quitForUpdate quits the application.
    // The release feed's start-up refresh, 1500 ms after the event loop starts.
    return *m_engine;
}

void Backend::attachMainWindow(QObject *window)
{
    m_mainWindow = window;
    // windowPlacement.setMainWindow(window).
    // With the daily notice due: on the window's first frame (queued, once), the start-up
    // navigation records the notice as shown.
    // A KeyboardCapture for the input model on the main window.
    m_quitGuard = guards::quitGuard(window, [this] { showMainWindow(); });

    auto *mainWindow = qobject_cast<QQuickWindow *>(window);
    if (!mainWindow)
        return;
    // Until the notification-area controller takes the window (trayController.attachWindow, then
    // trayController.setQuitGuard(m_quitGuard)), this instance shows the window itself when
    // another start asks, and closing the window is quitting, through the same quit guard.
    QObject::connect(&m_singleInstance, &SingleInstance::activationRequested, mainWindow, [this] {
        qCInfo(lcBackend) << "Another start asked to show the main window";
        showMainWindow();
    });
    m_closeWithoutTray = QObject::connect(mainWindow, &QWindow::visibleChanged, qApp, [this](bool visible) {
        if (!visible && m_quitGuard())
            QCoreApplication::quit();
    });
    // On every focus change, a window that hosts the input editor and has no keyboard capture
    // yet gets one, and its "captureAttached" is set.
}

void Backend::showMainWindow()
{
    auto *mainWindow = qobject_cast<QWindow *>(m_mainWindow.data());
    if (!mainWindow)
        return;
    if (mainWindow->windowState() & Qt::WindowMinimized)
        mainWindow->showNormal();
    else
        mainWindow->show();
    mainWindow->raise();
    mainWindow->requestActivate();
}

} // namespace orvanel::startup
