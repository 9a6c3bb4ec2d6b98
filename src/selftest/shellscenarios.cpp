/*
 * Builds the StepScenario values that step drivers run against step functions of the main window.
 * The smoke run also sends pointer and keyboard input: smokePointerActions maps a step to actions,
 * sendPointerActions delivers them, and its callbacks read the QML session manager to hold steps
 * 18 and 25. Callbacks reach the window through a QPointer, so a destroyed window reads as null.
 */
#include "shellscenarios.h"

#include "interfaceactions.h"
#include "interfaceautomation.h"
#include "selftestexit.h"

#include "commandline.h"

#include <QDebug>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvanel::selftest {
namespace {

using Action = PointerAction;

// A release outside may name no item, and a Tab never names one.
Action hover(const QString &name) { return {Action::Hover, name}; }
Action press(const QString &name) { return {Action::Press, name}; }
Action releaseOn(const QString &name) { return {Action::ReleaseOn, name}; }
Action releaseOutside(const QString &name = QString()) { return {Action::ReleaseOutside, name}; }
Action tab() { return {Action::Tab, QString()}; }

// Item names passed to the interface automation helpers.
const QString kMinimize = QStringLiteral("minimizeWindowButton");
const QString kMaximize = QStringLiteral("maximizeWindowButton");
const QString kClose = QStringLiteral("closeWindowButton");
const QString kQuit = QStringLiteral("quitApplicationButton");

// For example, index 2 gives systemPicker:option:2.
QString systemOption(int index)
{
    return QStringLiteral("systemPicker:option:%1").arg(index);
}

QString languageOption(int index)
{
    return QStringLiteral("settingInput:general.language:option:%1").arg(index);
}

// Step k of one 24-step settings round: the back button is hovered, pressed and released outside.
// Each of three controls is then pressed, released on and released outside. Any other k has no
// action.
QList<Action> settingsRound(int k)
{
    static const QString back = QStringLiteral("backButton");
    static const QString minimizeOnEntry = QStringLiteral("settingInput:interface.minimizeOnGameEntry");
    static const QString volume = QStringLiteral("settingInput:audio.volume");
    static const QString speed = QStringLiteral("settingInput:emulation.speedLimit:increase");
    switch (k) {
    case 1: return {hover(back)};
    case 2: return {press(back)};
    case 6: return {releaseOutside()};
    case 10: return {press(minimizeOnEntry)};
    case 11: return {releaseOn(minimizeOnEntry)};
    case 12: return {releaseOutside()};
    case 13: return {press(volume)};
    case 14: return {releaseOn(volume)};
    case 15: return {releaseOutside()};
    case 16: return {press(speed)};
    case 17: return {releaseOn(speed)};
    case 18: return {releaseOutside()};
    default: return {};
    }
}

// Step k of one 10-step round: option 2 of the system picker is hovered, pressed and released on,
// then released outside.
QList<Action> systemsRound(int k)
{
    switch (k) {
    case 5: return {hover(systemOption(2))};
    case 6: return {press(systemOption(2))};
    case 7: return {releaseOn(systemOption(2))};
    case 8: return {releaseOutside()};
    default: return {};
    }
}

// The two games the smoke run starts at steps 12 and 13 and stops from step 18 on.
const QString kSmokeGames[] = {QStringLiteral("igspc.rf5-m102cn"), QStringLiteral("konami-viper.p9112-japan")};

// Reads sessionManager from the root context of the window's QML engine. It is null when the
// window is gone, has no engine or the property holds no object.
QObject *smokeSessions(const QPointer<QObject> &target)
{
    QQmlEngine *engine = target ? qmlEngine(target) : nullptr;
    return engine ? engine->rootContext()->contextProperty(QStringLiteral("sessionManager")).value<QObject *>() : nullptr;
}

// A failed gameState call leaves the map empty and yields an empty string, which matches neither
// Starting nor Running.
QString smokeGameState(QObject *sessions, const QString &game)
{
    QVariantMap state;
    QMetaObject::invokeMethod(sessions, "gameState", Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, state),
                              Q_ARG(QString, game));
    return state.value(QStringLiteral("state")).toString();
}

} // namespace

