/*
 * Starts every self-test scenario named on the command line against the application objects held
 * in SelfTestObjects. start() walks a fixed order. Each scenario is a StepDriver built from a
 * StepScenario, a check made through timedCheck(), or a dedicated driver, and some first get a
 * fixture: fixture games, a progress panel, or an overlay or session setup. Every driver is a
 * child of this object, reports to the single SelfTestExit member and is recorded by option in
 * m_started. A returned value stops the dispatch at that point, so later scenarios never start.
 */
#include "selftestdispatch.h"

#include "aimfullscreencheck.h"
#include "aiminputcheck.h"
#include "aimtuningcheck.h"
#include "autovipercheck.h"
#include "cardcopyexportcheck.h"
#include "cardperformancescenario.h"
#include "controllerfixtures.h"
#include "controllerprofilesdriver.h"
#include "coreinputscenarios.h"
#include "crosshairdialogchecks.h"
#include "crosshairprofilechecks.h"
#include "filepickercheck.h"
#include "freshlibrarycheck.h"
#include "gamecorescenario.h"
#include "gamedirectorycheck.h"
#include "inputscenarios.h"
#include "installdialogcheck.h"
#include "libraryreflowcheck.h"
#include "libraryscenarios.h"
#include "libraryselectioncheck.h"
#include "nativesessioncheck.h"
#include "overlaydialogcheck.h"
#include "overlayperson.h"
#include "pm2cardscenario.h"
#include "overlaystopcheck.h"
#include "overlaysurfacecheck.h"
#include "playerclearcheck.h"
#include "pminputcheck.h"
#include "pointerconflictcheck.h"
#include "regionalbindingscheck.h"
#include "displaycontrolscheck.h"
#include "networkprogresscheck.h"
#include "reportscenarios.h"
#include "scenariofixtures.h"
#include "screenshotmode.h"
#include "shellscenarios.h"
#include "startscenarios.h"
#include "statisticscheck.h"
#include "testbuildcheck.h"
#include "updatescenarios.h"
#include "viperscenarios.h"

#include "commandline.h"
#include "coremanager.h"
#include "gamecoreclient.h"
#include "inputbindingmodel.h"
#include "overlaycontroller.h"
#include "platform/storageroots.h"
#include "sessionmanager.h"
#include "settingsmodel.h"
#include "traycontroller.h"

#include <QDebug>
#include <QDir>
#include <QQuickItem>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

