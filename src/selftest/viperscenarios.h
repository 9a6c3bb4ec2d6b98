#pragma once

#include "stepscenario.h"

namespace orvanel {
class GameCoreClient;
class InputBindingModel;
} // namespace orvanel

namespace orvanel::selftest {

// The Viper core's scenarios, each a three-state step function whose window image goes to the path
// of "--viper-ui-screenshot"; a failure (or the tick limit) names the step, the Viper client's error
// and, where the model is given, the game the input model edits, and ends the run with 5; a pass
// ends it with 0, or 6 after QML warnings:
//   "--viper-launch-smoke-test"   `viperLaunchSmokeStep`, 100 ms, 1500 ticks, last step 11, image after step 2
//   "--settings-poll-smoke-test"  `settingsPollSmokeStep`, 120 ms, 500 ticks, last step 16, image after step 4
//   "--viper-link-ui-smoke-test"  `viperLinkSmokeStep`, 120 ms, 500 ticks, last step 11, image after step 4
//   "--viper-ui-smoke-test"       `viperSmokeStep`, 120 ms, 350 ticks, last step 9, image 500 ms after
//                                 step 7 (the timer stopped meanwhile)
StepScenario viperLaunchScenario(GameCoreClient *viper);
StepScenario settingsPollScenario(GameCoreClient *viper, InputBindingModel *model);
StepScenario viperLinkScenario(GameCoreClient *viper, InputBindingModel *model);
StepScenario viperRoutingScenario(GameCoreClient *viper, InputBindingModel *model);

} // namespace orvanel::selftest
