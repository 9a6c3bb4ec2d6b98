/*
 * Provides the base for checks that run their own step logic on a timer, plus helpers that read
 * properties of objects that may be null. The constructor hands the timer to FrameGate, which
 * calls tick once the window has laid out the previous tick. tick stops the timer once the run has
 * ended and otherwise calls the subclass's step. pass and finish stop the timer before ending the
 * run through the shared exit, with which both timers are registered.
 */
#include "timedcheck.h"

#include "interfaceactions.h"
#include "interfaceautomation.h"
#include "selftestexit.h"

#include "commandline.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvanel::selftest {

TimedCheck::TimedCheck(DriverContext context, SelfTestExit &exit, int intervalMs, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_exit(exit)
    , m_frames(m_context.window)
{
    // m_frames was built from m_context.window in the initializer list; this works because
    // m_context is declared before m_frames and has already been moved in.
    m_timer.setInterval(intervalMs);
    m_frames.drive(m_timer, [this] { tick(); });
    m_watchdog.setSingleShot(true);
    m_watchdog.setTimerType(Qt::CoarseTimer);
    m_exit.track(&m_timer);
    m_exit.track(&m_watchdog);
}

void TimedCheck::start()
{
    m_timer.start();
    // The watchdog is armed only when setWatchdog set a positive interval before start.
    if (m_watchdogMs > 0)
        m_watchdog.start(m_watchdogMs);
}

void TimedCheck::tick()
{
    // A tick that arrives after the run has ended stops the timer instead of stepping.
    if (m_exit.finished()) {
        m_timer.stop();
        return;
    }
    step();
}

void TimedCheck::setWatchdog(int ms, int code)
{
    m_watchdogMs = ms;
    // The code is bound into the connection now, but the interval takes effect only when start()
    // runs.
    connect(&m_watchdog, &QTimer::timeout, this, [this, code] { m_exit.exit(code); });
}

QString TimedCheck::value(QStringView option) const
{
    return optionValue(m_context.arguments, option);
}

bool TimedCheck::present(QStringView option) const
{
    return hasOption(m_context.arguments, option);
}

bool TimedCheck::warningsSeen() const
{
    return m_context.qmlWarningsSeen && m_context.qmlWarningsSeen();
}

QQuickItem *TimedCheck::item(const QString &name) const
{
    auto *quickWindow = qobject_cast<QQuickWindow *>(m_context.window);
    if (!quickWindow || !quickWindow->contentItem())
        return nullptr;
    return findNamedItem(quickWindow->contentItem(), name);
}

bool TimedCheck::click(const QString &name) const
{
    return clickNamedItem(m_context.window, name);
}

void TimedCheck::captureTo(QStringView option) const
{
    const QString path = value(option);
    // An absent option, or one given without a value, yields an empty path, and nothing is
    // captured.
    if (!path.isEmpty())
        actions::capture(m_context.window, path);
}

void TimedCheck::pass(const QString &line, int codeOnWarnings)
{
    m_timer.stop();
    if (!line.isEmpty())
        qInfo().noquote() << line;
    // A pass exits with 0 unless QML warnings were seen; then it exits with codeOnWarnings, which
    // is 1 for UpdatePresentationCheck.
    m_exit.exit(warningsSeen() ? codeOnWarnings : 0);
}

void TimedCheck::finish(int code)
{
    m_timer.stop();
    m_exit.exit(code);
}

bool TimedCheck::finished() const
{
    return m_exit.finished();
}

QObject *findDescendant(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    // This searches QObject children, not the visual child items of a QQuickItem.
    return root->findChild<QObject *>(name, Qt::FindChildrenRecursively);
}

bool propertyFlag(const QObject *object, const char *name)
{
    // A missing property yields an invalid variant, which converts to the same false, 0, empty or
    // 0-size as a null object.
    return object && object->property(name).toBool();
}

double propertyNumber(const QObject *object, const char *name)
{
    return object ? object->property(name).toDouble() : 0;
}

QString propertyText(const QObject *object, const char *name)
{
    return object ? object->property(name).toString() : QString();
}

qsizetype propertyListSize(const QObject *object, const char *name)
{
    return object ? object->property(name).toList().size() : 0;
}

void callOnWindow(QObject *window, const char *function, const QVariant &argument)
{
    // The argument is wrapped as a QVariant to match a QML function parameter; any return value is
    // ignored.
    if (window)
        QMetaObject::invokeMethod(window, function, Qt::DirectConnection, Q_ARG(QVariant, argument));
}

} // namespace orvanel::selftest
