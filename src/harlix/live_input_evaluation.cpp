/*
 * Turns the binding, aim and position rows into one value per catalogue action and records each
 * change. evaluate first brings the aims up to date. Unless input is captured, it then folds each
 * binding group into a zeroed working array by that group's rule, copies valid aim outputs, and
 * applies held continuous-button directions. Position rows then overwrite or recenter their
 * entries. Last, every entry is compared with its stored output: a change is written back, a rise
 * from 0 on a digital action adds a press, and a kind-0 entry goes into the fixed ring.
 */
#include "live_input_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace harlix {
namespace {

// 0.1 s: a longer gap between evaluations gives an incremental position no movement for that step.
constexpr std::uint64_t kMaxVelocityGapNs = 100'000'000;

// Rescales a magnitude past the deadzone so it starts at 0 and reaches 1 at magnitude 1, then
// bends it by the exponent: deadzone 0.2, exponent 2, magnitude 0.6 gives (0.4 / 0.8)^2 = 0.25.
// The only caller passes magnitudes above the deadzone, so the base is positive.
double shaped(double magnitude, double deadzone, double exponent) noexcept
{
    const double base = (magnitude - deadzone) / (1.0 - deadzone);
    return exponent == 1.0 ? base : std::pow(base, exponent);
}

// A head position on its way to its action's entry: entries holds what the bindings gave so far.
void evaluate_position(live_input_data &d, position_state &state, const element_state *element, float *entries,
                       std::uint64_t t) noexcept
{
    const std::size_t count = d.actions.size();
    const std::size_t action = state.action_index;
    // Pedal actions run 0..1 and every other kind -1..1; an absent action takes the -1 floor.
    const double lower = action < count && d.actions[action].kind == action_kind::pedal ? 0.0 : -1.0;
    // While captured, or until an event touches its element, the position rests at 0 and leaves
    // the entry as the bindings set it; clearing the time makes the next incremental step start at
    // 0 rather than span the pause.
    if (d.captured || !state.active) {
        state.value = 0.0;
        state.last_time_ns = 0;
        return;
    }
    const position_mapping &position = d.profile.positions[state.position_index];
    // Without a reading the stored value is kept but not written, so the bindings' entry stands.
    if (!element || !element->has_value)
        return;

    const double x = position.reverse ? -static_cast<double>(element->value) : static_cast<double>(element->value);
    const double deadzone = position.deadzone;
    double s = 0.0;
    // Inside the deadzone an absolute position snaps to 0, while an incremental one keeps s at 0
    // and holds still.
    if (std::fabs(x) <= deadzone) {
        if (position.mode == position_mode::axis_absolute)
            state.value = 0.0;
    } else {
        s = std::copysign(shaped(std::fabs(x), deadzone, position.exponent), x);
        if (position.mode == position_mode::axis_absolute)
            state.value = std::clamp(s, lower, 1.0);
    }
    // s acts as a velocity: speed 2 and s 0.5 over a 10 ms step move the value by 0.01. The first
    // step after a reset, or a time earlier than the last, moves nothing.
    if (position.mode == position_mode::axis_incremental) {
        const std::uint64_t last = state.last_time_ns;
        // A long pause (a stalled caller, a device waking up) moves nothing rather than jumping.
        const double step = last != 0 && last <= t && t - last <= kMaxVelocityGapNs ? static_cast<double>(t - last) * 1e-9 : 0.0;
        state.last_time_ns = t;
        state.value = std::clamp(state.value + s * static_cast<double>(position.speed) * step, lower, 1.0);
    }

    // A recenter action whose entry is above 0 zeroes the position and its action's entry;
    // otherwise the position's value replaces what the bindings gave.
    const std::size_t recenter = state.recenter_action_index;
    if (recenter < count && entries[recenter] > 0.0f) {
        state.value = 0.0;
        state.last_time_ns = 0;
        if (action < count)
            entries[action] = 0.0f;
    } else if (action < count) {
        entries[action] = static_cast<float>(state.value);
    }
}

} // namespace

