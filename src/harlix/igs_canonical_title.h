#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harlix {

// The canonical title of an IGS PC game, from its id as UTF-8 text: "igspc.rf4-tw" and "RF4" give
// "Rock Fever 4", and so does the title itself. An optional "igspc." is dropped; a remainder that is
// a known title is that title; otherwise the code before the first "-" or "_" is matched against
// the known codes, its ASCII letters compared without regard to case. Nothing when no title fits.
std::optional<std::string> igs_canonical_title(std::string_view id);

} // namespace harlix
