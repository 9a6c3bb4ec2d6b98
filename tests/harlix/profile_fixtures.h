/*
 * Supplies a fourteen-action catalogue and profile(version), which builds a profile whose content
 * grows with the version. Every version gets the same four roles and six bindings. Version 4 adds
 * a throttle calibration, 5 a keyboard key that also drives wheel, 6 a display and a relative gun
 * aim, and 7 two position mappings. binding_index names the binding positions so tests can reach
 * them without searching.
 */
#pragma once

// A small driving-free game with every feature an input profile can carry, shared by the harlix
// tests and the benchmark: a catalogue and a valid profile of any version 2 to 7.

#include "input_profile.h"

#include <string>
#include <vector>

namespace profile_fixtures {

using namespace harlix;

inline std::vector<catalog_action> catalog()
{
    return {
        {"coin", action_kind::digital},     {"start", action_kind::digital},
        {"wheel", action_kind::axis},       {"throttle", action_kind::pedal},
        {"spin", action_kind::relative},    {"cursor-x", action_kind::coordinate},
        {"p1-x", action_kind::coordinate},  {"p1-y", action_kind::coordinate},
        {"p2-x", action_kind::coordinate},  {"p2-y", action_kind::coordinate},
        {"lean", action_kind::axis},        {"crouch", action_kind::pedal},
        {"recenter", action_kind::digital}, {"p1-trigger", action_kind::digital},
    };
}

inline device_role role(std::string id, std::string backend, std::string key, device_kind kind, bool aggregate = false)
{
    device_role r;
    r.id = std::move(id);
    r.backend = std::move(backend);
    r.key = std::move(key);
    r.kind = kind;
    r.aggregate = aggregate;
    return r;
}

inline input_binding binding(std::string action, std::string roleId, element_kind kind, std::uint16_t index,
                             binding_mode mode)
{
    input_binding b;
    b.action = std::move(action);
    b.role = std::move(roleId);
    // Channel is always 0 for bindings built here.
    b.element = {kind, index, 0};
    b.mode = mode;
    b.scale = 1.0f;
    b.press = 0.5f;
    b.release = 0.25f;
    return b;
}

// Binding positions in profile(version) for versions 5 and up; older versions lack the last one.
enum binding_index { coin_key, start_button, wheel_axis, throttle_trigger, spin_wheel, cursor_absolute, wheel_key };

inline input_profile profile(std::uint32_t version)
{
    input_profile p;
    p.version = version;
    p.game = "test-game.v1";
    p.roles = {
        role("keyboard", "keyboard", "", device_kind::keyboard, true),
        role("pad", "xinput", "pad-0", device_kind::controller),
        role("mouse", "pointer", "mouse:0", device_kind::mouse),
        role("gun", "rawinput", "\\\\?\\HID#VID_1234&PID_5678", device_kind::other),
    };
    p.bindings.push_back(binding("coin", "keyboard", element_kind::key, 6, binding_mode::digital));
    p.bindings.push_back(binding("start", "pad", element_kind::button, 0, binding_mode::digital));
    input_binding wheel = binding("wheel", "pad", element_kind::axis, 0, binding_mode::axis);
    // Only the wheel binding gets a deadzone.
    wheel.deadzone = 0.1f;
    p.bindings.push_back(wheel);
    input_binding throttle = binding("throttle", "pad", element_kind::axis, 5, binding_mode::axis);
    if (version >= 4)
        throttle.calibration = {true, true, 0.0f, 0.0f, 1.0f};
    p.bindings.push_back(throttle);
    input_binding spin = binding("spin", "mouse", element_kind::relative, 2, binding_mode::relative);
    // The only binding whose scale differs from 1.
    spin.scale = 0.75f;
    p.bindings.push_back(spin);
    p.bindings.push_back(binding("cursor-x", "mouse", element_kind::absolute, 0, binding_mode::absolute));
    if (version >= 5) {
        // A second source for wheel: keyboard key 80 in continuous_button mode with output -1, so
        // from version 5 wheel has two bindings.
        input_binding key = binding("wheel", "keyboard", element_kind::key, 80, binding_mode::continuous_button);
        key.output = -1.0f;
        p.bindings.push_back(key);
    }
    if (version >= 6) {
        // The display string recorded here is the same one aim.display carries below, and
        // aim.surface names this entry by "main".
        p.displays.push_back({"main", "\\\\.\\DISPLAY1"});
        aim_mapping aim;
        aim.x_action = "p1-x";
        aim.y_action = "p1-y";
        aim.role = "gun";
        aim.mode = aim_mode::relative;
        aim.x = {element_kind::relative, 0, 0};
        aim.y = {element_kind::relative, 1, 0};
        aim.surface = "main";
        aim.display = "\\\\.\\DISPLAY1";
        p.aims.push_back(aim);
    }
    if (version >= 7) {
        position_mapping lean;
        lean.action = "lean";
        lean.role = "pad";
        lean.recenter = "recenter";
        lean.element = {element_kind::axis, 2, 0};
        // crouch starts as a copy of lean, so both share the pad role and the recenter action;
        // only action, axis index 3 and reverse differ.
        position_mapping crouch = lean;
        crouch.action = "crouch";
        crouch.element.index = 3;
        crouch.reverse = true;
        // Assigned rather than appended, so positions holds exactly these two.
        p.positions = {lean, crouch};
    }
    return p;
}

} // namespace profile_fixtures
