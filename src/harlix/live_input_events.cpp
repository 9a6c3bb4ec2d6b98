/*
 * Brings device events into the live state under the handle's mutex. accept_event drops events for
 * unknown devices or elements, invalid values and out-of-order times, stores the reading, marks
 * the aims and positions that read it, raises the clock and runs the timed work, and only then
 * lets learning see the event. It then updates just the binding rows of that device and element,
 * found through the sorted slot table, applies relative aim and position motion, and evaluates
 * again. advance runs only the timed work; set_captured resets press, pulse, aim, position and
 * arming state whenever capture or its aim flag changes.
 */
#include "live_input_state.h"

#include "binding_response.h"
#include "input_device.h"
#include "live_input_data.h"

#include <algorithm>
#include <limits>

namespace harlix {
namespace {

constexpr double kMaxRelativeTotal = 1e12;
constexpr std::uint64_t kNoTime = std::numeric_limits<std::uint64_t>::max();

// Press values are kept for notes from any device but for buttons only on mice.
bool records_press(const device_entry &device, element_kind kind) noexcept
{
    return kind == element_kind::note || (kind == element_kind::button && device.descriptor.kind == device_kind::mouse);
}

// Queues a kind-1 ring entry with the raw reading and holds the row at 1 until now plus pulse_us
// microseconds, saturating at the largest time: pulse_us 50000 at 1 s ends at 1.05 s. Retriggering
// a running pulse is counted and moves its deadline later; the cached earliest end only ever moves
// earlier here, and end_due_pulses recomputes it.
void start_pulse(live_input_data &d, binding_state &state, const input_binding &binding, float reading) noexcept
{
    if (state.pulse_deadline_ns != 0)
        ++d.pulses_retriggered;
    queue_ring_entry(d, state.action_index, 1, reading, d.now_ns);
    state.value = 1.0f;
    const std::uint64_t length = std::uint64_t{binding.pulse_us} * 1000;
    state.pulse_deadline_ns = d.now_ns > kNoTime - length ? kNoTime : d.now_ns + length;
    if (d.next_pulse_end_ns == 0 || state.pulse_deadline_ns < d.next_pulse_end_ns)
        d.next_pulse_end_ns = state.pulse_deadline_ns;
}

// One binding state reached by an event: v is the reading, previous the element's value before it.
void update_binding(live_input_data &d, binding_state &state, float v, float previous) noexcept
{
    // Captured input disarms every row it reaches and leaves its value alone.
    if (d.captured) {
        // The editor owns the input; the binding may only fire again after a release seen later.
        state.armed = 0;
        return;
    }
    const input_binding &binding = d.profile.bindings[state.binding_index];
    const float scaled = v * binding.scale;
    switch (binding.mode) {
    // Axis rows take the shaped reading; relative rows add the scaled step to their action's total
    // and queue it as its own ring entry without changing the row; absolute rows keep the raw
    // reading.
    case binding_mode::axis:
        state.armed = 1;
        state.value = element_value(v, binding);
        return;
    case binding_mode::relative:
        state.armed = 1;
        if (state.action_index < d.relative_totals.size())
            d.relative_totals[state.action_index] += static_cast<double>(scaled);
        if (scaled != 0.0f)
            queue_ring_entry(d, state.action_index, 0, scaled, d.now_ns);
        return;
    case binding_mode::absolute:
        state.armed = 1;
        state.value = v;
        return;
    case binding_mode::digital:
    case binding_mode::pulse:
    case binding_mode::continuous_button:
        break;
    }
    const bool relative = binding.element.kind == element_kind::relative;
    if (!state.armed) {
        // A control held when the binding appeared (or capture ended) must come to rest first.
        if (!relative) {
            // With release 0.3 and scale 1, a trigger held at 0.8 stays disarmed until it reads
            // 0.3 or less.
            if (scaled <= binding.release)
                state.armed = 1;
            return;
        }
        state.armed = 1; // relative motion has no rest position to wait for
    }
    // Digital rows and pulse-less continuous buttons keep press and release hysteresis:
    // element_axis_value gets the row's current value with the reading.
    const bool hysteresis = binding.mode == binding_mode::digital
        || (binding.mode == binding_mode::continuous_button && binding.pulse_us == 0);
    if (hysteresis) {
        state.value = element_axis_value(v, binding, state.value);
        return;
    }
    // Notes and relative steps are edges by themselves; other elements must cross the threshold.
    const bool edge = relative || binding.element.kind == element_kind::note
        ? scaled >= binding.press
        : scaled >= binding.press && previous * binding.scale < binding.press;
    // With press 0.5, a button going from 0.4 to 0.6 fires, one going from 0.6 to 0.7 does not,
    // and a note at 0.7 fires each time.
    if (edge)
        start_pulse(d, state, binding, v);
}

// Nothing to do until the earliest deadline is reached; then one pass ends every due pulse and
// finds the earliest one still running.
void end_due_pulses(live_input_data &d) noexcept
{
    if (d.next_pulse_end_ns == 0 || d.next_pulse_end_ns > d.now_ns)
        return;
    std::uint64_t next = 0;
    for (binding_state &state : d.binding_states) {
        if (state.pulse_deadline_ns == 0)
            continue;
        if (state.pulse_deadline_ns <= d.now_ns) {
            state.pulse_deadline_ns = 0;
            state.value = 0.0f;
        } else if (next == 0 || state.pulse_deadline_ns < next) {
            next = state.pulse_deadline_ns;
        }
    }
    d.next_pulse_end_ns = next;
}

// Relative-incremental positions on this device and element move by reading times sensitivity,
// clamped like absolute ones: a step of 4 at sensitivity 0.01 adds 0.04.
void move_positions_by_delta(live_input_data &d, const input_event &event) noexcept
{
    for (position_state &state : d.position_states) {
        if (state.device_id != event.device_id)
            continue;
        const position_mapping &position = d.profile.positions[state.position_index];
        if (!(position.element == event.element) || position.mode != position_mode::relative_incremental)
            continue;
        const bool pedal = state.action_index < d.actions.size() && d.actions[state.action_index].kind == action_kind::pedal;
        const double lower = pedal ? 0.0 : -1.0;
        const double step = static_cast<double>(event.value) * static_cast<double>(position.sensitivity);
        state.value = std::clamp(state.value + (position.reverse ? -step : step), lower, 1.0);
    }
}

} // namespace

// Pulses end before evaluation, so a pulse that expires at now_ns already reads 0 in the outputs.
void run_clock(live_input_data &d) noexcept
{
    expire_learning(d);
    end_due_pulses(d);
    evaluate(d, d.now_ns);
}

bool accept_event(live_input_data &d, const input_event &event) noexcept
{
    const auto found = d.devices.find(event.device_id);
    if (found == d.devices.end() || !element_value_valid(event.element, event.value)) {
        ++d.events_rejected;
        return false;
    }
    device_entry &device = found->second;
    element_state *element = device.find(event.element);
    if (!element) {
        ++d.events_rejected;
        return false;
    }
    // Staleness is per element; an event timed equal to the element's last is accepted.
    if (event.time_ns < element->last_time_ns) {
        ++d.events_stale;
        return false;
    }

    const float previous = element->value;
    const element_kind kind = event.element.kind;
    element->value = event.value;
    element->has_value = 1;
    // Relative totals add up every delta, clamped to plus or minus 1e12.
    if (kind == element_kind::relative) {
        element->relative_total = std::clamp(element->relative_total + static_cast<double>(event.value),
                                             -kMaxRelativeTotal, kMaxRelativeTotal);
    }
    element->last_time_ns = event.time_ns;
    // While captured, a positive press on a note or mouse button is remembered with its time.
    if (d.captured && kind != element_kind::relative && event.value > 0.0f && records_press(device, kind)) {
        element->press_value = event.value;
        element->press_time_ns = event.time_ns;
    }

    // Marking input_seen and active lets these rows read the element again after set_captured
    // cleared them.
    for (aim_state &aim : d.aim_states) {
        if (aim.device_id != event.device_id)
            continue;
        const aim_mapping &mapping = d.profile.aims[aim.aim_index];
        if (mapping.x == event.element || mapping.y == event.element)
            aim.input_seen = 1;
    }
    for (position_state &position : d.position_states) {
        if (position.device_id == event.device_id && d.profile.positions[position.position_index].element == event.element)
            position.active = 1;
    }

    // Timed work runs at the raised clock before the event changes any binding, so due pulses end
    // first.
    raise_clock(d, event.time_ns);
    // Learning expires before the observer runs, so an event at or after the deadline cannot
    // complete a ticket.
    run_clock(d);
    ++d.events_accepted;
    // The baseline is the element's value when the ticket opened, so learning measures movement
    // from then, not from the last reading.
    observe_learning(d, event, previous, element->learning_baseline);

    const std::uint32_t code = element_code(event.element);
    // Slots are sorted by device then element code, so this finds the first slot of the event's
    // key and the loop visits all of its rows in table order.
    const auto first = std::lower_bound(d.binding_slots.begin(), d.binding_slots.end(), event.device_id,
                                        [code](const binding_slot &slot, std::uint64_t device) {
                                            return slot.device_id < device
                                                || (slot.device_id == device && slot.element_code < code);
                                        });
    for (auto slot = first; slot != d.binding_slots.end() && slot->device_id == event.device_id
         && slot->element_code == code;
         ++slot) {
        update_binding(d, d.binding_states[slot->row], event.value, previous);
    }

    // Aims follow relative motion unless captured without aim_while_captured; positions move only
    // while not captured.
    if (!d.captured || d.aim_while_captured)
        move_relative_aims(d, event);
    if (!d.captured)
        move_positions_by_delta(d, event);
    // A second evaluation publishes the binding and motion updates made after the first.
    evaluate(d, d.now_ns);
    return true;
}

bool LiveInputState::push_event(const input_event &event)
{
    const std::lock_guard lock(d->mutex);
    return accept_event(*d, event);
}

void LiveInputState::advance(std::uint64_t time_ns)
{
    const std::lock_guard lock(d->mutex);
    raise_clock(*d, time_ns);
    run_clock(*d);
}

void LiveInputState::set_captured(bool captured, std::uint64_t time_ns, bool aim_while_captured)
{
    const std::lock_guard lock(d->mutex);
    raise_clock(*d, time_ns);
    // The clock is raised even when nothing changes.
    if (captured == static_cast<bool>(d->captured) && aim_while_captured == static_cast<bool>(d->aim_while_captured))
        return;
    // Any open learning ticket ends as cancelled, and learning needs capture to begin.
    end_learning(*d, 3);
    d->captured = captured ? 1 : 0;
    d->aim_while_captured = aim_while_captured ? 1 : 0;
    for (harlix::aim_state &aim : d->aim_states) {
        aim.sample_valid = 0;
        aim.input_seen = 0;
        aim.last_time_ns = 0;
    }
    for (position_state &position : d->position_states) {
        position.value = 0.0;
        position.last_time_ns = 0;
        position.active = 0;
    }
    for (auto &[id, device] : d->devices) {
        for (device_element &element : device.elements) {
            element.state.press_value = 0.0f;
            element.state.press_time_ns = 0;
        }
    }
    reset_press_counts(*d);
    std::fill(d->relative_totals.begin(), d->relative_totals.end(), 0.0);
    d->next_pulse_end_ns = 0;
    for (binding_state &state : d->binding_states) {
        state.value = 0.0f;
        state.pulse_deadline_ns = 0;
        const input_binding &binding = d->profile.bindings[state.binding_index];
        const auto device = d->devices.find(state.device_id);
        const element_state *element = device == d->devices.end() ? nullptr : device->second.find(binding.element);
        const float current = element ? element->value : 0.0f;
        // A row is armed only when not capturing and its element already rests at or below release
        // once scaled; with release 0.2, a trigger held at 0.5 waits for a release.
        state.armed = !captured && binding.release >= current * binding.scale ? 1 : 0;
    }
    evaluate(*d, d->now_ns);
}

} // namespace harlix
