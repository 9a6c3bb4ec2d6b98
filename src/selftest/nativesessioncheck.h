#pragma once

#include "scenariofixtures.h"
#include "timedcheck.h"

namespace orvanel {
class GameCoreClient;
class OverlayController;
} // namespace orvanel

namespace orvanel::selftest {

// "--session-settings-smoke-test" with a game in "ORVANEL_SESSION_SMOKE_GAME", every 250 ms, at
// most 720 ticks, on the fixture's client (its tools already open): once the client is ready the
// game starts (an "igspc." game with "ORVANEL_OVERLAY_SMALL" first in SD1 view 1); once its window
// is ready and 120 source frames have run the main window minimises; once the running game has
// asked for its controls action 1, the window's session settings step must find the main window
// shown again on the game's input bindings (captured to "ORVANEL_SESSION_SMOKE_CAPTURE"); then
// the game stops and the run ends when the client is no longer active. An error of the client
// fails the run: "Native session settings failed" and the error, the game stopped, code 1.
//
// With "ORVANEL_SESSION_SMOKE_OVERLAY" set the run waits instead for the person at the machine
// to open the in-game overlay on its bindings while the main window stays minimised; the check
// then edits the selected binding with the keys Y, X and W until the draft differs, waits for
// the person's Save (the frame captured to "ORVANEL_SESSION_SMOKE_CAPTURE") and for the overlay
// to close, stops the game and passes with the overlay's frame count and longest render.
class NativeSessionCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 250;
    static constexpr int kTickLimit = 720;
    static constexpr quint64 kReadyFrames = 120;

    NativeSessionCheck(DriverContext context, NativeSessionFixture fixture, OverlayController *overlay,
                       SelfTestExit &exit, QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    void fail(const QString &reason);
    // A failure of the overlay path: the line as it is, the game stopped, code 1.
    void abort(const QString &line);
    // Steps 2 to 5 with the overlay; false while the step waits.
    bool overlayStep(GameCoreClient &client);
    // Step 2 of the main-window path.
    bool mainWindowStep(GameCoreClient &client);
    bool windowMinimized() const;

    NativeSessionFixture m_fixture;
    OverlayController *m_overlay = nullptr;
    const bool m_overlayPath = !qEnvironmentVariableIsEmpty("ORVANEL_SESSION_SMOKE_OVERLAY");
    int m_step = 0;
    int m_count = 0;
};

} // namespace orvanel::selftest
