#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QQuickWindow;
class QTimer;

namespace orvanel::selftest {

// Holds a scenario's next step until the window has laid itself out after the previous one. A
// step's changes reach item geometry, delegates and popups only at the window's next polish,
// which a loaded machine can delay past the next tick: a step called before it would read the
// old layout. The window's afterAnimating follows that polish. A window that is not exposed never
// renders, so it holds nothing; nor does anything that is not a Qt Quick window.
class FrameGate : public QObject
{
    Q_OBJECT

public:
    // The most ticks one step is held; then it is called all the same and its own checks decide.
    static constexpr int kMaxHeldTicks = 10;

    explicit FrameGate(QObject *window, QObject *parent = nullptr);

    // Connects the timer so that each of its ticks runs `tick` only once the window has laid out
    // what the previous one changed.
    void drive(QTimer &timer, std::function<void()> tick);

    // Whether the step may be called on this tick; a false answer counts a held tick.
    bool ready();
    // A step was called: the next one waits for a frame that the window is asked for now.
    void stepTaken();

private:
    QPointer<QQuickWindow> m_window;
    bool m_laidOut = true;
    int m_heldTicks = 0;
};

} // namespace orvanel::selftest
