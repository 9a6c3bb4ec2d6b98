/*
 * Implements the single exit of a run: the first call to exit() keeps its code, stops every
 * tracked timer still alive and calls the exit function once.
 */
#include "selftestexit.h"

#include <QCoreApplication>

namespace orvanel::selftest {

SelfTestExit::SelfTestExit(ExitFunction exitFunction)
    : m_exitFunction(std::move(exitFunction))
{
    if (!m_exitFunction)
        m_exitFunction = [](int code) { QCoreApplication::exit(code); };
}

void SelfTestExit::track(QTimer *timer)
{
    if (finished())
        timer->stop();
    m_timers.append(timer);
}

void SelfTestExit::exit(int code)
{
    if (finished())
        return;
    m_code = code;
    for (const QPointer<QTimer> &timer : std::as_const(m_timers)) {
        if (timer)
            timer->stop();
    }
    m_exitFunction(code);
}

} // namespace orvanel::selftest
