/*
 * Gates a timer's ticks on the window's afterAnimating signal. stepTaken clears m_laidOut and
 * requests a frame, and the signal sets it again. ready lets a tick through once m_laidOut is set,
 * or after kMaxHeldTicks held ticks, and requests another frame on each tick it holds.
 */
#include "framegate.h"

#include <QQuickWindow>
#include <QTimer>

namespace orvanel::selftest {

FrameGate::FrameGate(QObject *window, QObject *parent)
    : QObject(parent)
    , m_window(qobject_cast<QQuickWindow *>(window))
{
    if (m_window)
        connect(m_window, &QQuickWindow::afterAnimating, this, [this] { m_laidOut = true; });
}

void FrameGate::drive(QTimer &timer, std::function<void()> tick)
{
    connect(&timer, &QTimer::timeout, this, [this, tick = std::move(tick)] {
        if (!ready())
            return;
        tick();
        stepTaken();
    });
}

bool FrameGate::ready()
{
    if (m_laidOut || !m_window || !m_window->isExposed())
        return true;
    if (++m_heldTicks >= kMaxHeldTicks)
        return true;
    m_window->update();
    return false;
}

void FrameGate::stepTaken()
{
    m_heldTicks = 0;
    if (!m_window || !m_window->isExposed())
        return;
    m_laidOut = false;
    m_window->update();
}

} // namespace orvanel::selftest
