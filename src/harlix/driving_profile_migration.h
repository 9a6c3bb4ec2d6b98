#pragma once

#include "input_profile.h"

#include <vector>

namespace harlix {

// Rewrites the bindings of an older driving profile (digital "steer-left"/"steer-right", digital
// pedals, "*_axis" analog ids) to fit a current driving catalogue ("steering" axis, "gas" and
// "brake" pedals), for player 1 and player 2. Acts only when the catalogue is a current driving
// catalogue; then raises `version` to 5 when it was lower. Throws std::invalid_argument
// "Cannot migrate non-digital driving fallback; original profile retained" for a driving fallback
// that has no continuous form; the record is then half rewritten and must be dropped.
void migrate_driving_profile(input_profile &profile, const std::vector<catalog_action> &catalog);

} // namespace harlix
