#pragma once

// The state behind a LiveInputState handle and the steps its members share. Private to the
// runtime's sources: nothing outside them sees these records.

#include "live_input_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace harlix {

// The fixed per-action arrays (press counts, the evaluation's working arrays) bound the action
// catalogue; profile validation holds every catalogue to it.
inline constexpr std::size_t live_input_max_actions = 128;
inline constexpr std::size_t live_input_ring_capacity = 2048;
inline constexpr std::size_t live_input_max_devices = 64;

struct element_state {
    float value = 0.0f;
    std::uint8_t has_value = 0;
    double relative_total = 0.0; // relative elements: every delta so far, within +-1e12
    std::uint64_t last_time_ns = 0;
    float learning_baseline = 0.0f; // the value when the current learning ticket opened
    float press_value = 0.0f;       // the latest press seen while captured
    std::uint64_t press_time_ns = 0;
};

struct device_element {
    input_element key;
    element_state state;
};

// A registered device. Its elements never change after registration, so they sit in a vector
// sorted by key: an ordered table searched by halving, with no allocation per lookup.
struct device_entry {
    device_descriptor descriptor;
    std::vector<device_element> elements;

    element_state *find(const input_element &key) noexcept;
    const element_state *find(const input_element &key) const noexcept;
};

// One (binding, device) pair that can feed an action.
struct binding_state {
    std::uint64_t device_id = 0;
    std::uint64_t binding_index = 0;
    std::uint64_t action_index = 0; // the catalogue size when the action is absent
    float value = 0.0f;
    std::uint8_t armed = 0;
    std::uint64_t pulse_deadline_ns = 0; // 0 while no pulse runs
};

// One (aim, device) pair.
struct aim_state {
    std::uint64_t device_id = 0;
    std::uint64_t aim_index = 0;
    std::uint64_t x_action_index = 0;
    std::uint64_t y_action_index = 0;
    double sample_x = 0.5;
    double sample_y = 0.5;
    std::uint8_t sample_valid = 0;
    std::uint64_t last_time_ns = 0;
    std::uint64_t relative_device = 0; // the device the sample was started for
    double out_x = 0.5;
    double out_y = 0.5;
    std::uint8_t out_valid = 0;
    std::uint8_t out_off_surface = 0;
    std::uint8_t input_seen = 1;
};

// One (position mapping, device) pair.
struct position_state {
    std::uint64_t device_id = 0;
    std::uint64_t position_index = 0;
    std::uint64_t action_index = 0;
    std::uint64_t recenter_action_index = 0; // the catalogue size for none
    double value = 0.0;
    std::uint64_t last_time_ns = 0;
    std::uint8_t active = 0;
};

// One binding state as the evaluation visits it: its row and its action.
struct binding_ref {
    std::uint32_t row = 0;
    std::uint32_t action = 0;
};

// The binding states sorted by how they combine into their actions, each list in table order.
// Contributions only ever combine within one action, and an action has one kind, so visiting
// the lists one after another gives the same result as one pass over the table, without a
// branch on the kind per row. Rows of absent actions are in none of them.
struct binding_groups {
    std::vector<binding_ref> digital;    // the largest contribution
    std::vector<binding_ref> axis;       // the largest magnitude, the earlier on a tie
    std::vector<binding_ref> pedal;      // the largest after clamping to 0..1
    std::vector<binding_ref> coordinate; // the last contribution
    std::vector<binding_ref> positive;   // continuous buttons pushing towards 1
    std::vector<binding_ref> negative;   // continuous buttons pushing towards -1
};

// The element states an aim row reads. Element states never move while their device stays
// registered (its element table is fixed at registration and the device map's nodes stay put),
// so rows can point at them; the pointers are set again whenever the rows or the devices change.
struct aim_inputs {
    const element_state *x = nullptr;
    const element_state *y = nullptr;
};

// Binding states by (device, element), so an event reaches its rows without a pass over the
// table; rows of one key stay in table order.
struct binding_slot {
    std::uint64_t device_id = 0;
    std::uint32_t element_code = 0;
    std::uint32_t row = 0;
};

