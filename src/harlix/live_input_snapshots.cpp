/*
 * Read-side queries of the live input runtime, plus two calls that drain it; each one holds the
 * runtime's mutex for its whole run, so it sees one consistent state. Output readers copy into
 * caller spans and report how much fitted. The element listings walk a device's elements in key
 * order and count every match even when the span is too short. drain_events and
 * take_relative_totals are the only calls here that change state: they consume the ring and the
 * accumulated relative totals.
 */
#include "live_input_state.h"

#include "live_input_data.h"

#include <algorithm>

namespace harlix {
namespace {

// Just under 250 ms: how long after a press a click or a struck note is still listed as active.
constexpr std::uint64_t kPressWindowNs = 249'999'999;
// Just under 150 ms: how recent relative motion must be to count as active.
constexpr std::uint64_t kMotionWindowNs = 149'999'999;
// Caps motion_elements at the first 32 motion elements in key order.
constexpr std::size_t kMaxMotionElements = 32;

bool within(std::uint64_t then, std::uint64_t now, std::uint64_t window) noexcept
{
    // False when `then` is after `now`, which also keeps the subtraction from wrapping. Example:
    // then 100 and now 50 give false; then 100, now 300 and window 250 give true.
    return then <= now && now - then <= window;
}

element_sample sample_of(const device_element &element, float value) noexcept
{
    return {element.key.kind, element.key.index, element.key.channel, value};
}

// Walks the device's elements in key order, counting every one that `pick` accepts and writing
// those that fit. `pick` returns whether the element counts and sets the value to write.
template <typename Pick>
std::size_t list_elements(const device_entry &device, std::span<element_sample> out, std::size_t &total, Pick pick)
{
    // `total` is only ever added to, so callers reset it first. A total above the returned count
    // tells the caller its span was too short.
    std::size_t written = 0;
    for (const device_element &element : device.elements) {
        float value = 0.0f;
        if (!pick(element, value))
            continue;
        ++total;
        if (written < out.size())
            out[written++] = sample_of(element, value);
    }
    return written;
}

} // namespace

runtime_counters LiveInputState::counters() const
{
    const std::lock_guard lock(d->mutex);
    return {d->events_accepted, d->events_rejected, d->events_stale,
            d->ring_dropped,    d->pulses_retriggered, d->profile_generation};
}

std::vector<float> LiveInputState::output_values() const
{
    const std::lock_guard lock(d->mutex);
    return d->outputs;
}

std::size_t LiveInputState::copy_output_values(std::span<float> values) const
{
    const std::lock_guard lock(d->mutex);
    // Copies as many leading outputs as fit and leaves the rest of the span untouched.
    const std::size_t count = std::min(values.size(), d->outputs.size());
    std::copy_n(d->outputs.begin(), count, values.begin());
    return count;
}

std::pair<std::size_t, std::uint64_t> LiveInputState::snapshot(std::span<output_reading> outputs,
                                                              std::span<aim_output> aims) const
{
    const std::lock_guard lock(d->mutex);
    // Both spans are reset first, so aim records past the profile's aims keep present 0 and
    // defaults.
    std::fill(outputs.begin(), outputs.end(), output_reading{});
    std::fill(aims.begin(), aims.end(), aim_output{});
    const std::size_t count = std::min(outputs.size(), d->outputs.size());
    for (std::size_t i = 0; i < count; ++i)
        outputs[i] = {d->outputs[i], i < live_input_max_actions ? d->press_counts[i] : 0};
    const std::size_t aimCount = std::min(aims.size(), d->profile.aims.size());
    for (std::size_t i = 0; i < aimCount; ++i) {
        aim_output &out = aims[i];
        const aim_mapping &aim = d->profile.aims[i];
        out.present = 1;
        // A missing action id gives the catalogue size.
        out.x_action_index = action_index_of(d->actions, aim.x_action);
        out.y_action_index = action_index_of(d->actions, aim.y_action);
        // The editor owns the pointer while input is captured: no aim has a position then.
        if (d->captured)
            continue;
        // Linear search by profile index. An aim with no routed row keeps the default centre and
        // valid 0.
        const auto state = std::find_if(d->aim_states.begin(), d->aim_states.end(),
                                        [i](const harlix::aim_state &s) { return s.aim_index == i; });
        if (state == d->aim_states.end())
            continue;
        out.x = state->out_x;
        out.y = state->out_y;
        out.valid = state->out_valid;
        out.outside = state->out_off_surface;
    }
    // The press epoch changes on every reset of the counts, so a caller that compares epochs knows
    // when the counts restarted.
    return {count, d->press_epoch};
}

std::vector<role_route> LiveInputState::copy_role_routes() const
{
    const std::lock_guard lock(d->mutex);
    return d->role_routes;
}

std::vector<device_listing> LiveInputState::list_devices() const
{
    const std::lock_guard lock(d->mutex);
    std::vector<device_listing> listing;
    listing.reserve(d->devices.size());
    for (const auto &[id, device] : d->devices)
        listing.push_back({id, device.descriptor});
    return listing;
}

std::size_t LiveInputState::nonzero_elements(std::uint64_t device_id, std::span<element_sample> elements,
                                             std::size_t &total) const
{
    const std::lock_guard lock(d->mutex);
    total = 0;
    const auto device = d->devices.find(device_id);
    if (device == d->devices.end())
        return 0;
    return list_elements(device->second, elements, total, [](const device_element &element, float &value) {
        value = element.state.value;
        return value != 0.0f;
    });
}

std::size_t LiveInputState::active_elements(std::uint64_t device_id, std::span<element_sample> elements,
                                            std::size_t &total, std::uint64_t time_ns) const
{
    const std::lock_guard lock(d->mutex);
    total = 0;
    const auto device = d->devices.find(device_id);
    // Nothing is listed unless input is captured.
    if (device == d->devices.end() || !d->captured)
        return 0;
    const bool mouse = device->second.descriptor.kind == device_kind::mouse;
    return list_elements(device->second, elements, total, [&](const device_element &element, float &value) {
        const element_state &state = element.state;
        value = state.value;
        switch (element.key.kind) {
        // A button on a device that is not a mouse is listed only while held; a mouse button falls
        // through to the note rule below.
        case element_kind::button:
            if (!mouse)
                return value != 0.0f;
            [[fallthrough]];
        case element_kind::note:
            // A click or a struck note is shown for a moment even if it was released at once.
            if (state.press_value > 0.0f && within(state.press_time_ns, time_ns, kPressWindowNs)) {
                // Lists the larger of the press value and the current value. Example: pressed at
                // 0.8 at 1.0 s and released to 0, it is listed as 0.8 at 1.2 s and not at all at
                // 1.3 s.
                value = std::max(state.press_value, state.value);
                return true;
            }
            return value != 0.0f;
        case element_kind::relative:
            return within(state.last_time_ns, time_ns, kMotionWindowNs) && value != 0.0f;
        case element_kind::absolute:
            // An absolute element counts once it has had any reading, even 0.
            return state.has_value != 0;
        default:
            return value != 0.0f;
        }
    });
}

std::vector<element_motion> LiveInputState::motion_elements(std::uint64_t device_id) const
{
    const std::lock_guard lock(d->mutex);
    std::vector<element_motion> motion;
    const auto device = d->devices.find(device_id);
    if (device == d->devices.end() || !d->captured)
        return motion;
    for (const device_element &element : device->second.elements) {
        const element_kind kind = element.key.kind;
        // Only the analog kinds pass: axis, relative and absolute.
        if (kind != element_kind::axis && kind != element_kind::relative && kind != element_kind::absolute)
            continue;
        const element_state &state = element.state;
        motion.push_back({kind, element.key.index, element.key.channel, state.value, state.last_time_ns,
                          state.relative_total, state.has_value});
        if (motion.size() == kMaxMotionElements)
            break;
    }
    return motion;
}

std::size_t LiveInputState::drain_events(std::span<ring_entry> entries)
{
    const std::lock_guard lock(d->mutex);
    const std::size_t count = std::min<std::size_t>(entries.size(), d->ring_count);
    for (std::size_t i = 0; i < count; ++i) {
        entries[i] = d->ring[d->ring_head];
        // The ring is a FIFO over live_input_ring_capacity slots; entries that do not fit in the
        // span stay queued for the next call.
        d->ring_head = (d->ring_head + 1) % live_input_ring_capacity;
    }
    d->ring_count -= count;
    return count;
}

std::size_t LiveInputState::take_relative_totals(std::span<double> totals)
{
    const std::lock_guard lock(d->mutex);
    const std::size_t count = std::min(totals.size(), d->relative_totals.size());
    for (std::size_t i = 0; i < count; ++i)
        totals[i] = std::exchange(d->relative_totals[i], 0.0);
    return count;
}

} // namespace harlix
