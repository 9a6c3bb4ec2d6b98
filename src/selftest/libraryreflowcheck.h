#pragma once

#include "timedcheck.h"

#include <QPointer>

class QQuickItem;

namespace orvanel::selftest {

// "--library-reflow-check", every 20 ms on the 36-game catalogue: the grid defers its reflow
// through a burst of window widths, animates the real card once it reflows, keeps the selected
// card's delegate and cover, does not animate ordinary scrolling, coalesces a burst of zoom steps
// and keeps the top row's game across the zoom. Failures log "Library reflow", the step and the
// reason and end the run with 9; the pass ends it with 0 (9 after QML warnings).
class LibraryReflowCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 20;
    static constexpr int kTickLimit = 450;
    static constexpr int kCode = 9;

    // `library` is the game library model (its viewMode, gridZoom and gridZoomStep).
    LibraryReflowCheck(DriverContext context, QObject *library, SelfTestExit &exit, QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    void fail(const char *reason);
    // Steps 4 to 7.
    void resizeBurst(QQuickItem *grid);
    void settle(QQuickItem *grid);
    void zoomBurst(QQuickItem *grid);
    void zoomAnchor(QQuickItem *grid);

    QPointer<QObject> m_library;
    int m_step = 0;
    int m_burst = 0;
    double m_widthMemo = 0;
    int m_anchor = 0;
    bool m_animated = false;
    QPointer<QQuickItem> m_card;
    QPointer<QObject> m_cover;
    QString m_gameId;
};

} // namespace orvanel::selftest
