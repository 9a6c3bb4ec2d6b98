#pragma once

#include "stepscenario.h"

namespace orvanel {
class GameCoreClient;
class InputBindingModel;
}

namespace orvanel::selftest {

// The row of "--viper-launch-smoke-test" with its report: the window goes to the value of
// "--viper-ui-screenshot" after step 2; the pass line names what was checked; a failure (or the
// tick limit) names the step and the Viper client's error.
StepScenario withViperLaunchReport(StepScenario row, GameCoreClient *viper);

// The row of "--viper-ui-smoke-test" with its report: the window goes to the value of
// "--viper-ui-screenshot" 500 ms after step 7, the timer stopped meanwhile; a failure (or the tick
// limit) names the step, the Viper client's error and the game the input model edits.
StepScenario withViperRoutingReport(StepScenario row, GameCoreClient *viper, InputBindingModel *model);

} // namespace orvanel::selftest
