#pragma once

#include "scenariofixtures.h"
#include "timedcheck.h"

namespace orvanel {
class OverlayController;
}

namespace orvanel::selftest {

// "--overlay-stop-smoke-test", every 60 ms, at most 4000 ticks with a named core (else 240), on
// the game the fixture started with "ORVANEL_STOP_FIXTURE" "hang". It plays the core's part of
// the overlay file (open requests of 640×480, ready frames released) and walks the overlay's
// quit sequence: close while running, quit (the core keeps running), no early kill, the Kill
// offered after the stop deadline, close and reopen while stopping, the kill, then a restart with
// "fast" and an ordinary quit. Overlay images "quit.png", "quitting.png" and "kill.png" go to
// "ORVANEL_OVERLAY_CAPTURE_PREFIX". A failure logs "Overlay stop regression", the step and the
// reason, and ends the run with 1.
class OverlayStopCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 60;
    static constexpr int kNamedCoreTickLimit = 4000;
    static constexpr int kTickLimit = 240;
    static constexpr quint64 kReadyFrames = 120;

    OverlayStopCheck(DriverContext context, OverlayStopFixture fixture, OverlayController *overlay, SelfTestExit &exit,
                     QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    void fail(const QString &reason);
    bool overlayActive() const;
    // The core process has ended and the overlay is gone.
    bool gameEnded() const;
    // The request a core posts when the player asks for the overlay.
    void requestOverlay();
    void capture(const QString &name) const;
    bool clickOverlay(const QString &name) const;

    OverlayStopFixture m_fixture;
    OverlayController *m_overlay = nullptr;
    int m_step = 0;
    int m_count = 0;
};

} // namespace orvanel::selftest
