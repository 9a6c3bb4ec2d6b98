#pragma once

#include "input_profile.h"

#include <cstdint>
#include <string>
#include <vector>

// The plain records that go into and come out of the live input runtime (live_input_state.h).
// Everything handed out is a copy owned by the caller.
namespace harlix {

// Orders element keys by kind, then index, then channel: the order of a device's element table
// and of every element listing.
struct element_order {
    bool operator()(const input_element &a, const input_element &b) const noexcept
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.index != b.index)
            return a.index < b.index;
        return a.channel < b.channel;
    }
};

// One element reading: an initial state given to add_device, a pointer sample, or an entry of an
// element listing.
struct element_sample {
    element_kind kind = element_kind::key;
    std::uint16_t index = 0;
    std::uint8_t channel = 0;
    float value = 0.0f;

    input_element element() const noexcept { return {kind, index, channel}; }
    friend bool operator==(const element_sample &, const element_sample &) = default;
};

// One reading of one element of a registered device, at a time on the monotonic clock.
struct input_event {
    std::uint64_t device_id = 0;
    input_element element;
    float value = 0.0f;
    std::uint64_t time_ns = 0;

    friend bool operator==(const input_event &, const input_event &) = default;
};

// A device as its input backend reports it. The runtime keeps it as given; the user fields are
// the caller's and only come back in device listings.
struct device_descriptor {
    std::string backend; // 1 to 64 of "a-z0-9_-."; matched against a role's backend
    std::string key;     // 1 to 1024 bytes, no control bytes; matched against a role's key
    std::string name;    // 1 to 256 bytes, same byte rule
    device_kind kind = device_kind::keyboard;
    std::vector<input_element> elements; // 1 to 8192, each valid, none repeated
    std::uint8_t user_flag = 0;
    std::string user_text;
    std::uint32_t user_value = 0;
    std::uint32_t pointer_domain = 0; // 1 is the game window's system cursor

    friend bool operator==(const device_descriptor &, const device_descriptor &) = default;
};

// A registered device in a device listing.
struct device_listing {
    std::uint64_t id = 0;
    device_descriptor descriptor;
};

// How a profile role found its device. Status: 0 no matching device, 1 resolved, 2 several
// devices for a role that is not an aggregate, 3 manual role (the runtime never picks for it).
struct role_route {
    std::string role;
    std::uint8_t status = 0;
    std::vector<std::uint64_t> devices; // every matching device, ascending

    friend bool operator==(const role_route &, const role_route &) = default;
};

// One queued output event: kind 0 is a value change or a relative delta, kind 1 a press.
struct ring_entry {
    std::uint64_t profile_generation = 0;
    std::uint64_t time_ns = 0;
    std::int16_t action_index = 0;
    std::uint8_t kind = 0;
    float value = 0.0f;
    std::uint64_t reserved0 = 0;
    std::uint64_t reserved1 = 0;
};

struct aim_rect {
    double x = 0.0;
    double y = 0.0;
    double width = 1.0;
    double height = 1.0;
};

// Where an aim's screen lies: `input` in sample coordinates (calibrated absolute aims only),
// `output` in the game's output range. It applies to an aim only while `display` and `surface`
// match the aim's own names.
struct aim_surface {
    std::string display;
    std::string surface;
    aim_rect input;
    aim_rect output;
    std::uint8_t enabled = 1;
};

// One aim state as the caller sees it.
struct aim_reading {
    std::string x_action;
    std::string y_action;
    std::uint64_t device_id = 0;
    double x = 0.5;
    double y = 0.5;
    std::uint8_t valid = 0;
    std::uint8_t outside = 0;
};

// The state of a learning ticket: 0 none, 1 listening, 2 learned (`event` holds what completed
// it), 3 cancelled, 4 expired, 5 device removed.
struct learning_status {
    std::uint64_t ticket = 0;
    std::int32_t state = 0;
    input_event event;
};

struct runtime_counters {
    std::uint64_t events_accepted = 0;
    std::uint64_t events_rejected = 0;
    std::uint64_t events_stale = 0;
    std::uint64_t ring_dropped = 0;
    std::uint64_t pulses_retriggered = 0;
    std::uint64_t profile_generation = 0;

    friend bool operator==(const runtime_counters &, const runtime_counters &) = default;
};

// One action's output in a snapshot.
struct output_reading {
    float value = 0.0f;
    std::uint64_t press_count = 0;
};

// One aim of the profile in a snapshot; `present` 0 marks a surplus record.
struct aim_output {
    std::uint64_t x_action_index = 0;
    std::uint64_t y_action_index = 0;
    double x = 0.5;
    double y = 0.5;
    std::uint8_t valid = 0;
    std::uint8_t outside = 0;
    std::uint8_t present = 0;
};

// An analog element's state while the editor watches a device move.
struct element_motion {
    element_kind kind = element_kind::key;
    std::uint16_t index = 0;
    std::uint8_t channel = 0;
    float value = 0.0f;
    std::uint64_t last_time_ns = 0;
    double relative_total = 0.0;
    std::uint8_t has_value = 0;
};

} // namespace harlix
