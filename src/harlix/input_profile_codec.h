#pragma once

#include "input_profile.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The strict, versioned JSON form of an input profile (versions 2 to 7). Every object carries
// exactly the keys its version defines, each of exactly the expected type and range; there are
// no optional keys, defaults or tolerated extras.
namespace harlix {

// Texts and encoded profiles are 1 to this many bytes (256 KiB).
inline constexpr std::size_t input_profile_max_bytes = 262144;

// Parses, migrates (migrate_driving_profile) and validates (validate_input_profile) one profile
// text against the game's action catalogue. Throws std::invalid_argument with a fixed message for
// every refusal; returns no partial record. Deep nesting is parsed without recursion.
input_profile decode_input_profile(std::string_view text, const std::vector<catalog_action> &catalog);

// Validates the record, then writes compact JSON with the fixed key order of its version. Throws
// std::invalid_argument with a validation message, "Encoded input profile exceeds size limit",
// or "Input profile text is not valid UTF-8" for a string field holding other bytes.
std::string encode_input_profile(const input_profile &profile, const std::vector<catalog_action> &catalog);

} // namespace harlix
