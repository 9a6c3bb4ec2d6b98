#pragma once

#include "bindingmodelscenario.h"


namespace orvanel::selftest {

// "--regional-bindings-ui-check": a saved edit of "konami-viper.gticlub2" (Backspace on "coin")
// copied to the game's other installed region through "Apply to all regions…". An unsaved edit
// blocks the copy; the result dialog reports the copy saved. Images of the actions, the
// confirmation and the result: "--regional-bindings-screenshot" followed by "-actions.png",
// "-confirm.png" and "-result.png". 200 ms ticks, at most 180; failures end with 8, a pass with 0.
class RegionalBindingsCheck : public BindingModelScenario
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 200;
    static constexpr int kTickLimit = 180;

    RegionalBindingsCheck(DriverContext context, InputBindingModel *inputBindingModel, SelfTestExit &exit,
                          QObject *parent = nullptr);

private:
    bool run() override;
    void capture(const QString &suffix) const;
    bool dialogVisible(const QString &name) const;
};

} // namespace orvanel::selftest
