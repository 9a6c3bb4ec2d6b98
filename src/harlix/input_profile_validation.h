#pragma once

#include "input_profile.h"

#include <string_view>
#include <vector>

namespace harlix {

// The gate every input profile passes before it is used or stored: checks the profile against
// the game's action catalogue and throws std::invalid_argument with the fixed message of the
// first failing rule. Neither argument is changed, so a caller keeps what it had.
void validate_input_profile(const input_profile &profile, const std::vector<catalog_action> &catalog);

// The endpoint test of a binding calibration: finite endpoints and centre within [-1, 1], a usable
// span, and a centre that fits the bipolar or unipolar form. `enabled` is not looked at.
bool check_axis_calibration(const axis_calibration &calibration) noexcept;

// 1 to 64 bytes of "abcdefghijklmnopqrstuvwxyz0123456789_-.": the form of game, role, backend,
// catalogue and screen ids.
bool is_profile_identifier(std::string_view text) noexcept;

} // namespace harlix
