// The dispatch of the scenario options: which driver each one gets, with which constants, how
// options combine, what ends a run before the event loop, and that nothing outlives the dispatch.
#include "coreinputscenarios.h"
#include "scriptedwindow.h"
#include "selftestdispatch.h"
#include "selftestmode.h"

#include "coremanager.h"
#include "gamecoreclient.h"
#include "launchdiagnostics.h"
#include "sessionmanager.h"
#include "settingsmodel.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvanel;
using namespace orvanel::selftest;
using namespace selftesttest;

// Registered so both enums can be table columns.
Q_DECLARE_METATYPE(orvanel::selftest::ResultKind)
Q_DECLARE_METATYPE(orvanel::selftest::OtherValue)

namespace {

// The step functions answer as the table says; every call is recorded.
const QByteArray kWindow = R"(
    property var calls: []
    property var answer: true
    function record(name, step) { calls.push(name + " " + step); return answer }
    function noticeSmokeStep(step) { return record("noticeSmokeStep", step) }
    function navigationStateSmokeStep(step) { return record("navigationStateSmokeStep", step) }
    function pm1CardSmokeStep(step) { return record("pm1CardSmokeStep", step) }
    function sd1SmokeStep(step) { return record("sd1SmokeStep", step) }
)";

// The QML window defines only four of the step functions. Every other scenario calls a function
// that does not exist, which several tests rely on.
struct Fixture {
    // inputService is off by default. This is what makes the two real input core scenarios end
    // with 2 (see inputCoreScenariosNeedAService).
    explicit Fixture(const QStringList &options, bool inputService = false)
        : scripted(kWindow)
    {
        // Both roots are set before CoreManager and SettingsModel are built, so their files go
        // into the temporary folder. This is why they are built in the body and held by
        // unique_ptr. roots is declared first, so it exists here and is destroyed last.
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(roots.filePath(QStringLiteral("config"))));
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(roots.filePath(QStringLiteral("state"))));
        cores = std::make_unique<CoreManager>();
        settings = std::make_unique<SettingsModel>(cores.get());
        // Both clients are configured without paths. As autoViper shows, a Viper client with no
        // core path makes the automatic Viper scenario fail.
        igs.configure({}, {}, {}, {}, true, QStringLiteral("igspc"));
        viper.configure({}, {}, {}, {}, true, QStringLiteral("konami-viper"));
        // As in a real argument list, the program name comes first.
        objects.arguments = QStringList{QStringLiteral("orvanel")} + options;
        objects.window = scripted.window();
        // No QML warnings are ever reported, so passing rows end with 0 rather than their warning
        // code.
        objects.qmlWarningsSeen = [] { return false; };
        objects.inputServiceConfigured = inputService;
        objects.igsCore = &igs;
        objects.viperCore = &viper;
        objects.coreManager = cores.get();
        objects.settingsModel = settings.get();
    }

    std::unique_ptr<SelfTestDispatch> dispatch()
    {
        // Every dispatch built here sends its exit codes into the same codes list, in the order
        // they arrive.
        return std::make_unique<SelfTestDispatch>(objects, [this](int code) { codes << code; });
    }

    QStringList calls() const { return scripted.window()->property("calls").toStringList(); }

    // Declared before the models, so their files are removed only after everything that may write
    // them is gone.
    QTemporaryDir roots;
    ScriptedWindow scripted;
    std::unique_ptr<CoreManager> cores;
    std::unique_ptr<SettingsModel> settings;
    GameCoreClient igs;
    GameCoreClient viper;
    SelfTestObjects objects;
    QList<int> codes;
};

} // namespace

