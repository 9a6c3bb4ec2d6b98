/*
 * Implements the out-of-line parts of the profile records: spotting MIDI element kinds, checking
 * an element's index and channel against its kind, and moving whole profiles. The moves empty the
 * source's game and vectors with std::exchange, while its version is copied and kept.
 */
#include "input_profile.h"

#include <utility>

namespace harlix {

bool is_midi_kind(element_kind kind) noexcept
{
    switch (kind) {
    case element_kind::note:
    case element_kind::control_change:
    case element_kind::pitch_bend:
    case element_kind::poly_pressure:
    case element_kind::channel_pressure:
        return true;
    default:
        return false;
    }
}

bool input_element::valid() const noexcept
{
    // A kind value outside the enum's twelve members is refused before the switch, and the channel
    // is capped at sixteen for every kind.
    if (channel > 15 || static_cast<unsigned>(kind) > 11)
        return false;
    switch (kind) {
    case element_kind::note:
    case element_kind::control_change:
    case element_kind::poly_pressure:
        return index <= 127;
    case element_kind::pitch_bend:
    case element_kind::channel_pressure:
        return index == 0;
    default:
        // Non-MIDI kinds allow an index up to 4095 with channel 0, so {axis, 5000, 0} is invalid.
        return index <= 4095 && channel == 0;
    }
}

input_profile::input_profile(input_profile &&other) noexcept
    : version(other.version),
      game(std::exchange(other.game, {})),
      roles(std::exchange(other.roles, {})),
      bindings(std::exchange(other.bindings, {})),
      aims(std::exchange(other.aims, {})),
      displays(std::exchange(other.displays, {})),
      positions(std::exchange(other.positions, {}))
{
}

input_profile &input_profile::operator=(input_profile &&other) noexcept
{
    // A self-move returns at once and leaves the profile as it was.
    if (this == &other)
        return *this;
    version = other.version;
    game = std::exchange(other.game, {});
    roles = std::exchange(other.roles, {});
    bindings = std::exchange(other.bindings, {});
    aims = std::exchange(other.aims, {});
    displays = std::exchange(other.displays, {});
    positions = std::exchange(other.positions, {});
    return *this;
}

} // namespace harlix
