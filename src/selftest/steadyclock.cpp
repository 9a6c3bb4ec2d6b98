/*
 * Gives QML a monotonic clock in milliseconds, counted from when each instance is made and
 * registered as a singleton type.
 */
#include "steadyclock.h"

#include <QQmlEngine>

namespace orvanel::selftest {

SteadyClock::SteadyClock(QObject *parent)
    : QObject(parent)
{
    m_started.start();
}

double SteadyClock::now() const
{
    // Nanoseconds to fractional milliseconds: 2,500,000 ns reads 2.5.
    return double(m_started.nsecsElapsed()) / 1e6;
}

void SteadyClock::registerQmlSingleton(const char *uri)
{
    qmlRegisterSingletonType<SteadyClock>(uri, 1, 0, "SteadyClock", [](QQmlEngine *, QJSEngine *) -> QObject * {
        return new SteadyClock; // owned by the engine
    });
}

} // namespace orvanel::selftest
