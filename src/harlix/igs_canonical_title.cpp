/*
 * Maps an IGS PC game id to its canonical title through a fixed table of code and title pairs. An
 * exact title match is tried first, then a case-insensitive comparison of the leading code against
 * each table code.
 */
#include "igs_canonical_title.h"

#include <array>

namespace harlix {
namespace {

struct igs_title
{
    std::string_view code;
    std::string_view title;
};

constexpr std::array<igs_title, 11> titles{{
    {"PM2", "Percussion Master 2"},
    {"PM1PLUS", "Percussion Master Plus"},
    {"PM2008", "Percussion Master 2008"},
    {"PM3", "Percussion Master 3"},
    {"RF4", "Rock Fever 4"},
    {"RF5", "Rock Fever 5"},
    {"SD1", "Speed Driver: Evolution"},
    {"SD2", "Speed Driver 2: Overtake"},
    {"SD3", "Speed Driver 3: Crash Hour"},
    {"SZZ", "Shou Zhi Zhi"},
    {"WEDO2", "We Dancing Online 2"},
}};

constexpr std::string_view system_prefix = "igspc.";

char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool same_code(std::string_view candidate, std::string_view code)
{
    // Lengths must match, so "PM2008" never matches "PM2"; the table codes are uppercase, so only
    // the candidate is folded.
    if (candidate.size() != code.size())
        return false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (ascii_upper(candidate[i]) != code[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> igs_canonical_title(std::string_view id)
{
    std::string_view rest = id;
    // "igspc." alone is stripped to empty text, which matches no title or code.
    if (rest.size() > 5 && rest.substr(0, system_prefix.size()) == system_prefix)
        rest.remove_prefix(system_prefix.size());
    for (const igs_title &entry : titles) {
        if (rest == entry.title)
            return std::string(entry.title);
    }
    // With no "-" or "_", find gives npos and the whole remainder is taken. Example:
    // "igspc.rf4-tw" gives "rf4", which matches "RF4".
    const std::string_view code = rest.substr(0, rest.find_first_of("-_"));
    for (const igs_title &entry : titles) {
        if (same_code(code, entry.code))
            return std::string(entry.title);
    }
    return std::nullopt;
}

} // namespace harlix
