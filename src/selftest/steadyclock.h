#pragma once

#include <QElapsedTimer>
#include <QObject>

namespace orvanel::selftest {

// The clock the self-test step functions measure their waits and watches on, published to QML as
// the singleton "SteadyClock" of "Orvanel.Models". It is monotonic, as are the timers that tick the
// steps and the core's polls they watch: a wall clock that time sync slews or sets would stretch
// or cut short a watch judged against them.
class SteadyClock : public QObject
{
    Q_OBJECT

public:
    explicit SteadyClock(QObject *parent = nullptr);

    // Milliseconds since the clock was made.
    Q_INVOKABLE double now() const;

    static void registerQmlSingleton(const char *uri);

private:
    QElapsedTimer m_started;
};

} // namespace orvanel::selftest