namespace orvanel::selftest {
namespace {

using Kind = ResultKind;

// The catalogue that the reflow, grid and report fixtures replace with their own games.
const QString kViperSystem = QStringLiteral("konami-viper");

// Builds a StepScenario from one row of values; used where no scenario factory exists, as for the
// generic session settings step.
StepScenario row(const char *option, const char *function, Kind kind, int intervalMs, int lastStep, int failureCode,
                 int passCodeOnWarnings)
{
    StepScenario scenario;
    scenario.option = QString::fromLatin1(option);
    scenario.stepFunction = function;
    scenario.kind = kind;
    scenario.intervalMs = intervalMs;
    scenario.lastStep = lastStep;
    scenario.failureCode = failureCode;
    scenario.passCodeOnWarnings = passCodeOnWarnings;
    return scenario;
}

} // namespace

// m_exit wraps the exit function, and every driver gets a reference to that one object.
SelfTestDispatch::SelfTestDispatch(SelfTestObjects objects, SelfTestExit::ExitFunction exitFunction)
    : m_objects(std::move(objects))
    , m_exit(std::move(exitFunction))
{
}

// Members, m_exit among them, are destroyed after this body but before ~QObject would delete the
// children, so the children must be deleted here explicitly.
SelfTestDispatch::~SelfTestDispatch()
{
    // The drivers and single shots go first, while the exit they report to still exists.
    qDeleteAll(findChildren<QObject *>(Qt::FindDirectChildrenOnly));
}

bool SelfTestDispatch::present(QStringView option) const
{
    return hasOption(m_objects.arguments, option);
}

QString SelfTestDispatch::value(QStringView option) const
{
    return optionValue(m_objects.arguments, option);
}

DriverContext SelfTestDispatch::context() const
{
    // Every driver gets the same arguments, window and QML-warnings callback.
    return {m_objects.arguments, m_objects.window, m_objects.qmlWarningsSeen};
}

void SelfTestDispatch::stepScenario(StepScenario scenario)
{
    // Factories return their scenarios whether or not the option was given; an absent option drops
    // them here, so callers can pass any scenario in.
    if (!present(scenario.option))
        return;
    m_started << scenario.option;
    // The driver is owned through its parent; m_stepDrivers only keeps a list of them.
    auto *driver = new StepDriver(std::move(scenario), context(), m_exit, this);
    m_stepDrivers.append(driver);
    driver->start();
}

void SelfTestDispatch::gameCoreGroup()
{
    // There is no value when the arguments name no game-core scenario.
    if (std::optional<StepScenario> scenario = gameCoreScenario(m_objects.arguments, m_objects.window, m_objects.igsCore))
        stepScenario(std::move(*scenario));
}

std::optional<int> SelfTestDispatch::autoViper()
{
    if (!present(u"--auto-viper-smoke-test"))
        return std::nullopt;
    // Fails before the scenario is recorded, and so before the event loop, when the Viper client
    // is missing or has no configured core.
    if (!m_objects.viperCore || !m_objects.viperCore->configured()) {
        qCritical() << "Adjacent Viper core was not discovered";
        return AutoViperCheck::kFailureCode;
    }
    m_started << QStringLiteral("--auto-viper-smoke-test");
    auto *check = new AutoViperCheck(m_objects.viperCore, m_objects.qmlWarningsSeen, m_exit, this);
    check->start();
    return std::nullopt;
}

template<typename Check, typename... Args>
void SelfTestDispatch::timedCheck(const char *option, Args &&...args)
{
    const QString name = QString::fromLatin1(option);
    if (!present(name))
        return;
    m_started << name;
    // Each check takes the context first, then the scenario's own arguments, then the exit and
    // this object as parent; a check type with a different constructor will not compile here.
    auto *check = new Check(context(), std::forward<Args>(args)..., m_exit, this);
    check->start();
}

void SelfTestDispatch::installScenarios()
{
    // The same package, registry, feed and storage links serve both install checks.
    const PackageLinks links{m_objects.packageManager, m_objects.packageRegistry, m_objects.releaseFeed,
                             m_objects.storageOverview};
    // The panel is the fixture's, placed before this runs (a run without it has ended with 8).
    if (present(u"--network-progress-ui-check") && m_networkProgress) {
        m_started << QStringLiteral("--network-progress-ui-check");
        (new NetworkProgressCheck(context(), m_networkProgress, m_exit, this))->start();
    }
    timedCheck<InstallDialogCheck>("--install-dialog-check", links);
    timedCheck<GameDirectoryCheck>("--game-directory-ui-check", links);
}

void SelfTestDispatch::libraryScenarios()
{
    if (!present(u"--fresh-library-check"))
        return;
    m_started << QStringLiteral("--fresh-library-check");
    FreshLibraryCheck::Links links;
    links.registry = m_objects.packageRegistry;
    links.library = m_objects.gameLibraryModel;
    links.storageOverview = m_objects.storageOverview;
    CoreManager *cores = m_objects.coreManager;
    // Copied into coresFresh along with the manager pointer, so the predicate reads the live state
    // each time the check calls it.
    const QList<GameCoreClient *> clients{m_objects.igsCore, m_objects.viperCore};
    if (cores) {
        // The system ids are taken once, now; cores added later are not in the list.
        for (const CoreDescriptor &core : cores->cores())
            links.systemIds << core.system.id;
    }
    // True only for a first start: a package registry is present, neither client is configured,
    // and every core is managed, not mock, not installed, and has no version and no games. An
    // empty core list passes the last test.
    links.coresFresh = [cores, clients] {
        if (!cores || !cores->hasPackageRegistry())
            return false;
        for (const GameCoreClient *client : clients) {
            if (client && client->configured())
                return false;
        }
        for (const CoreDescriptor &core : cores->cores()) {
            if (!core.managed || core.mock || core.installed || !core.version.isEmpty() || !core.games.isEmpty())
                return false;
        }
        return true;
    };
    (new FreshLibraryCheck(context(), std::move(links), m_exit, this))->start();
}

std::optional<int> SelfTestDispatch::screenshotLibrary()
{
    if (!present(u"--screenshot-library-check"))
        return std::nullopt;
    // Without a prepared folder the scenario would clear the user's capture folder and delete one
    // of the user's screenshots for good.
    if (value(u"--screenshot-library-directory").isEmpty()) {
        // Ends with 8 before the event loop; neither the fixture nor the driver is made.
        qCritical().noquote() << "Screenshot library workflow failed" << 0;
        return 8;
    }
    // Without a settings model the scenario still runs, only without the fixture's capture folder,
    // theme and window size.
    if (m_objects.settingsModel)
        applyScreenshotLibraryFixture(m_objects.arguments, *m_objects.settingsModel, m_objects.window);
    stepScenario(screenshotLibraryScenario(m_objects.arguments, m_objects.window, this));
    return std::nullopt;
}

void SelfTestDispatch::reportScenarios()
{
    GameCoreClient *igs = m_objects.igsCore;
    if (present(u"--reports-smoke-test")) {
        // The report's subject: a Viper game of the library (the IGS one is a sample game).
        if (m_objects.coreManager) {
            // Replaces the Viper catalogue with one game before the scenario is built, so the
            // report has a library game to name.
            m_objects.coreManager->useNativeSystem(
                kViperSystem, {QVariantMap{{QStringLiteral("id"), QStringLiteral("konami-viper.boxingm")},
                                           {QStringLiteral("title"), QStringLiteral("Boxing Mania")}}});
        }
        // The report manager comes from the QML engine's root context; without a window, an engine
        // or the property, the scenario gets null.
        QQmlEngine *engine = m_objects.window ? qmlEngine(m_objects.window) : nullptr;
        QObject *reports =
            engine ? engine->rootContext()->contextProperty(QStringLiteral("reportManager")).value<QObject *>() : nullptr;
        stepScenario(reportsScenario(QDir(platform::stateRoot()).filePath(QStringLiteral("report-ui-export.zip")), reports,
                                     igs, m_objects.viperCore, m_exit));
    }
    // Always built, and dropped by stepScenario() unless its option is present. Without an IGS
    // client it gets no launch diagnostics.
    stepScenario(diagnosticsScenario(m_objects.arguments, igs ? igs->launchDiagnostics() : nullptr));
}

std::optional<int> SelfTestDispatch::start()
{
    QObject *window = m_objects.window;

    // The order below is the order in which drivers start and timers are armed; an early return
    // leaves the rest unstarted.
    stepScenario(firstUseScenario(m_objects.arguments));
    {
        // This is empty when the variable is unset; the check gets it as the expected startup
        // section.
        const QString expected = qEnvironmentVariable("ORVANEL_EXPECT_STARTUP_SECTION");
        timedCheck<DailyNoticeCheck>("--daily-notice-smoke-test", expected, m_objects.dailyNoticeAtStartup,
                                     m_objects.noticeStillDue);
    }
    stepScenario(updateSettingsScenario(window, m_objects.updatePreferences, m_exit));
    timedCheck<ProfileEditCheck>("--crosshair-profile-edit-check");
    // The 36 fixture games must be in the catalogue before the check on the next line is
    // constructed.
    if (present(u"--library-reflow-check") && m_objects.coreManager) {
        m_objects.coreManager->useNativeSystem(
            kViperSystem, numberedFixtureGames(QStringLiteral("konami-viper.reflow-%1"), QStringLiteral("Reflow game %1"), 36));
    }
    timedCheck<LibraryReflowCheck>("--library-reflow-check", m_objects.gameLibraryModel);
    timedCheck<NoCrosshairCheck>("--crosshair-none-check");
    timedCheck<StatisticsCheck>("--statistics-ui-check", m_objects.settingsModel);
    timedCheck<RegionalBindingsCheck>("--regional-bindings-ui-check", m_objects.inputBindingModel);
    if (present(u"--network-progress-ui-check")) {
        // Made before installScenarios(), which hands the panel to its check; a panel that cannot
        // be built ends the run with 8.
        m_networkProgress = createNetworkProgressFixture(window);
        if (!m_networkProgress)
            return 8;
    }
    installScenarios();
    libraryScenarios();
    if (present(u"--test-build-smoke-test")) {
        TestBuildCheck::Links links{m_objects.testBuild, m_objects.appUpdater, m_objects.releaseFeed};
        m_started << QStringLiteral("--test-build-smoke-test");
        (new TestBuildCheck(context(), links, m_exit, this))->start();
    }
    // Returns 8 when the capture folder is missing.
    if (const std::optional<int> code = screenshotLibrary())
        return code;
    if (present(u"--input-summary-check"))
        stepScenario(inputSummaryScenario(m_objects.arguments, window, m_objects.inputBindingModel));
    if (present(u"--position-input-check"))
        stepScenario(positionInputScenario(m_objects.arguments, window, m_objects.inputBindingModel));
    // The window is resized first, so the driver starts on a window 1000 wide and 1100 high.
    if (present(u"--controller-profiles-smoke-test") && window) {
        window->setProperty("height", 1100);
        window->setProperty("width", 1000);
    }
    if (present(u"--controller-profiles-smoke-test")) {
        m_started << QStringLiteral("--controller-profiles-smoke-test");
        (new ControllerProfilesDriver(previewControllerFixtures(), controllerProfileRecord, context(), m_exit, this))
            ->start();
    }
    if (present(u"--keypad-smoke-test"))
        stepScenario(keypadScenario(m_objects.arguments, window, m_objects.inputBindingModel));
    stepScenario(noticeScenario());
    stepScenario(coreCatalogScenario());
    reportScenarios();
    // Here a keyboard capture for the input binding model joins the main window.

    if (const std::optional<int> code = autoViper())
        return code;
    stepScenario(viperLaunchScenario(m_objects.viperCore));
    stepScenario(settingsPollScenario(m_objects.viperCore, m_objects.inputBindingModel));
    stepScenario(viperLinkScenario(m_objects.viperCore, m_objects.inputBindingModel));
    stepScenario(viperRoutingScenario(m_objects.viperCore, m_objects.inputBindingModel));
    gameCoreGroup();
    stepScenario(backdropScenario(m_objects.arguments, window, m_exit));
    // The 18 grid fixture games are likewise set before the scenario's driver starts.
    if (present(u"--grid-view-smoke-test") && m_objects.coreManager) {
        m_objects.coreManager->useNativeSystem(
            kViperSystem,
            numberedFixtureGames(QStringLiteral("konami-viper.grid-fixture-%1"), QStringLiteral("Grid fixture %1"), 18));
    }
    stepScenario(gridViewScenario(window, m_objects.gameLibraryModel, m_exit));
    stepScenario(cardPerformanceScenario());
    if (present(u"--file-picker-ui-smoke")) {
        // The capture folder is read when the check asks for it, not now; without a settings model
        // it is empty.
        SettingsModel *settings = m_objects.settingsModel;
        m_started << QStringLiteral("--file-picker-ui-smoke");
        (new FilePickerCheck(context(), [settings] { return settings ? settings->captureDirectory() : QString(); },
                             m_exit, this))
            ->start();
    }
    // Both expectations come from the environment and are empty when unset.
    timedCheck<LibrarySelectionCheck>("--library-selection-check", qEnvironmentVariable("ORVANEL_SELECTION_EXPECTED"),
                                      qEnvironmentVariable("ORVANEL_SELECTION_CLICK"),
                                      static_cast<QObject *>(m_objects.coreManager), m_objects.gameLibraryModel);
    {
        CoreManager *cores = m_objects.coreManager;
        // The IGS catalogue stays pending until the first step has seen the remembered selection.
        stepScenario(navigationStateScenario([cores] {
            if (!cores)
                return;
            const auto game = [](const char *id, const char *title) {
                return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                                   {QStringLiteral("title"), QString::fromLatin1(title)}};
            };
            cores->useNativeIgsCatalog({game("igspc.sd1-m112cn", "SD1"), game("igspc.rf5-m102cn", "RF5"),
                                        game("igspc.pm2008-m203cn", "PM2008")});
        }));
    }