// Fixed steps are matched first. Steps 144 to 191 repeat the settings round twice, and steps 192
// to 211 repeat the systems round twice. For example, step 157 gives (157 - 143 - 1) % 24 + 1 =
// 14, a release on the volume control.
QList<PointerAction> smokePointerActions(int step)
{
    switch (step) {
    case 46: case 84: return {hover(kMinimize)};
    case 47: case 85: return {press(kMinimize)};
    // These releases end the press of an earlier step away from the pressed button.
    case 51: case 83: case 90: return {releaseOutside()};
    // Keyboard navigation on for the focus frame that steps 58 to 60 check.
    case 57: return {releaseOutside(), tab()};
    case 52: return {hover(kMaximize)};
    case 53: case 87: return {press(kMaximize)};
    case 62: case 69: return {hover(systemOption(0))};
    case 63: case 70: return {hover(systemOption(1))};
    case 64: case 71: return {hover(systemOption(2))};
    case 66: return {press(systemOption(2))};
    case 67: return {releaseOn(systemOption(2))};
    case 74: return {hover(languageOption(0))};
    case 75: return {hover(languageOption(1))};
    case 76: return {hover(languageOption(2))};
    case 78: return {press(languageOption(2))};
    case 79: return {releaseOn(languageOption(2))};
    case 81: return {hover(kClose)};
    case 82: case 89: return {press(kClose)};
    // Ends step 85's press on minimize away from it before hovering. Step 88 does the same for
    // step 87's press on maximize.
    case 86: return {releaseOutside(), hover(kMaximize)};
    case 88: return {releaseOutside(), hover(kClose)};
    case 93: return {press(QStringLiteral("gameItem:igspc.rf4-e201cn"))};
    case 94: return {releaseOn(QStringLiteral("gameItem:igspc.rf4-e201cn"))};
    // The quit button is pressed twice, and each press ends outside it, at steps 126 and 137.
    case 121: case 132: return {hover(kQuit)};
    case 122: case 133: return {press(kQuit)};
    case 126: case 137: return {releaseOutside(kQuit)};
    default: break;
    }
    if (step > 143 && step <= 143 + 48)
        return settingsRound((step - 143 - 1) % 24 + 1);
    if (step > 191 && step <= 191 + 20)
        return systemsRound((step - 191 - 1) % 10 + 1);
    return {};
}

// Sends the actions in order and stops at the first hover, press or release on an item that fails,
// skipping the rest. A release outside or a Tab always counts as sent.
bool sendPointerActions(QObject *window, const QList<PointerAction> &actions)
{
    for (const PointerAction &action : actions) {
        bool sent = true;
        switch (action.kind) {
        case PointerAction::Hover:
            sent = scrollAndClickItem(window, action.name, int(PointerMode::Hover));
            break;
        case PointerAction::Press:
            sent = scrollAndClickItem(window, action.name, int(PointerMode::Press));
            break;
        case PointerAction::ReleaseOn:
            sent = scrollAndClickItem(window, action.name, int(PointerMode::Release));
            break;
        case PointerAction::ReleaseOutside:
            releaseOutsideItem(window, action.name);
            break;
        case PointerAction::Tab:
            actions::keyTap(window, Qt::Key_Tab);
            break;
        }
        if (!sent)
            return false;
    }
    return true;
}

