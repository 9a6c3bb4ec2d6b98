#pragma once

#include "framegate.h"
#include "stepscenario.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace orvanel::selftest {

class SelfTestExit;

// What every driver shares with the run: the arguments (for capture options), the main window
// and the QML warnings flag, read when a scenario passes.
struct DriverContext {
    QStringList arguments;
    QPointer<QObject> window;
    std::function<bool()> qmlWarningsSeen;
};

// Drives one scenario through its step function, one step per tick of its timer:
// 1. with a tick limit, a tick beyond it ends the run with the timeout line and the failure code;
// 2. the step function is called with the current step;
// 3. a failed call or a failing result ends the run with the failure line and code;
// 4. an advance takes the step's captures, then moves to the next step; after the last step the
//    run ends with the pass line and the pass code; a deferred capture stops the timer until its
//    image is saved;
// 5. a wait does nothing: the next tick calls the same step again;
// 6. actions after an advance that the window cannot take yet are held: the following ticks run
//    them once it can (or after the bound), and call the next step only on the tick after that;
// 7. the timer's ticks wait until the window has laid out what the previous tick changed (see
//    FrameGate); a tick held so is no tick at all and does not count against the tick limit.
class StepDriver : public QObject
{
    Q_OBJECT

public:
    StepDriver(StepScenario scenario, DriverContext context, SelfTestExit &exit, QObject *parent = nullptr);

    // Starts the timer and arms the watchdog.
    void start();
    // One tick; the timer calls it once the window has laid out the previous one.
    void tick();

    const StepScenario &scenario() const { return m_scenario; }
    int step() const { return m_step; }
    int ticks() const { return m_ticks; }
    QTimer *timer() { return &m_timer; }

    // The path of a capture after a step; empty when its option has no value.
    static QString capturePath(const StepCapture &capture, const QStringList &arguments, int step);

private:
    void fail(const QVariant &result, bool called);
    void advance(const QVariantMap &record);
    void finishAdvance();
    void logPass() const;
    void saveCapture(const QString &path) const;
    void deferCapture(const QString &path, int delayMs);

    StepScenario m_scenario;
    DriverContext m_context;
    SelfTestExit &m_exit;
    QTimer m_timer;
    QTimer m_watchdog;
    FrameGate m_frames;
    int m_step = 0;
    int m_ticks = 0;
    bool m_actionsHeld = false;
    int m_heldTicks = 0;
    int m_callHeldTicks = 0;
};

} // namespace orvanel::selftest