class tst_SelfTestDispatch : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the constants one option's driver must carry. Most rows set 0 for the
    // watchdog delay and code. Only the screenshot library (20000 ms) and position input (30000
    // ms) rows set a watchdog, both with code 8.
    void stepRows_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("function");
        QTest::addColumn<ResultKind>("kind");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("lastStep");
        QTest::addColumn<int>("tickLimit");
        QTest::addColumn<int>("failureCode");
        QTest::addColumn<int>("passCode");
        QTest::addColumn<int>("watchdogMs");
        QTest::addColumn<int>("watchdogCode");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<int>("stepOffset");
        QTest::addColumn<OtherValue>("otherValue");

        const auto kBool = ResultKind::Boolean;
        const auto kTri = ResultKind::TriState;
        const auto kWait = OtherValue::Wait;
        const auto kFail = OtherValue::Failure;
        // An invalid QVariant, compared with secondArgument.value_or(QVariant()), so that a
        // missing second argument matches it.
        const QVariant none;
        // The only difference between the two first-use rows is the second argument: false
        // normally, true with --cancel-first-play.
        QTest::newRow("first use") << QStringList{"--first-use-check"} << "firstUseCheckStep" << kTri << 200 << 9 << 100
                                   << 1 << 1 << 0 << 0 << QVariant(false) << 0 << kWait;
        QTest::newRow("first use, cancelled") << QStringList{"--first-use-check", "--cancel-first-play"}
                                              << "firstUseCheckStep" << kTri << 200 << 9 << 100 << 1 << 1 << 0 << 0
                                              << QVariant(true) << 0 << kWait;
        QTest::newRow("update settings") << QStringList{"--update-settings-smoke-test"} << "updateSettingsSmokeStep" << kBool
                                         << 250 << 3 << 0 << 7 << 7 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("screenshot library") << QStringList{"--screenshot-library-check", "--screenshot-library-directory", "/shots"} << "screenshotLibrarySmokeStep"
                                            << kTri << 200 << 12 << 0 << 8 << 9 << 20000 << 8 << none << 0 << kWait;
        QTest::newRow("input summary") << QStringList{"--input-summary-check", "--summary-surface", "floating"}
                                       << "inputSummaryCheck" << kTri << 180 << 17 << 180 << 8 << 9 << 0 << 0
                                       << QVariant(QStringLiteral("floating")) << 0 << kWait;
        QTest::newRow("position input") << QStringList{"--position-input-check"} << "positionInputCheck" << kTri << 180
                                        << 11 << 0 << 8 << 9 << 30000 << 8 << none << 0 << kWait;
        QTest::newRow("keypad") << QStringList{"--keypad-smoke-test"} << "keypadSmokeStep" << kTri << 120 << 18 << 100 << 8
                                << 9 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("notice") << QStringList{"--notice-smoke-test"} << "noticeSmokeStep" << kBool << 200 << 1 << 0 << 8
                                << 9 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("core catalog") << QStringList{"--core-catalog-smoke-test"} << "coreCatalogSmokeStep" << kBool << 200
                                      << 3 << 0 << 8 << 9 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("diagnostics") << QStringList{"--diagnostics-smoke-test"} << "diagnosticsSmokeStep" << kTri << 150
                                     << 16 << 80 << 7 << 8 << 0 << 0 << none << 0 << kWait;
        // lastStep 1 with stepOffset 20 means the driver's step numbers run 20 and 21, as the row
        // name says.
        QTest::newRow("diagnostics, restored only: steps 20 and 21")
            << QStringList{"--diagnostics-smoke-test", "--diagnostics-restored-only"} << "diagnosticsSmokeStep" << kTri
            << 150 << 1 << 80 << 7 << 8 << 0 << 0 << none << 20 << kWait;
        QTest::newRow("viper launch") << QStringList{"--viper-launch-smoke-test"} << "viperLaunchSmokeStep" << kTri << 100
                                      << 11 << 1500 << 5 << 6 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("settings poll") << QStringList{"--settings-poll-smoke-test"} << "settingsPollSmokeStep" << kTri << 120
                                       << 16 << 500 << 5 << 6 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("viper link") << QStringList{"--viper-link-ui-smoke-test"} << "viperLinkSmokeStep" << kTri << 120
                                    << 11 << 500 << 5 << 6 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("viper UI") << QStringList{"--viper-ui-smoke-test"} << "viperSmokeStep" << kTri << 120 << 9 << 350 << 5
                                  << 6 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("game core") << QStringList{"--game-core-smoke-test"} << "gameCoreSmokeStep" << kTri << 120 << 27
                                   << 350 << 5 << 6 << 0 << 0 << none << 0 << kWait;
        // The options are given as sd1, game core, pm1 card. pm1CardSmokeStep still wins, so the
        // fixed order of the group decides, not the order on the command line.
        QTest::newRow("game core group: the first member in order wins")
            << QStringList{"--sd1-ui-smoke-test", "--game-core-smoke-test", "--pm1-card-smoke-test"} << "pm1CardSmokeStep"
            << kTri << 120 << 17 << 350 << 5 << 6 << 0 << 0 << none << 0 << kWait;
        // --settings-nav-smoke-test wins over --game-core-smoke-test when both are given.
        QTest::newRow("settings navigation") << QStringList{"--settings-nav-smoke-test", "--game-core-smoke-test"}
                                             << "settingsNavSmokeStep" << kTri << 120 << 8 << 350 << 5 << 6 << 0 << 0
                                             << none << 0 << kWait;
        // Without --backdrop-title, the second argument is the default title; with one, it is the
        // given title.
        QTest::newRow("backdrop: default title") << QStringList{"--backdrop-view-check"} << "backdropViewStep" << kTri << 400
                                                 << 25 << 120 << 5 << 6 << 0 << 0
                                                 << QVariant(QStringLiteral("Percussion Master Plus")) << 0
                                                 << OtherValue::Advance;
        QTest::newRow("backdrop: a title given") << QStringList{"--backdrop-view-check", "--backdrop-title", "Rock"}
                                                 << "backdropViewStep" << kTri << 400 << 25 << 120 << 5 << 6 << 0 << 0
                                                 << QVariant(QStringLiteral("Rock")) << 0 << OtherValue::Advance;
        QTest::newRow("grid view") << QStringList{"--grid-view-smoke-test"} << "gridViewSmokeStep" << kBool << 200 << 22 << 0
                                   << 5 << 6 << 0 << 0 << none << 0 << kWait;
        // Record is the only row of its kind in this table.
        QTest::newRow("card performance") << QStringList{"--sd3-card-performance-smoke-test"} << "cardPerformanceSmokeStep"
                                          << ResultKind::Record << 100 << 26 << 600 << 1 << 1 << 0 << 0 << none << 0
                                          << OtherValue::Advance;
        QTest::newRow("navigation state") << QStringList{"--navigation-state-smoke-test"} << "navigationStateSmokeStep"
                                          << kBool << 180 << 16 << 0 << 5 << 6 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("smoke") << QStringList{"--smoke-test"} << "smokeStep" << kBool << 180 << 210 << 0 << 1 << 1 << 0 << 0
                               << none << 0 << kWait;
        QTest::newRow("input overlay") << QStringList{"--input-overlay-smoke-test"} << "inputOverlaySmokeStep" << kBool << 180
                                       << 9 << 0 << 1 << 1 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("session settings, restore form") << QStringList{"--session-settings-smoke-test"}
                                                        << "sessionSettingsSmokeStep" << kBool << 250 << 2 << 0 << 1 << 1
                                                        << 0 << 0 << none << 0 << kWait;
        QTest::newRow("PM2 card") << QStringList{"--pm2-card-check"} << "pm2CardCheckStep" << kTri << 200 << 9 << 300 << 1 << 1
                                  << 0 << 0 << none << 0 << kWait;
        // These rows use Failure where most rows use Wait for the other value.
        QTest::newRow("window placement") << QStringList{"--window-placement-check"} << "windowPlacementCheckStep" << kTri
                                          << 200 << 6 << 250 << 1 << 1 << 0 << 0 << none << 0 << kFail;
        QTest::newRow("display mode") << QStringList{"--display-mode-check"} << "displayModeCheckStep" << kTri << 200 << 6
                                      << 300 << 1 << 1 << 0 << 0 << none << 0 << kFail;
        QTest::newRow("GPU selection") << QStringList{"--gpu-selection-check"} << "gpuSelectionCheckStep" << kTri << 200 << 11
                                       << 300 << 1 << 1 << 0 << 0 << none << 0 << kFail;
        QTest::newRow("add-on back end") << QStringList{"--aot-backend-ui-check"} << "backendCheckStep" << kTri << 200 << 13
                                         << 0 << 1 << 1 << 0 << 0 << none << 0 << kFail;
        QTest::newRow("emulation mode") << QStringList{"--emulation-mode-check"} << "emulationModeCheckStep" << kTri << 200
                                        << 8 << 300 << 1 << 1 << 0 << 0 << none << 0 << kFail;
        QTest::newRow("input smoke") << QStringList{"--input-smoke-test"} << "inputSmokeStep" << kBool << 180 << 87 << 0 << 1
                                     << 1 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("input core") << QStringList{"--input-core-smoke-test"} << "coreInputSmokeStep" << kTri << 100 << 19
                                    << 250 << 1 << 1 << 0 << 0 << none << 0 << kWait;
        // --input-core-expect-failure swaps in a different step function and shortens the run to
        // lastStep 2.
        QTest::newRow("input core, expected to fail")
            << QStringList{"--input-core-smoke-test", "--input-core-expect-failure"} << "coreInputFailureSmokeStep" << kTri
            << 100 << 2 << 250 << 1 << 1 << 0 << 0 << none << 0 << kWait;
        QTest::newRow("input live") << QStringList{"--input-live-smoke-test"} << "liveInputSmokeStep" << kTri << 100 << 12
                                    << 300 << 1 << 1 << 0 << 0 << none << 0 << kWait;
    }

    // One step-function driver per option, with the constants of its row.
    void stepRows()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, function);
        QFETCH(ResultKind, kind);
        QFETCH(int, interval);
        QFETCH(int, lastStep);
        QFETCH(int, tickLimit);
        QFETCH(int, failureCode);
        QFETCH(int, passCode);
        QFETCH(int, watchdogMs);
        QFETCH(int, watchdogCode);
        QFETCH(QVariant, second);
        QFETCH(int, stepOffset);
        QFETCH(OtherValue, otherValue);

        // The input service is switched on so the input core rows start instead of ending with 2.
        Fixture fixture(options, true);
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        // Each row's option yields exactly one driver.
        QCOMPARE(dispatch->stepDrivers().size(), 1);
        StepDriver *driver = dispatch->stepDrivers().constFirst();
        const StepScenario &row = driver->scenario();
        QCOMPARE(QString::fromLatin1(row.stepFunction), function);
        QCOMPARE(row.kind, kind);
        QCOMPARE(row.intervalMs, interval);
        // The driver's timer uses the row's interval and is already running when start returns.
        QCOMPARE(driver->timer()->interval(), interval);
        QVERIFY(driver->timer()->isActive());
        QCOMPARE(row.lastStep, lastStep);
        QCOMPARE(row.tickLimit, tickLimit);
        QCOMPARE(row.failureCode, failureCode);
        QCOMPARE(row.passCodeOnWarnings, passCode);
        QCOMPARE(row.watchdogMs, watchdogMs);
        QCOMPARE(row.watchdogCode, watchdogCode);
        QCOMPARE(row.secondArgument.value_or(QVariant()), second);
        QCOMPARE(row.stepOffset, stepOffset);
        QCOMPARE(row.otherValue, otherValue);
    }

    // The report scenario's destination is the export file in the state root.
    void reportsDestination()
    {
        // The report export path comes from the state root that the fixture's environment points
        // at.
        Fixture fixture({"--reports-smoke-test"});
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        QCOMPARE(dispatch->stepDrivers().constFirst()->scenario().secondArgument.value_or(QVariant()),
                 QVariant(QUrl::fromLocalFile(fixture.roots.filePath(QStringLiteral("state/report-ui-export.zip")))));
    }

    // Every scenario option gets a driver or ends the run; none is silently ignored. All at once,
    // they start in their fixed order.
    void everyScenarioOptionIsDispatched()
    {
        QStringList all;
        // Every option the start-up code lists as a self-test run option is tried alone. The glyph
        // preview starts nothing (see nothingToStart), and --screenshot is not tried here.
        for (const QString &option : orvanel::startup::selfTestRunOptions()) {
            if (option == QLatin1String("--input-glyph-preview") || option == QLatin1String("--screenshot"))
                continue;
            // The companion options and the configured Viper core give every scenario what it
            // needs to start: an input core path, a library folder, an input service and a core to
            // discover.
            Fixture fixture({option, "--input-core", "/c", "--screenshot-library-directory", "/shots"}, true);
            fixture.viper.configure(QStringLiteral("/cores/orvanel_viper_core"), QStringLiteral("/p"),
                                    QStringLiteral("/p"), QStringLiteral("/s"), true, QStringLiteral("konami-viper"));
            std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
            // Without its test core or game the overlay-stop scenario has nothing to stop.
            if (option == QLatin1String("--overlay-stop-smoke-test")) {
                // This scenario ends with 1 before the event loop, so start returns that code and
                // no scenario is started.
                QCOMPARE(dispatch->start(), std::optional<int>(1));
                continue;
            }
            // The scripted window's engine has no progress control to build the panel from.
            if (option == QLatin1String("--network-progress-ui-check")) {
                // The expected QML and critical messages come before code 8.
                QTest::ignoreMessage(QtWarningMsg, "QQmlComponent: Component is not ready");
                QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Network progress fixture: .*OperationProgress is not a type"));
                QCOMPARE(dispatch->start(), std::optional<int>(8));
                continue;
            }
            QCOMPARE(dispatch->start(), std::nullopt);
            // Each option, given alone, starts exactly itself and nothing else.
            QVERIFY2(dispatch->startedScenarios() == QStringList{option}, qPrintable(option));
            all << option;
        }
        // 64 options start on their own. Together they report 57 names below, because the eight
        // game-core members collapse into one.
        QCOMPARE(all.size(), 64);

        Fixture fixture(all + QStringList{"--input-core", "/c", "--screenshot-library-directory", "/shots"}, true);
        fixture.viper.configure(QStringLiteral("/cores/orvanel_viper_core"), QStringLiteral("/p"), QStringLiteral("/p"),
                                QStringLiteral("/s"), true, QStringLiteral("konami-viper"));
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        // All 64 options at once still start without a code.
        QCOMPARE(dispatch->start(), std::nullopt);
        // One timer serves the game-core group: its first member in order stands for all eight.
        QCOMPARE(dispatch->startedScenarios(), (QStringList{
            "--first-use-check", "--daily-notice-smoke-test", "--update-settings-smoke-test",
            "--crosshair-profile-edit-check", "--library-reflow-check", "--crosshair-none-check",
            "--statistics-ui-check", "--regional-bindings-ui-check",
            "--install-dialog-check", "--game-directory-ui-check", "--fresh-library-check", "--test-build-smoke-test",
            "--screenshot-library-check", "--input-summary-check", "--position-input-check",
            "--controller-profiles-smoke-test", "--keypad-smoke-test", "--notice-smoke-test",
            "--core-catalog-smoke-test", "--reports-smoke-test", "--diagnostics-smoke-test",
            "--auto-viper-smoke-test", "--viper-launch-smoke-test", "--settings-poll-smoke-test",
            "--viper-link-ui-smoke-test", "--viper-ui-smoke-test", "--sd3-fps-smoke-test", "--backdrop-view-check",
            "--grid-view-smoke-test", "--sd3-card-performance-smoke-test", "--file-picker-ui-smoke",
            "--library-selection-check", "--navigation-state-smoke-test", "--smoke-test", "--input-overlay-smoke-test",
            "--overlay-dialog-check", "--overlay-surface-smoke-test",
            "--session-settings-smoke-test", "--card-copy-export-check", "--crosshair-ui-smoke-test",
            "--pm2-card-check", "--window-placement-check", "--display-mode-check", "--update-presentation-check",
            "--gpu-selection-check", "--aot-backend-ui-check", "--emulation-mode-check", "--pm-input-check",
            "--aim-tuning-check", "--pointer-conflict-check", "--player-clear-check", "--input-display-controls-check",
            "--aim-fullscreen-check", "--aim-input-smoke-test", "--input-smoke-test", "--input-core-smoke-test",
            "--input-live-smoke-test"}));
    }

    // Without a prepared folder the screenshot library would empty the user's capture folder: it
    // ends before its first step and changes no setting.
    void screenshotLibraryNeedsAFolder()
    {
        // --screenshot-library-directory is left out, so the check has no prepared folder.
        Fixture fixture({"--screenshot-library-check", "--screenshot-library-dark"}, true);
        const QString folder = fixture.settings->captureDirectory();
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        MessageLog log;
        // The run ends with 8 inside start, before any driver exists.
        QCOMPARE(dispatch->start(), std::optional<int>(8));
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{"Screenshot library workflow failed 0"});
        QVERIFY(dispatch->stepDrivers().isEmpty());
        // The capture folder setting is read before and after, and must be unchanged.
        QCOMPARE(fixture.settings->captureDirectory(), folder);
    }

    // "--template-actions-check" alone starts nothing; an ordinary run neither.
    void nothingToStart_data()
    {
        // Each row must start no driver and, even after waiting, must end nothing.
        QTest::addColumn<QStringList>("options");
        QTest::newRow("template actions alone") << QStringList{"--template-actions-check"};
        QTest::newRow("an ordinary run") << QStringList();
        QTest::newRow("the glyph preview") << QStringList{"--input-glyph-preview"};
    }

    void nothingToStart()
    {
        QFETCH(QStringList, options);
        Fixture fixture(options);
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        QVERIFY(dispatch->stepDrivers().isEmpty());
        QTest::qWait(300);
        QCOMPARE(fixture.codes, QList<int>());
    }

    // The real input core scenarios end the run at once, without a word, without an input service.
    void inputCoreScenariosNeedAService_data()
    {
        // The fixture's input service is off by default, so both options end with 2 and log
        // nothing.
        QTest::addColumn<QString>("option");
        QTest::newRow("input core") << "--input-core-smoke-test";
        QTest::newRow("input live") << "--input-live-smoke-test";
    }

    void inputCoreScenariosNeedAService()
    {
        QFETCH(QString, option);
        Fixture fixture({option});
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        MessageLog log;
        QCOMPARE(dispatch->start(), std::optional<int>(2));
        QCOMPARE(log.lines(), QStringList());
    }

    // The Windows codes are the keyboard scan codes. On X11 the same number is offset by 8: for H,
    // 35 + 8 = 43; for D, 32 + 8 = 40. Any Wayland platform name gets the X11 codes. Other
    // platforms, and names that differ in case, get 0.
    void physicalKeyScanCodes_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("scanCode");
        QTest::newRow("Windows, H") << "windows" << int(Qt::Key_H) << 35;
        QTest::newRow("Windows, D") << "windows" << int(Qt::Key_D) << 32;
        QTest::newRow("X11, H: the evdev code and 8") << "xcb" << int(Qt::Key_H) << 43;
        QTest::newRow("X11, D") << "xcb" << int(Qt::Key_D) << 40;
        QTest::newRow("any Wayland platform") << "wayland-egl" << int(Qt::Key_D) << 40;
        QTest::newRow("another platform: none") << "offscreen" << int(Qt::Key_H) << 0;
        QTest::newRow("names are compared exactly") << "Windows" << int(Qt::Key_H) << 0;
    }

    // The physical keys of the real input core run carry the scan codes of the platform's keyboard.
    void physicalKeyScanCodes()
    {
        QFETCH(QString, platform);
        QFETCH(int, key);
        QFETCH(int, scanCode);
        QCOMPARE(physicalScanCode(key, platform), quint32(scanCode));
    }

    void inputLiveCaptureHeight()
    {
        // Asking for a live screenshot makes the window 1200 pixels high during start.
        Fixture fixture({"--input-live-smoke-test", "--input-live-screenshot", "live.png"}, true);
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        QCOMPARE(fixture.scripted.window()->height(), 1200);
    }

    // Without a Viper core the automatic Viper test ends with 5; with one it waits for the
    // catalogue.
    void autoViper()
    {
        {
            // This inner block destroys the first fixture before the second one sets the
            // environment again.
            Fixture fixture({"--auto-viper-smoke-test"});
            std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
            MessageLog log;
            QCOMPARE(dispatch->start(), std::optional<int>(5));
            QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{"Adjacent Viper core was not discovered"});
        }
        Fixture fixture({"--auto-viper-smoke-test"});
        fixture.viper.configure(QStringLiteral("/cores/orvanel_viper_core"), QStringLiteral("/p"), QStringLiteral("/p"),
                                QStringLiteral("/s"), true, QStringLiteral("konami-viper"));
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        // Sending the catalogue signal by hand stands in for the core's answer, after which the
        // scenario ends with 0.
        emit fixture.viper.catalogReceived(QVariantList(35, QVariantMap{{"id", "konami-viper.x"}}));
        QTRY_COMPARE(fixture.codes, QList<int>{0});
    }

    void viperReports_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("captureStep");
        QTest::addColumn<int>("captureDelay");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("failure");
        // This window has no Viper step function, so each failure line carries 0 and empty strings
        // where the client's error and the edited game would be.
        QTest::newRow("launch") << "--viper-launch-smoke-test" << 2 << 0
                                << "Viper grouped selection, background switching, no countdown, launch options, "
                                   "persistence and pre-launch settings passed"
                                << "Viper inline launch selection failed at 0 \"\"";
        QTest::newRow("routing: the edited game follows the error") << "--viper-ui-smoke-test" << 7 << 500
                                                                    << "Viper and IGS settings/input routing passed"
                                                                    << "Viper UI failed at 0 \"\" \"\"";
    }

    // The Viper rows' image after their step, their pass line, and the failure line with the
    // client's error (and the edited game); this window has no such step function.
    void viperReports()
    {
        QFETCH(QString, option);
        QFETCH(int, captureStep);
        QFETCH(int, captureDelay);
        QFETCH(QString, pass);
        QFETCH(QString, failure);
        // Both rows read their image path from --viper-ui-screenshot, so the capture is named by
        // that option's value.
        Fixture fixture({option, "--viper-ui-screenshot", "viper.png"});
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        const StepScenario &row = dispatch->stepDrivers().constFirst()->scenario();
        QCOMPARE(row.captures.size(), 1);
        QCOMPARE(row.captures.first().afterSteps, QList<int>{captureStep});
        QCOMPARE(row.captures.first().option, QStringLiteral("--viper-ui-screenshot"));
        QCOMPARE(row.captures.first().naming, StepCapture::Naming::Path);
        QCOMPARE(row.captures.first().delayMs, captureDelay);
        QCOMPARE(row.passMessage, pass);
        // The log is opened after start but before the first tick, so it catches the failure line.
        MessageLog log;
        // A failed call ends the run with the row's failure code, 5 for both Viper rows.
        QTRY_COMPARE(fixture.codes, QList<int>{5});
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{failure});
    }

    // A step function that is missing ends its scenario as a failed call.
    void missingStepFunctionFails()
    {
        // The keypad row's failure code is 8 (see stepRows), so a missing keypadSmokeStep ends the
        // run with 8.
        Fixture fixture({"--keypad-smoke-test"});
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        MessageLog log;
        QCOMPARE(dispatch->start(), std::nullopt);
        QTRY_COMPARE(fixture.codes, QList<int>{8});
        QCOMPARE(log.lines(QStringLiteral("critical")),
                 QStringList{"Keypad UI failed 0 \"\""});
    }

    // The PM2 card run's own texts and image, and its export after the last step: without a
    // destination nothing is exported; a refused export ends the run with 1 and no line of its own.
    void pm2CardExport_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("no destination") << QStringList{"--pm2-card-check"} << QList<int>{};
        // --pm-card-export given last has no value, so it behaves like no destination.
        QTest::newRow("destination without a value, last") << QStringList{"--pm2-card-check", "--pm-card-export"} << QList<int>{};
        QTest::newRow("export refused") << QStringList{"--pm2-card-check", "--pm-card-export", "card.bin"} << QList<int>{1};
    }

    void pm2CardExport()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<int>, codes);
        // The capture option is put first so every row carries the same image path.
        Fixture fixture(QStringList{"--pm-card-capture", "pm2.png"} + options);
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        const StepScenario &row = dispatch->stepDrivers().constFirst()->scenario();
        // The timer is stopped so the hooks below run only when called by hand, with no tick in
        // between.
        dispatch->stepDrivers().constFirst()->timer()->stop();
        QCOMPARE(row.timeoutMessage, QStringLiteral("PM2 card UI timeout"));
        QCOMPARE(row.failureMessage, QStringLiteral("PM2 card UI failed"));
        QCOMPARE(row.passMessage, QStringLiteral("PM2 card create/name/progress/save/reopen/discard/clone/export UI PASS"));
        QCOMPARE(row.captures.size(), 1);
        QCOMPARE(row.captures.constFirst().afterSteps, QList<int>{7});
        // For a capture after step 7, the path is the value of --pm-card-capture.
        QCOMPARE(StepDriver::capturePath(row.captures.constFirst(), fixture.objects.arguments, 7), QStringLiteral("pm2.png"));
        MessageLog log;
        // Step 8 is before the last step (9 in stepRows), so nothing is exported and no code
        // comes.
        QVERIFY(row.afterAdvance(8));
        QCOMPARE(fixture.codes, QList<int>{});
        // At step 9 the export runs when it has a destination. A refused export gives code 1 and,
        // as the next check shows, no critical line.
        QVERIFY(row.afterAdvance(9));
        QCOMPARE(fixture.codes, codes);
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{});
    }

    // Two scenarios run side by side; the first to finish ends the run and stops the other.
    void firstScenarioToEndWins()
    {
        // The size option has no --screenshot to go with it, so it is not read and does not stop
        // the run. Both scenarios start, and every step function answers true.
        Fixture fixture({"--notice-smoke-test", "--navigation-state-smoke-test", "--screenshot-size", "1x1"});
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        QCOMPARE(dispatch->stepDrivers().size(), 2);
        QTRY_COMPARE(fixture.codes, QList<int>{0});
        // Both timers stop, not only the one whose scenario finished.
        for (StepDriver *driver : dispatch->stepDrivers())
            QVERIFY(!driver->timer()->isActive());
        const QStringList calls = fixture.calls();
        // Waiting well past both intervals adds no new calls and no second code.
        QTest::qWait(400);
        QCOMPARE(fixture.calls(), calls);
        QCOMPARE(fixture.codes, QList<int>{0});
    }

    // The navigation-state scenario's IGS catalogue arrives once its first step has passed.
    void navigationStateCatalogue()
    {
        Fixture fixture({"--navigation-state-smoke-test"});
        // A false answer fails the first navigation step, giving the row's failure code 5.
        fixture.scripted.window()->setProperty("answer", false);
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        MessageLog log;
        QTRY_COMPARE(fixture.codes, QList<int>{5});
        // Still the sample core's own list.
        QVERIFY(fixture.cores->findCoreForSystem(QStringLiteral("igspc"))->mock);

        Fixture passing({"--navigation-state-smoke-test"});
        std::unique_ptr<SelfTestDispatch> second = passing.dispatch();
        QCOMPARE(second->start(), std::nullopt);
        // Two recorded calls mean the first step has passed, which is when the catalogue arrives.
        QTRY_VERIFY(passing.calls().size() >= 2);
        const CoreDescriptor *igs = passing.cores->findCoreForSystem(QStringLiteral("igspc"));
        QVERIFY(!igs->mock);
        QStringList ids;
        for (const GameDescriptor &game : igs->games)
            ids << game.id;
        // The sample list is replaced by exactly these three games, in this order.
        QCOMPARE(ids, (QStringList{"igspc.sd1-m112cn", "igspc.rf5-m102cn", "igspc.pm2008-m203cn"}));
    }

    // Fixtures applied before their drivers.
    void fixtures()
    {
        // Each scenario's fixture is in place as soon as start returns, before its first tick. The
        // grid adds games up to number 17 and no further.
        Fixture grid({"--grid-view-smoke-test"});
        std::unique_ptr<SelfTestDispatch> dispatch = grid.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        QVERIFY(grid.cores->findGame(QStringLiteral("konami-viper.grid-fixture-17")));
        QVERIFY(!grid.cores->findGame(QStringLiteral("konami-viper.grid-fixture-18")));

        Fixture reflow({"--library-reflow-check"});
        dispatch = reflow.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        // The reflow fixture reaches at least game 35.
        QVERIFY(reflow.cores->findGame(QStringLiteral("konami-viper.reflow-35")));

        Fixture profiles({"--controller-profiles-smoke-test"});
        dispatch = profiles.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        // The controller profiles fixture sets the window to 1000 by 1100.
        QCOMPARE(profiles.scripted.window()->size(), QSize(1000, 1100));
    }

    // An invalid capture size ends the run before the event loop.
    void invalidScreenshotSize()
    {
        // The size has three parts and is refused, so start returns 2 before the notice scenario
        // begins.
        Fixture fixture({"--screenshot", "s.png", "--screenshot-size", "1280x720x1", "--notice-smoke-test"});
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QTest::ignoreMessage(QtCriticalMsg, "Invalid screenshot size");
        QCOMPARE(dispatch->start(), std::optional<int>(2));
    }

    // "--preview-running" starts its two sample games through the session manager, each on the
    // client of its family; that neither core can run does not matter.
    void previewRunning_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("started");
        QTest::newRow("asked for") << QStringList{"--preview-running"} << true;
        QTest::newRow("not asked for") << QStringList() << false;
    }

    void previewRunning()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, started);
        Fixture fixture(options);
        // Built on the stack and placed in objects before the dispatch is created, with both
        // clients registered so each family has its own client.
        SessionManager sessions(fixture.cores.get(), nullptr);
        sessions.registerCore(&fixture.igs);
        sessions.registerCore(&fixture.viper);
        fixture.objects.sessionManager = &sessions;
        const auto game = [](const char *id) {
            return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("title"), QString::fromLatin1(id)}};
        };
        // Each family gets one game. The scenario must start exactly these games when
        // --preview-running is given.
        fixture.cores->useNativeSystem(QStringLiteral("igspc"), {game("igspc.rf5-m102cn")});
        fixture.cores->useNativeSystem(QStringLiteral("konami-viper"), {game("konami-viper.p9112-japan")});
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        // The game in each client's current launch record shows what was started. It is empty when
        // nothing was asked for.
        const QString igsGame = fixture.igs.launchDiagnostics()->currentRecord().value(QStringLiteral("game")).toString();
        const QString viperGame = fixture.viper.launchDiagnostics()->currentRecord().value(QStringLiteral("game")).toString();
        QCOMPARE(igsGame, started ? QStringLiteral("igspc.rf5-m102cn") : QString());
        QCOMPARE(viperGame, started ? QStringLiteral("konami-viper.p9112-japan") : QString());
    }

    // Once the dispatch is gone (the event loop has returned), no tick, single shot or watchdog
    // of it runs.
    void nothingOutlivesTheDispatch()
    {
        // The screenshot library scenario is given its folder so that it starts, with its
        // watchdog, instead of ending inside start.
        Fixture fixture({"--notice-smoke-test", "--daily-notice-smoke-test", "--screenshot-library-check",
                         "--screenshot-library-directory", "/shots"});
        std::unique_ptr<SelfTestDispatch> dispatch = fixture.dispatch();
        QCOMPARE(dispatch->start(), std::nullopt);
        // Destroying the dispatch right after start stands in for the event loop returning. The
        // 400 ms wait then outlasts the notice's 200 ms interval.
        dispatch.reset();
        QTest::qWait(400);
        QCOMPARE(fixture.codes, QList<int>());
        QCOMPARE(fixture.calls(), QStringList());
    }
};

// Runs every private slot in order under a Qt test application.
QTEST_MAIN(tst_SelfTestDispatch)
#include "tst_selftestdispatch.moc"