struct live_input_data {
    std::mutex mutex;
    input_profile profile;
    std::vector<catalog_action> actions;
    std::vector<float> outputs;
    std::array<std::uint64_t, live_input_max_actions> press_counts{};
    std::uint64_t press_epoch = 1;
    std::vector<double> relative_totals;
    std::map<std::uint64_t, device_entry> devices;
    std::vector<role_route> role_routes;
    std::vector<binding_state> binding_states;
    std::vector<aim_state> aim_states;
    std::vector<position_state> position_states;
    std::map<std::string, aim_surface, std::less<>> aim_surfaces;
    std::uint8_t aim_while_captured = 0;
    std::uint64_t next_device_id = 1;
    std::uint8_t captured = 0;
    std::uint64_t now_ns = 0;
    std::uint64_t events_accepted = 0;
    std::uint64_t events_rejected = 0;
    std::uint64_t events_stale = 0;
    std::uint64_t ring_dropped = 0;
    std::uint64_t pulses_retriggered = 0;
    std::uint64_t profile_generation = 0;
    std::array<ring_entry, live_input_ring_capacity> ring{};
    std::uint64_t ring_head = 0;
    std::uint64_t ring_count = 0;
    std::uint64_t learning_ticket = 0;
    std::int32_t learning_state = 0;
    input_event learned_event;
    std::uint32_t learning_target = 0;
    std::uint64_t learning_device = 0;
    std::uint64_t next_learning_ticket = 1;
    std::uint64_t learning_started_ns = 0;
    std::uint64_t learning_deadline_ns = 0;

    // Derived from binding_states at every routing change.
    binding_groups groups;
    std::vector<binding_slot> binding_slots;
    std::vector<aim_inputs> aim_elements;                 // beside aim_states
    std::vector<const element_state *> position_elements; // beside position_states
    // The earliest deadline of a running pulse, 0 while none runs: most evaluations then need
    // no pass over the table to end pulses.
    std::uint64_t next_pulse_end_ns = 0;
};

// kind, index and channel packed so that numeric order is key order.
inline std::uint32_t element_code(const input_element &key) noexcept
{
    return (static_cast<std::uint32_t>(key.kind) << 24) | (static_cast<std::uint32_t>(key.index) << 8) | key.channel;
}

// The catalogue position of an action id; the catalogue size when it has none.
std::size_t action_index_of(const std::vector<catalog_action> &actions, const std::string &id) noexcept;

// Raises the clock; it never goes back.
inline void raise_clock(live_input_data &d, std::uint64_t time_ns) noexcept
{
    if (time_ns > d.now_ns)
        d.now_ns = time_ns;
}

// Zeroes the press counts and moves the epoch on (0 is skipped, so callers can use it as "none").
void reset_press_counts(live_input_data &d) noexcept;

// Evaluation (live_input_evaluation.cpp): recomputes every output at `time_ns` and queues a ring
// entry for each change.
void evaluate(live_input_data &d, std::uint64_t time_ns) noexcept;
void queue_ring_entry(live_input_data &d, std::size_t action, std::uint8_t kind, float value,
                      std::uint64_t time_ns) noexcept;

// Events (live_input_events.cpp).
bool accept_event(live_input_data &d, const input_event &event) noexcept;
// The time-driven part of advance at now_ns: learning expiry, due pulses, evaluation.
void run_clock(live_input_data &d) noexcept;

// Aims (live_input_aim.cpp).
void evaluate_aims(live_input_data &d, std::uint64_t time_ns) noexcept;
void move_relative_aims(live_input_data &d, const input_event &event) noexcept;

// Learning (live_input_learning.cpp).
void expire_learning(live_input_data &d) noexcept;
// Ends the current ticket, whatever its state, with `state` (3 cancelled, 5 device removed).
void end_learning(live_input_data &d, std::int32_t state) noexcept;
void observe_learning(live_input_data &d, const input_event &event, float previous, float baseline) noexcept;

// Routing (live_input_routing.cpp): ties roles to devices and rebuilds the state tables, keeping
// the rows that stay; then evaluates at now_ns. Throws only on allocation failure, before any
// change.
void rebuild_routing(live_input_data &d);
// Points the aim and position rows at their element states in this state's own device table.
void point_rows_at_elements(live_input_data &d) noexcept;

} // namespace harlix
