#pragma once

#include "stepscenario.h"
#include "timedcheck.h"

namespace orvanel::selftest {

// "--update-settings-smoke-test": the step function's row; on steps 1 and 2 the backup source
// switch is clicked when the update preferences offer it, and the window is captured after the
// last step.
StepScenario updateSettingsScenario(QObject *window, QObject *updatePreferences, SelfTestExit &exit);

// "--gpu-selection-check": the row, with the captures taken before steps 3, 6 and 9 while the
// Viper client is not busy.
StepScenario gpuSelectionScenario(const QStringList &arguments, QObject *window, QObject *viperCore);

// "--aot-backend-ui-check": the row, its lines naming the Viper client's error and its 400-tick
// limit, with the captures after steps 3 and 8.
StepScenario backendScenario(QObject *viperCore, SelfTestExit &exit);

// "--update-presentation-check", every 250 ms, at most 200 ticks: the step function with a hover
// over the title bar's update button after steps 6 and 8; from four ticks later the hint must be
// shown below the title bar within kHintTicks more ticks (a tool tip takes its place when the
// window next lays itself out), and is captured. Failures log "Update presentation UI failed", the step and
// the reason and end the run with 1.
class UpdatePresentationCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 250;
    static constexpr int kTickLimit = 200;
    static constexpr int kLastStep = 9;
    static constexpr int kHintTicks = 12;

    UpdatePresentationCheck(DriverContext context, SelfTestExit &exit, QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    void fail(const char *reason);

    int m_step = 0;
    bool m_hoverPending = false;
    int m_hoverTick = 0;
};

} // namespace orvanel::selftest
