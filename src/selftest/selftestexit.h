#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace orvanel::selftest {

// The one way a self-test run ends. Drivers, watchdogs and the screenshot mode all end the run
// through here:
// - the first code wins: QCoreApplication::exit keeps the code of its last call before the event
//   loop returns, so a watchdog that fires after a pass would otherwise turn the pass into a
//   failure;
// - every tracked timer stops with it, and every callback asks finished() first, so no tick or
//   watchdog runs between the exit and the loop's return.
// GUI thread only.
class SelfTestExit
{
public:
    using ExitFunction = std::function<void(int code)>;

    // Without a function the run ends through QCoreApplication::exit; tests record the code.
    explicit SelfTestExit(ExitFunction exitFunction = {});

    SelfTestExit(const SelfTestExit &) = delete;
    SelfTestExit &operator=(const SelfTestExit &) = delete;

    // A driver's timer or a watchdog that must stop once the run ends.
    void track(QTimer *timer);

    // Ends the run with the code unless an earlier call has already ended it.
    void exit(int code);

    bool finished() const { return m_code.has_value(); }
    std::optional<int> code() const { return m_code; }

private:
    ExitFunction m_exitFunction;
    std::optional<int> m_code;
    QList<QPointer<QTimer>> m_timers;
};

} // namespace orvanel::selftest
