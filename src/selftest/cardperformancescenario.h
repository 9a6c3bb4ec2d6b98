#pragma once

#include "stepscenario.h"

namespace orvanel::selftest {

// "--sd3-card-performance-smoke-test": the card editor's responsiveness on a large SD3 card
// (`cardPerformanceSmokeStep`, 0 to 26, records) every 100 ms, at most 600 ticks. Each finished
// step logs "CARD_PERF " and its record as compact JSON with "step", "invokeMs" (the call's
// duration) and "maxTickGapMs" (the largest gap between two ticks since the previous line);
// images after steps 7, 25 and 26 under "--game-core-screenshot". A failure logs "Card
// performance failure", the step and the record, and ends the run with 1.
StepScenario cardPerformanceScenario();

} // namespace orvanel::selftest