// A full ring discards the new entry and counts it rather than overwriting the oldest; each entry
// carries the profile generation it was made under.
void queue_ring_entry(live_input_data &d, std::size_t action, std::uint8_t kind, float value,
                      std::uint64_t time_ns) noexcept
{
    if (d.ring_count == live_input_ring_capacity) {
        ++d.ring_dropped;
        return;
    }
    // The next free slot wraps: head 2040 with 10 queued entries writes slot 2050 % 2048 = 2.
    ring_entry &entry = d.ring[(d.ring_head + d.ring_count) % live_input_ring_capacity];
    entry = {d.profile_generation, time_ns, static_cast<std::int16_t>(action), kind, value, 0, 0};
    ++d.ring_count;
}

void evaluate(live_input_data &d, std::uint64_t time_ns) noexcept
{
    // Aims go first, so the aim outputs copied below are those for time_ns.
    evaluate_aims(d, time_ns);

    // Only actions below the catalogue size are written: an absent action is stored as the
    // catalogue size, which for a full catalogue lies past these arrays.
    const std::size_t count = std::min(d.actions.size(), live_input_max_actions);
    // Zeroed each time: an action nothing feeds evaluates to 0, and while captured every action
    // does, as positions also stand aside then.
    float entries[live_input_max_actions] = {};
    bool positive[live_input_max_actions] = {};
    bool negative[live_input_max_actions] = {};

    if (!d.captured) {
        const binding_state *states = d.binding_states.data();
        const binding_groups &g = d.groups;
        // Written as selections rather than conditional stores so they compile without branches.
        for (const binding_ref &ref : g.digital) {
            const float value = states[ref.row].value;
            const float entry = entries[ref.action];
            entries[ref.action] = value > entry ? value : entry;
        }
        for (const binding_ref &ref : g.axis) {
            // The strongest deflection wins; on a tie the earlier binding stays.
            const float value = states[ref.row].value;
            const float entry = entries[ref.action];
            entries[ref.action] = std::fabs(value) > std::fabs(entry) ? value : entry;
        }
        for (const binding_ref &ref : g.pedal) {
            const float value = std::clamp(states[ref.row].value, 0.0f, 1.0f);
            const float entry = entries[ref.action];
            entries[ref.action] = value > entry ? value : entry;
        }
        // The last coordinate row in table order wins.
        for (const binding_ref &ref : g.coordinate)
            entries[ref.action] = states[ref.row].value;
        // A held continuous button drives its action fully in its direction; both directions
        // held at once cancel.
        for (const binding_ref &ref : g.positive)
            positive[ref.action] |= states[ref.row].value > 0.0f;
        for (const binding_ref &ref : g.negative)
            negative[ref.action] |= states[ref.row].value > 0.0f;
        // Valid aim outputs come after the binding groups and replace their entries.
        for (const aim_state &aim : d.aim_states) {
            if (!aim.out_valid)
                continue;
            if (aim.x_action_index < count)
                entries[aim.x_action_index] = static_cast<float>(std::clamp(aim.out_x, 0.0, 1.0));
            if (aim.y_action_index < count)
                entries[aim.y_action_index] = static_cast<float>(std::clamp(aim.out_y, 0.0, 1.0));
        }
    }

    // Directions override the groups: positive alone gives 1, negative alone -1, both 0.
    for (std::size_t i = 0; i < count; ++i) {
        if (positive[i])
            entries[i] = negative[i] ? 0.0f : 1.0f;
        else if (negative[i])
            entries[i] = -1.0f;
    }

    for (std::size_t i = 0; i < d.position_states.size(); ++i)
        evaluate_position(d, d.position_states[i], d.position_elements[i], entries, time_ns);

    for (std::size_t i = 0; i < count; ++i) {
        const float value = entries[i];
        float &output = d.outputs[i];
        if (value == output)
            continue;
        // A press counts only on a rise from exactly 0 to above 0, and the count stops at the
        // largest value instead of wrapping.
        if (d.actions[i].kind == action_kind::digital && output == 0.0f && value > 0.0f
            && d.press_counts[i] != std::numeric_limits<std::uint64_t>::max())
            ++d.press_counts[i];
        output = value;
        queue_ring_entry(d, i, 0, value, time_ns);
    }
}

} // namespace harlix
