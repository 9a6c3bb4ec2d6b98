#pragma once

#include "framegate.h"
#include "stepdriver.h"

#include <QObject>
#include <QTimer>

class QQuickItem;

namespace orvanel::selftest {

class SelfTestExit;

// A scenario driven by its own code rather than a step function: a repeating timer whose ticks
// read the main window's named items and the back end's objects, and the run's one exit. Each
// check derives from it and answers step().
class TimedCheck : public QObject
{
    Q_OBJECT

public:
    TimedCheck(DriverContext context, SelfTestExit &exit, int intervalMs, QObject *parent = nullptr);

    // Starts the repeating timer (and the watchdog, when one is set).
    virtual void start();
    // One tick; the timer calls it once the window has laid out the previous one (see FrameGate),
    // tests call it directly.
    void tick();

    QTimer *timer() { return &m_timer; }
    int ticks() const { return m_ticks; }

protected:
    virtual void step() = 0;

    // A watchdog that ends the run with the code when it fires; start() arms it.
    void setWatchdog(int ms, int code);
    QObject *window() const { return m_context.window; }
    const QStringList &arguments() const { return m_context.arguments; }
    QString value(QStringView option) const;
    bool present(QStringView option) const;
    bool warningsSeen() const;
    // The item named `name` under the main window's content item, or null.
    QQuickItem *item(const QString &name) const;
    // A press and, only when that succeeded, a release on the named item.
    bool click(const QString &name) const;
    // Saves an image of the main window to the option's value; an empty value skips it.
    void captureTo(QStringView option) const;
    // The pass: the line at info level (none when empty), the timer stopped, the code 0 or the
    // code for QML warnings.
    void pass(const QString &line, int codeOnWarnings);
    // Ends the run with the code; the timer stops with it.
    void finish(int code);
    bool finished() const;

    DriverContext m_context;
    SelfTestExit &m_exit;
    QTimer m_timer;
    QTimer m_watchdog;
    FrameGate m_frames;
    int m_watchdogMs = 0;
    int m_ticks = 0;
};

// The first descendant object of `root` named `name` (QObject children, recursively), or null.
QObject *findDescendant(QObject *root, const QString &name);

// A property of an object that may be null, read as the checks read it (false, 0, empty).
bool propertyFlag(const QObject *object, const char *name);
double propertyNumber(const QObject *object, const char *name);
QString propertyText(const QObject *object, const char *name);
qsizetype propertyListSize(const QObject *object, const char *name);

// Calls a function of the main window with one argument; nothing without a window.
void callOnWindow(QObject *window, const char *function, const QVariant &argument);

} // namespace orvanel::selftest