StepScenario smokeScenario(QObject *window, SelfTestExit &exit)
{
    // smokeStep is called every 180 ms up to step 210, and failureCode and passCodeOnWarnings are
    // both 1.
    StepScenario scenario;
    scenario.option = QStringLiteral("--smoke-test");
    scenario.stepFunction = "smokeStep";
    scenario.kind = ResultKind::Boolean;
    scenario.intervalMs = 180;
    scenario.lastStep = 210;
    scenario.failureCode = 1;
    scenario.passCodeOnWarnings = 1;
    scenario.passMessage = QString(); // the flag style: no line of its own
    scenario.failureMessage = QStringLiteral("UI smoke step failed:");
    scenario.failureAsWarning = true;
    QPointer<QObject> target(window);
    // A page pushed by the step may still be fading in when the tick ends, and the page stack drops
    // every press until its transition is over: the pointer waits for it, as a person's would.
    scenario.actionsReady = [target](int step) {
        // Steps without pointer actions never wait for the page stack.
        return smokePointerActions(step).isEmpty() || !actions::pageStackBusy(target);
    };
    // Step 18 stops the games that steps 12 and 13 started, and step 25 finds them stopped: a core
    // starts and ends when the machine gets to it, which on a busy machine takes seconds. Step 18
    // waits until both games have left "Starting", then both must be running (a start that never
    // ends or that failed fails the step); step 25 waits until no game is active.
    scenario.callReady = [target](int step) {
        // Only steps 18 and 25 wait, and without a reachable session manager they go ahead. Step
        // 18 keeps waiting while activeCount is not 2 or either game is still Starting.
        QObject *sessions = step == 18 || step == 25 ? smokeSessions(target) : nullptr;
        if (!sessions)
            return true;
        if (step == 25)
            return sessions->property("activeCount").toInt() == 0;
        if (sessions->property("activeCount").toInt() != 2)
            return false;
        for (const QString &game : kSmokeGames) {
            if (smokeGameState(sessions, game) == u"Starting")
                return false;
        }
        return true;
    };
    scenario.beforeCall = [target](int step) {
        // Each game must be Running. Any other state, including the empty one from a failed call,
        // is logged with the game before this returns false.
        QObject *sessions = step == 18 ? smokeSessions(target) : nullptr;
        if (!sessions)
            return true;
        for (const QString &game : kSmokeGames) {
            if (const QString state = smokeGameState(sessions, game); state != u"Running") {
                qWarning().noquote() << "Smoke game not running before its stop:" << game << state;
                return false;
            }
        }
        return true;
    };
    scenario.callHeldTicks = 100;
    scenario.afterAdvance = [target, &exit](int step) {
        // A pointer action that could not be sent ends the run with code 1 before the title button
        // check.
        if (!sendPointerActions(target, smokePointerActions(step))) {
            exit.exit(1);
            return true;
        }
        // Right after the events, so that it sees the first state of a hover or press transition.
        QVariant result;
        const bool called = target && QMetaObject::invokeMethod(target, "smokeTitleButtons", Qt::DirectConnection,
                                                                Q_RETURN_ARG(QVariant, result));
        // Once the run has ended, no warning follows, and SelfTestExit would ignore a second code
        // in any case.
        if (exit.finished())
            return true;
        // A missing window, a failed call or a false result each fail the check.
        if (!called || !result.toBool()) {
            qWarning().noquote() << "Title button immediate fill check failed:" << step;
            exit.exit(1);
        }
        return true;
    };
    return scenario;
}

// One step, captured at step 1 under the --notice-screenshot path. The failure code is 8, and the
// pass code with warnings is 9.
StepScenario noticeScenario()
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--notice-smoke-test");
    scenario.stepFunction = "noticeSmokeStep";
    scenario.kind = ResultKind::Boolean;
    scenario.intervalMs = 200;
    scenario.lastStep = 1;
    scenario.failureCode = 8;
    scenario.passCodeOnWarnings = 9;
    scenario.captures = {{{1}, QStringLiteral("--notice-screenshot"), StepCapture::Naming::Path}};
    return scenario;
}

// Three steps, with step 1 captured under the --core-catalog-screenshot path.
StepScenario coreCatalogScenario()
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--core-catalog-smoke-test");
    scenario.stepFunction = "coreCatalogSmokeStep";
    scenario.kind = ResultKind::Boolean;
    scenario.intervalMs = 200;
    scenario.lastStep = 3;
    scenario.failureCode = 8;
    scenario.passCodeOnWarnings = 9;
    scenario.captures = {{{1}, QStringLiteral("--core-catalog-screenshot"), StepCapture::Naming::Path}};
    scenario.failureMessage = QStringLiteral("Core catalog UI failed");
    return scenario;
}

