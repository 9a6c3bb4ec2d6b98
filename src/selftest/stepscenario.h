#pragma once

#include "stepresult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QDebug;

namespace orvanel::selftest {

// A window image a scenario saves after one of its steps, at the path its capture option names.
struct StepCapture {
    enum class Naming {
        Path,           // the option's value as it is
        PrefixStep,     // the value, the step and ".png"
        PrefixDashStep, // the value, "-", the step and ".png"
    };

    QList<int> afterSteps;
    QString option;
    Naming naming = Naming::Path;
    // Above 0: the image is taken this long after the step, with the timer stopped meanwhile (the
    // step has moved on; the next tick runs once the image is saved).
    int delayMs = 0;
};

// One scenario driven through a step function of the main window: the row of the scenario table
// with everything the driver needs. Texts left empty get the generic lines of the driver.
struct StepScenario {
    static constexpr int kHeldActionTicks = 10;

    QString option;          // the scenario option, which names it in the generic lines
    QByteArray stepFunction; // a function of the main window, called with the step
    // A second argument fixed for the run (a title, a flag, a destination); none when absent.
    std::optional<QVariant> secondArgument;
    int stepOffset = 0; // added to the step passed to the function

    int intervalMs = 200;
    Qt::TimerType timerType = Qt::CoarseTimer;
    ResultKind kind = ResultKind::Boolean;
    OtherValue otherValue = OtherValue::Wait;
    int lastStep = 0;
    int tickLimit = 0; // 0: no limit

    int failureCode = 1;
    // The pass code when QML warnings were seen (0 without them); 0 here: warnings do not count.
    int passCodeOnWarnings = 1;
    int watchdogMs = 0; // 0: no watchdog
    int watchdogCode = 0;

    QList<StepCapture> captures;
    QString passMessage;
    QString failureMessage; // followed by the step and the failureDetails
    bool failureShowsResult = false; // the step function's result follows the step, as plain data
    bool failureAsWarning = false;
    std::function<void(QDebug &)> failureDetails;
    QString timeoutMessage; // followed by the step
    bool timeoutShowsDetails = false; // the failureDetails follow the step there too

    // A row may act around the call: before it, and after an advance (once the captures of the
    // step are taken, before the step moves on). A false result fails the step.
    std::function<bool(int step)> beforeCall;
    std::function<bool(int step)> afterAdvance;
    // Whether the window can take what afterAdvance does for the step now (a page still in its
    // transition drops presses). While it cannot, the ticks wait with the step advanced but its
    // actions held, at most kHeldActionTicks of them; then the actions run all the same.
    std::function<bool(int step)> actionsReady;
    // Whether the step may be called now (a window resize the step depends on has arrived). While
    // it may not, the ticks wait, at most callHeldTicks of them; then the step is called all the
    // same and its own checks decide.
    std::function<bool(int step)> callReady;
    int callHeldTicks = kHeldActionTicks;
    // Runs on every tick whose step asked to wait (a line that says what it waits for).
    std::function<void(int step)> onWait;
    // Runs after the failure line, before the run ends (more lines, an image of the failure).
    std::function<void(int step)> afterFailure;
    // Logs a record result on advance; by default the option, the step and the record as JSON.
    std::function<void(int step, const QVariantMap &record)> recordLogger;
};

} // namespace orvanel::selftest
