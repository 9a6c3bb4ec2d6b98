#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace orvanel {

// Turns a folder watcher's notifications into reloads: one reload a short quiet time after the
// last notification of a burst, but never later than a bound after the first one. A watched
// folder's parent may be a busy folder (the temporary folder, a downloads folder) whose changes
// never pause; without the bound they would hold the reload off for as long as they last.
class FolderReloadTimer : public QObject
{
    Q_OBJECT

public:
    FolderReloadTimer(int quietMs, int latestMs, QObject *parent = nullptr);

    // A folder changed: the reload comes quietMs from now, or sooner when the first change still
    // waiting for it is close to latestMs old.
    void notify();
    // Forgets the changes still waiting (a reload ran anyway).
    void stop();
    bool isActive() const { return m_timer.isActive(); }

signals:
    void timeout();

private:
    QTimer m_timer;
    QElapsedTimer m_waitingSince;
    int m_quietMs;
    int m_latestMs;
};

} // namespace orvanel
