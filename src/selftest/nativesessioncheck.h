#pragma once

#include "scenariofixtures.h"
#include "timedcheck.h"

namespace orvanel::selftest {

// "--session-settings-smoke-test" with a game in "ORVANEL_SESSION_SMOKE_GAME", every 250 ms, at
// most 720 ticks, on the fixture's client (its tools already open): once the client is ready the
// game starts (an "igspc." game with "ORVANEL_OVERLAY_SMALL" first in SD1 view 1); once its window
// is ready and 120 source frames have run the main window minimises; once the running game has
// asked for its controls action 1, the window's session settings step must find the main window
// shown again on the game's input bindings (captured to "ORVANEL_SESSION_SMOKE_CAPTURE"); then
// the game stops and the run ends when the client is no longer active. An error of the client
// fails the run: "Native session settings failed" and the error, the game stopped, code 1.
class NativeSessionCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 250;
    static constexpr int kTickLimit = 720;
    static constexpr quint64 kReadyFrames = 120;

    NativeSessionCheck(DriverContext context, NativeSessionFixture fixture, SelfTestExit &exit,
                       QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    void fail(const QString &reason);

    NativeSessionFixture m_fixture;
    int m_step = 0;
    int m_count = 0;
};

} // namespace orvanel::selftest
