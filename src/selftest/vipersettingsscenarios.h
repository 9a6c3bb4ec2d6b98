#pragma once

#include "stepscenario.h"

namespace orvanel {
class GameCoreClient;
class InputBindingModel;
} // namespace orvanel

namespace orvanel::selftest {

// The Viper core's settings scenarios, each a 120 ms timer with a limit of 500 ticks whose
// window image goes to the path of "--viper-ui-screenshot" after step 4: the settings under
// polling ("--settings-poll-smoke-test", `settingsPollSmokeStep`, last step 16) and the linked
// cabinets ("--viper-link-ui-smoke-test", `viperLinkSmokeStep`, last step 11). A failure names
// the step, the Viper client's error and the game the input model edits, and ends the run with 5;
// a pass ends it with 0, or 6 after QML warnings.
StepScenario settingsPollScenario(GameCoreClient *viper, InputBindingModel *model);
StepScenario viperLinkScenario(GameCoreClient *viper, InputBindingModel *model);

} // namespace orvanel::selftest
