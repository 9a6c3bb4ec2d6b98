/*
 * Looks up elements inside a device entry, provides helpers shared by the runtime's other files,
 * and handles the calls that register a device or change its state. A device entry keeps its
 * elements sorted by element code, which find relies on for binary search. add_device builds that
 * order outside the lock, then inserts and reroutes under the lock, undoing the insert if routing
 * fails. remove_device only clears a device's absolute readings and aim samples; the entry stays
 * until disconnect_device erases it.
 */
#include "live_input_state.h"

#include "input_device.h"
#include "live_input_data.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace harlix {

element_state *device_entry::find(const input_element &key) noexcept
{
    return const_cast<element_state *>(std::as_const(*this).find(key));
}

const element_state *device_entry::find(const input_element &key) const noexcept
{
    // Binary search, so the elements must be sorted by element code, as add_device leaves them.
    const std::uint32_t code = element_code(key);
    const auto it = std::lower_bound(elements.begin(), elements.end(), code,
                                     [](const device_element &e, std::uint32_t c) { return element_code(e.key) < c; });
    if (it == elements.end() || element_code(it->key) != code)
        return nullptr;
    return &it->state;
}

std::size_t action_index_of(const std::vector<catalog_action> &actions, const std::string &id) noexcept
{
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (actions[i].id == id)
            return i;
    }
    return actions.size();
}

void reset_press_counts(live_input_data &d) noexcept
{
    d.press_counts.fill(0);
    // Zero is skipped when the epoch wraps, so a reset never yields epoch 0.
    if (++d.press_epoch == 0)
        d.press_epoch = 1;
}

LiveInputState::LiveInputState()
    : d(std::make_unique<live_input_data>())
{
}

LiveInputState::~LiveInputState() = default;

std::uint64_t LiveInputState::add_device(device_descriptor descriptor, const std::vector<element_sample> &initial)
{
    validate_device(descriptor);
    device_entry entry;
    entry.descriptor = std::move(descriptor);
    entry.elements.reserve(entry.descriptor.elements.size());
    for (const input_element &key : entry.descriptor.elements)
        entry.elements.push_back({key, {}});
    std::sort(entry.elements.begin(), entry.elements.end(),
              [](const device_element &a, const device_element &b) { return element_code(a.key) < element_code(b.key); });
    // Each initial sample must name one of the device's elements and carry a valid value, or the
    // call throws before locking. A repeated element keeps its last value.
    for (const element_sample &sample : initial) {
        element_state *state = entry.find(sample.element());
        if (!state || !element_value_valid(sample.element(), sample.value))
            throw std::invalid_argument("Invalid initial input state");
        state->value = sample.value;
        state->has_value = 1;
    }

    const std::lock_guard lock(d->mutex);
    if (d->devices.size() >= live_input_max_devices || d->next_device_id == std::numeric_limits<std::uint64_t>::max())
        throw std::runtime_error("Input device capacity exhausted");
    const std::uint64_t id = d->next_device_id;
    const auto inserted = d->devices.emplace(id, std::move(entry)).first;
    try {
        rebuild_routing(*d);
    } catch (...) {
        // The insert is undone on failure, and next_device_id advances only on success, so a
        // failed add uses up no id.
        d->devices.erase(inserted);
        throw;
    }
    ++d->next_device_id;
    reset_press_counts(*d);
    return id;
}

void LiveInputState::remove_device(std::uint64_t device_id)
{
    const std::lock_guard lock(d->mutex);
    const auto it = d->devices.find(device_id);
    if (it == d->devices.end())
        return;
    // The entry and its routing stay in place: absolute elements lose their reading, aims on the
    // device lose their sample, and then outputs are re-evaluated.
    for (device_element &element : it->second.elements) {
        if (element.key.kind == element_kind::absolute)
            element.state.has_value = 0;
    }
    for (harlix::aim_state &aim : d->aim_states) {
        if (aim.device_id == device_id) {
            aim.sample_valid = 0;
            aim.last_time_ns = 0;
        }
    }
    evaluate(*d, d->now_ns);
}

void LiveInputState::set_pointer_domain(std::uint64_t device_id, std::uint32_t domain)
{
    // Domains 0 to 5 are accepted. An unknown device is ignored, and nothing is re-evaluated.
    if (domain > 5)
        throw std::invalid_argument("Invalid pointer domain");
    const std::lock_guard lock(d->mutex);
    const auto it = d->devices.find(device_id);
    if (it != d->devices.end())
        it->second.descriptor.pointer_domain = domain;
}

} // namespace harlix