    TrayController *tray = m_objects.trayController;
    ScreenshotMode::Links links;
    // Without a tray controller, "--preview-close" does nothing, since prepare() skips empty
    // links.
    if (tray)
        links.requestClose = [tray] { tray->requestClose(); };
    if (SessionManager *sessions = m_objects.sessionManager) {
        // Two sample sessions for images of the running-session interface; whether they start
        // does not matter.
        links.startPreviewGames = [sessions] {
            sessions->startGame(QStringLiteral("igspc.rf5-m102cn"));
            sessions->startGame(QStringLiteral("konami-viper.p9112-japan"));
        };
    }
    // Built for every run, since its preparations also serve runs without an image, and kept so
    // the capture can be armed at the end.
    m_screenshotMode = new ScreenshotMode(context(), m_objects.dailyNoticeAtStartup, links, m_exit, this);
    // The value is 2 for an invalid "--screenshot-size".
    if (const std::optional<int> code = m_screenshotMode->prepare())
        return code;

    stepScenario(smokeScenario(window, m_exit));
    stepScenario(inputOverlayScenario());
    if (present(u"--overlay-stop-smoke-test")) {
        // The scenario plays the core's side of the game's overlay: without the clients and the
        // overlay there is nothing to drive.
        if (!m_objects.igsCore || !m_objects.viperCore || !m_objects.overlayController)
            return 1;
        // The fixture fills m_overlayStop, which the check on the next line reads; nothing to
        // start, or a refused start, ends the run with 1.
        if (const std::optional<int> code =
                startOverlayStopFixture(*m_objects.igsCore, *m_objects.viperCore, m_overlayStop))
            return code;
        timedCheck<OverlayStopCheck>("--overlay-stop-smoke-test", m_overlayStop, m_objects.overlayController);
    }
    GameCoreClient *igs = m_objects.igsCore;
    GameCoreClient *viper = m_objects.viperCore;
    OverlayController *overlay = m_objects.overlayController;
    // With a client or the overlay missing, the fixture is skipped, yet the check below still
    // starts on the default m_overlayFixture.
    if (present(u"--overlay-dialog-check") && igs && viper && overlay) {
        if (const std::optional<int> code = prepareOverlayDialogFixture(value(u"--overlay-dialog-game"), *igs, *viper,
                                                                        *overlay, window, m_overlayFixture))
            return code;
    }
    timedCheck<OverlayDialogCheck>("--overlay-dialog-check", m_overlayFixture, overlay, m_objects.inputBindingModel);
    // The dialog and surface fixtures both take m_overlayFixture, which their checks then read.
    if (present(u"--overlay-surface-smoke-test") && igs && overlay) {
        if (const std::optional<int> code = openOverlayFixture(*igs, *overlay, m_overlayFixture))
            return code;
        // Opens the overlay at 512 by 384 once the fixture has made its surface file.
        overlay->openForTest(512, 384);
    }
    timedCheck<OverlaySurfaceCheck>("--overlay-surface-smoke-test", m_overlayFixture, overlay,
                                    m_objects.inputBindingModel);
    if (present(u"--session-settings-smoke-test")) {
        // The statistics settings are seeded before the session fixture starts, so they are in
        // place for the session.
        if (!qEnvironmentVariableIsEmpty("ORVANEL_STATS_SMOKE") && m_objects.settingsModel)
            seedStatisticsFixture(*m_objects.settingsModel);
        const QString nativeGame = qEnvironmentVariable("ORVANEL_SESSION_SMOKE_GAME");
        // Without a named game the generic window step runs instead: sessionSettingsSmokeStep
        // every 250 ms up to step 2, failing with 1.
        if (!nativeGame.isEmpty()) {
            // Without both clients, m_nativeSession stays default with no client, and the check
            // still starts on it.
            if (igs && viper)
                m_nativeSession = startNativeSessionFixture(nativeGame, *igs, *viper, m_objects.inputBindingModel);
            timedCheck<NativeSessionCheck>("--session-settings-smoke-test", m_nativeSession, overlay);
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
            // The overlay path waits for a person at the machine; a test build can play one.
            if (!qEnvironmentVariableIsEmpty("ORVANEL_SESSION_SMOKE_OVERLAY")
                && !qEnvironmentVariableIsEmpty("ORVANEL_TEST_OVERLAY_PERSON")) {
                (new OverlayPerson(window, m_nativeSession.client, overlay, m_objects.inputBindingModel, m_exit, this))
                    ->start();
            }
#endif
        } else
            stepScenario(row("--session-settings-smoke-test", "sessionSettingsSmokeStep", Kind::Boolean, 250, 2, 1, 1));
    }
    timedCheck<CardCopyExportCheck>("--card-copy-export-check", igs);
    // "--template-actions-check" alone does nothing: it only chooses the crosshair UI's driver.
    if (present(u"--template-actions-check")) {
        timedCheck<TemplateActionsCheck>("--crosshair-ui-smoke-test", static_cast<QObject *>(m_objects.viperCore),
                                         m_objects.gameLibraryModel, static_cast<QObject *>(m_objects.inputBindingModel));
    } else {
        timedCheck<CrosshairSmokeCheck>("--crosshair-ui-smoke-test", static_cast<QObject *>(m_objects.viperCore),
                                        m_objects.gameLibraryModel, m_objects.inputBindingModel);
    }
    stepScenario(pm2CardScenario(m_objects.arguments, m_objects.igsCore, m_exit));
    stepScenario(windowPlacementScenario());
    stepScenario(displayModeScenario());
    timedCheck<UpdatePresentationCheck>("--update-presentation-check");
    stepScenario(gpuSelectionScenario(m_objects.arguments, window, m_objects.viperCore));
    stepScenario(backendScenario(m_objects.viperCore, m_exit));
    stepScenario(emulationModeScenario());
    // The input checks take the clients and models as plain QObject pointers; a missing object is
    // passed as null.
    timedCheck<PmInputCheck>("--pm-input-check", static_cast<QObject *>(m_objects.igsCore), m_objects.gameLibraryModel,
                             m_objects.inputBindingModel);
    timedCheck<AimTuningCheck>("--aim-tuning-check", static_cast<QObject *>(m_objects.viperCore),
                               static_cast<QObject *>(m_objects.gameLibraryModel), m_objects.inputBindingModel);
    timedCheck<PointerConflictCheck>("--pointer-conflict-check", static_cast<QObject *>(m_objects.viperCore),
                                     static_cast<QObject *>(m_objects.gameLibraryModel), m_objects.inputBindingModel);
    timedCheck<PlayerClearCheck>("--player-clear-check", static_cast<QObject *>(m_objects.viperCore),
                                 static_cast<QObject *>(m_objects.gameLibraryModel), m_objects.inputBindingModel);
    // The game id's family picks the client: an "igspc." id takes the IGS client, and any other
    // id, or none, takes the Viper one.
    GameCoreClient *defaultsCore =
        value(u"--input-defaults-game").startsWith(u"igspc.") ? m_objects.igsCore : m_objects.viperCore;
    timedCheck<DisplayControlsCheck>("--input-display-controls-check", static_cast<QObject *>(defaultsCore),
                                     static_cast<QObject *>(m_objects.gameLibraryModel), m_objects.inputBindingModel);
    timedCheck<AimFullscreenCheck>("--aim-fullscreen-check", static_cast<QObject *>(m_objects.viperCore),
                                   static_cast<QObject *>(m_objects.gameLibraryModel), m_objects.inputBindingModel);
    timedCheck<AimInputCheck>("--aim-input-smoke-test", static_cast<QObject *>(m_objects.viperCore),
                              static_cast<QObject *>(m_objects.gameLibraryModel), m_objects.inputBindingModel);
    if (present(u"--input-smoke-test"))
        stepScenario(inputSmokeScenario(m_objects.arguments, window, m_objects.inputBindingModel, m_exit));
    // The real input core scenarios end the run at once, without a message, when no input
    // service is configured.
    if (present(u"--input-core-smoke-test")) {
        if (!m_objects.inputServiceConfigured)
            return 2;
        stepScenario(coreInputScenario(m_objects.arguments, window, m_objects.inputBindingModel));
    }
    if (present(u"--input-live-smoke-test")) {
        if (!m_objects.inputServiceConfigured)
            return 2;
        // A live-input screenshot needs a window 1200 high; the width stays as it was.
        if (!value(u"--input-live-screenshot").isEmpty() && window)
            window->setProperty("height", 1200);
        stepScenario(liveInputScenario(m_objects.arguments, window, m_objects.inputBindingModel));
    }

    // Armed last, so the image is taken after every driver above has been armed; it does nothing
    // without "--screenshot".
    m_screenshotMode->armCapture();
    return std::nullopt;
}

} // namespace orvanel::selftest