namespace {

// Shared shape of the settings checks: tri-state results, where any other value counts as failure,
// 200 ms ticks and code 1 for both failure and warnings.
StepScenario settingsCheck(const char *option, const char *function, int tickLimit, int lastStep, const char *pass,
                           const char *failure, const char *timeout)
{
    StepScenario scenario;
    scenario.option = QString::fromLatin1(option);
    scenario.stepFunction = function;
    scenario.kind = ResultKind::TriState;
    scenario.otherValue = OtherValue::Failure;
    scenario.intervalMs = 200;
    scenario.tickLimit = tickLimit;
    scenario.lastStep = lastStep;
    scenario.failureCode = 1;
    scenario.passCodeOnWarnings = 1;
    scenario.passMessage = QString::fromLatin1(pass);
    scenario.failureMessage = QString::fromLatin1(failure);
    scenario.timeoutMessage = QString::fromLatin1(timeout);
    return scenario;
}

} // namespace

// The limit of 250 ticks at 200 ms is 50 seconds. The display and emulation checks get 300 ticks,
// which is 60 seconds.
StepScenario windowPlacementScenario()
{
    return settingsCheck("--window-placement-check", "windowPlacementCheckStep", 250, 6,
                         "Window placement UI: common default, game override, unavailable monitor, inheritance and "
                         "reopen PASS",
                         "Window placement UI failure", "Window placement UI timeout");
}

StepScenario displayModeScenario()
{
    return settingsCheck("--display-mode-check", "displayModeCheckStep", 300, 6,
                         "Display mode selector, save and reopen UI PASS", "Display mode UI failed",
                         "Display mode UI timeout");
}

StepScenario emulationModeScenario()
{
    return settingsCheck("--emulation-mode-check", "emulationModeCheckStep", 300, 8,
                         "CPU controls removed; core emulation mode persistence and restart UI PASS",
                         "Emulation mode UI failed", "Emulation mode UI timeout");
}

StepScenario screenshotLibraryScenario(const QStringList &arguments, QObject *window, QObject *context)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--screenshot-library-check");
    scenario.stepFunction = "screenshotLibrarySmokeStep";
    // The first step waits for the folder's scan and the first thumbnail; the watchdog bounds it.
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = 200;
    scenario.lastStep = 12;
    scenario.failureCode = 8;
    scenario.passCodeOnWarnings = 9;
    // The watchdog ends a stuck run after 20 seconds with the same code 8 as a failure.
    scenario.watchdogMs = 20000;
    scenario.watchdogCode = 8;
    scenario.passMessage = QStringLiteral(
        "Screenshot library PASS: navigation, search, core/date filters, sorting, viewer, deletion and tab state");
    scenario.failureMessage = QStringLiteral("Screenshot library workflow failed");
    const QString prefix = optionValue(arguments, u"--screenshot-library-capture");
    // When the capture option yields an empty value, no captures are taken.
    if (prefix.isEmpty())
        return scenario;
    QPointer<QObject> target(window);
    QPointer<QObject> owner(context);
    scenario.afterAdvance = [prefix, target, owner](int step) {
        // Steps 0, 7 and 9 are saved as prefix-step.png, so a prefix of shots/lib gives
        // shots/lib-7.png. The single shot belongs to the context object and never fires once that
        // object is destroyed.
        if ((step == 0 || step == 7 || step == 9) && owner) {
            const QString path = prefix + QLatin1Char('-') + QString::number(step) + QStringLiteral(".png");
            // Once the step's actions have been rendered.
            QTimer::singleShot(150, owner, [target, path] { captureWindow(target, path); });
        }
        return true;
    };
    return scenario;
}

} // namespace orvanel::selftest
