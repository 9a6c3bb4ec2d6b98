// Feeds arbitrary bytes to the input profile decoder. A refusal must be a std::invalid_argument;
// an accepted profile must encode again (or be refused for size) and decode back to an equal record.

#include "input_profile_codec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

using namespace harlix;

namespace {

const std::vector<catalog_action> &catalogue()
{
    // The seed profiles' actions plus a current driving catalogue, so the migration runs too.
    static const std::vector<catalog_action> actions{
        {"coin", action_kind::digital},     {"start", action_kind::digital},   {"wheel", action_kind::axis},
        {"throttle", action_kind::pedal},   {"spin", action_kind::relative},   {"cursor-x", action_kind::coordinate},
        {"p1-x", action_kind::coordinate},  {"p1-y", action_kind::coordinate}, {"p2-x", action_kind::coordinate},
        {"p2-y", action_kind::coordinate},  {"lean", action_kind::axis},       {"crouch", action_kind::pedal},
        {"recenter", action_kind::digital}, {"p1-trigger", action_kind::digital},
        {"steering", action_kind::axis},    {"gas", action_kind::pedal},       {"brake", action_kind::pedal},
    };
    return actions;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    input_profile decoded;
    try {
        decoded = decode_input_profile(text, catalogue());
    } catch (const std::invalid_argument &) {
        return 0;
    }
    std::string encoded;
    try {
        encoded = encode_input_profile(decoded, catalogue());
    } catch (const std::invalid_argument &e) {
        // Reals and numbers written shorter than their shortest form may grow past the cap.
        if (std::strcmp(e.what(), "Encoded input profile exceeds size limit") != 0)
            std::abort();
        return 0;
    }
    if (!(decode_input_profile(encoded, catalogue()) == decoded))
        std::abort();
    return 0;
}
