/*
 * Restarts one single-shot timer on each notification, capping its delay so the timeout comes no
 * later than latestMs after the first notification still waiting.
 */
#include "folderreloadtimer.h"

#include <algorithm>

namespace orvanel {

FolderReloadTimer::FolderReloadTimer(int quietMs, int latestMs, QObject *parent)
    : QObject(parent)
    , m_quietMs(quietMs)
    , m_latestMs(std::max(quietMs, latestMs))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_waitingSince.invalidate();
        emit timeout();
    });
}

void FolderReloadTimer::notify()
{
    if (!m_timer.isActive() || !m_waitingSince.isValid())
        m_waitingSince.start();
    // E.g. quietMs 500, latestMs 2000, first change 1800 ms ago: left is 200, so the timer fires
    // in 200 ms instead of 500.
    const qint64 left = std::max<qint64>(0, m_latestMs - m_waitingSince.elapsed());
    m_timer.start(int(std::min<qint64>(m_quietMs, left)));
}

void FolderReloadTimer::stop()
{
    m_timer.stop();
    m_waitingSince.invalidate();
}

} // namespace orvanel
