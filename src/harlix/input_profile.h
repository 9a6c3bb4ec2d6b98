#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The in-memory form of one game's input profile: which devices fill the game's device roles and
// how their elements drive the game's actions. Plain value records that own their strings and
// vectors, so copies are deep; the JSON form (input_profile_codec.h) uses the same keys and numbers.
namespace harlix {

// What sort of element of a device a binding reads. Kinds 6, 7, 8, 10 and 11 are the MIDI kinds.
enum class element_kind : std::uint8_t {
    key = 0,
    button = 1,
    axis = 2,
    relative = 3,
    absolute = 4,
    contact = 5,
    note = 6,
    control_change = 7,
    pitch_bend = 8,
    hat = 9,
    poly_pressure = 10,
    channel_pressure = 11,
};

// How a bound element drives its action.
enum class binding_mode : std::uint8_t {
    digital = 0,
    axis = 1,
    relative = 2,
    absolute = 3,
    pulse = 4,
    continuous_button = 5, // version 5 and later
};

// What sort of action a game's catalogue offers.
enum class action_kind : std::uint8_t {
    digital = 0,
    axis = 1,
    relative = 2,
    coordinate = 3,
    pedal = 4,
};

// The device classes of the device inventory.
enum class device_kind : std::uint8_t {
    keyboard = 0,
    mouse = 1,
    controller = 2,
    joystick = 3,
    other = 4,
    midi = 5,
};

// How the two source elements of a light-gun aim move it.
enum class aim_mode : std::uint32_t {
    absolute = 0,
    relative = 1,
    stick_position = 2,
    stick_motion = 3,
};

// How the source element of a head-position axis moves it.
enum class position_mode : std::uint32_t {
    relative_incremental = 0,
    axis_incremental = 1,
    axis_absolute = 2,
};

// True for the MIDI element kinds (note, control change, pitch bend, poly and channel pressure).
bool is_midi_kind(element_kind kind) noexcept;

// One device role: the device (or, for an aggregate role, every device of a backend) that the
// bindings, aims and positions naming the role read from.
struct device_role {
    std::string id;
    std::string backend;
    std::string key; // device selector; empty for an aggregate role
    device_kind kind = device_kind::keyboard;
    bool aggregate = false;
    bool manual = false; // version 3 and later

    friend bool operator==(const device_role &, const device_role &) = default;
};

// One source element of a device: the same triple identifies elements in device descriptors.
struct input_element {
    element_kind kind = element_kind::key;
    std::uint16_t index = 0;
    std::uint8_t channel = 0; // MIDI channel for the MIDI kinds, 0 otherwise

    // The index and channel ranges of the element's kind.
    bool valid() const noexcept;

    friend bool operator==(const input_element &, const input_element &) = default;
};

// Endpoint calibration of an axis source (version 4 and later).
struct axis_calibration {
    bool enabled = false;
    bool unipolar = false;
    float minimum = -1.0f;
    float center = 0.0f;
    float maximum = 1.0f;

    // All five members, the floats by value: a NaN member never compares equal.
    friend bool operator==(const axis_calibration &, const axis_calibration &) = default;
};

// One element of a role's device bound to one action.
struct input_binding {
    std::string action;
    std::string role;
    input_element element;
    binding_mode mode = binding_mode::digital;
    float scale = 0.0f; // gain; validation refuses 0, so code building bindings sets it
    float deadzone = 0.0f;
    float press = 0.0f;
    float release = 0.0f;
    std::uint32_t pulse_us = 0;
    axis_calibration calibration;
    float output = 1.0f; // version 5 and later

    friend bool operator==(const input_binding &, const input_binding &) = default;
};

// A light-gun aim fed by two elements of one device (version 6 and later).
struct aim_mapping {
    std::string x_action;
    std::string y_action;
    std::string role;
    input_element x{element_kind::absolute, 0, 0};
    input_element y{element_kind::absolute, 1, 0};
    aim_mode mode = aim_mode::absolute;
    float sensitivity_x = 0.0025f;
    float sensitivity_y = 0.0025f;
    float speed_x = 1.0f;
    float speed_y = 1.0f;
    float deadzone = 0.12f;
    float exponent = 1.0f;
    bool reverse_x = false;
    bool reverse_y = false;
    // Row-major 2x3 affine map: x' = c0*x + c1*y + c2, y' = c3*x + c4*y + c5.
    std::array<float, 6> calibration{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    // Derived from the display binding of `surface`; never written to JSON.
    std::string display;
    std::string surface;

    friend bool operator==(const aim_mapping &, const aim_mapping &) = default;
};

// A game screen bound to a host display (version 6 and later).
struct display_binding {
    std::string surface;
    std::string display;

    friend bool operator==(const display_binding &, const display_binding &) = default;
};

// One head-position axis fed by one element (version 7 and later).
struct position_mapping {
    std::string action;
    std::string role;
    std::string recenter;
    input_element element{element_kind::axis, 0, 0};
    position_mode mode = position_mode::axis_absolute;
    float sensitivity = 0.0025f;
    float speed = 1.0f;
    float deadzone = 0.12f;
    float exponent = 1.0f;
    bool reverse = false;

    friend bool operator==(const position_mapping &, const position_mapping &) = default;
};

// One action of a game's action catalogue, in catalogue order.
struct catalog_action {
    std::string id;
    action_kind kind = action_kind::digital;

    friend bool operator==(const catalog_action &, const catalog_action &) = default;
};

// One game's input profile.
struct input_profile {
    std::uint32_t version = 5;
    std::string game;
    std::vector<device_role> roles;
    std::vector<input_binding> bindings;
    std::vector<aim_mapping> aims;
    std::vector<display_binding> displays;
    std::vector<position_mapping> positions;

    input_profile() = default;
    input_profile(const input_profile &) = default;
    input_profile &operator=(const input_profile &) = default;
    // The live runtime takes a profile over by move: the source keeps its version and is left
    // with an empty game and empty vectors, whatever the library's moved-from state would be.
    input_profile(input_profile &&other) noexcept;
    input_profile &operator=(input_profile &&other) noexcept;
    ~input_profile() = default;

    friend bool operator==(const input_profile &, const input_profile &) = default;
};

} // namespace harlix
