/*
 * Builds test devices, element and sample helpers, a standard action catalogue and roles, and a
 * Rig that pairs a LiveInputState with a profile the test edits before installing it. A test adds
 * bindings, aims or positions to Rig::profile and calls install, which hands copies of the profile
 * and catalogue to apply_profile. It then reads results back by action id through output,
 * press_count or drain. Rig turns an id into its position in the actions vector, so the order in
 * standard_actions is the index every lookup uses.
 */
#pragma once

// Devices, a catalogue and a profile builder shared by the live input runtime's tests: a rig is a
// runtime plus the profile it will install, so each test adds only the bindings it is about.

#include "live_input_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace live_fixtures {

using namespace harlix;

// Each element helper builds {kind, index, channel}; only note and cc take a channel, and the rest
// fix it at 0.
inline input_element key(std::uint16_t i) { return {element_kind::key, i, 0}; }
inline input_element button(std::uint16_t i) { return {element_kind::button, i, 0}; }
inline input_element axis(std::uint16_t i) { return {element_kind::axis, i, 0}; }
inline input_element relative(std::uint16_t i) { return {element_kind::relative, i, 0}; }
inline input_element absolute(std::uint16_t i) { return {element_kind::absolute, i, 0}; }
inline input_element note(std::uint16_t i, std::uint8_t channel = 0) { return {element_kind::note, i, channel}; }
inline input_element cc(std::uint16_t i, std::uint8_t channel = 0) { return {element_kind::control_change, i, channel}; }

// Copies the element's kind, index and channel into the sample, so a sample always names the same
// element the helper built.
inline element_sample sample(input_element e, float value) { return {e.kind, e.index, e.channel, value}; }

inline device_descriptor device(std::string backend, std::string key, device_kind kind, std::vector<input_element> elements)
{
    device_descriptor d;
    d.backend = std::move(backend);
    // The name is built from key before key is moved out on the next line; swapping the two lines
    // would read a moved-from string.
    d.name = "Device " + key;
    d.key = std::move(key);
    d.kind = kind;
    d.elements = std::move(elements);
    return d;
}

// The devices the standard roles below look for.
inline device_descriptor pad(std::string key = "pad-0")
{
    // Eight buttons (0 to 7) then six axes (0 to 5): fourteen elements.
    std::vector<input_element> elements;
    for (std::uint16_t i = 0; i < 8; ++i)
        elements.push_back(button(i));
    for (std::uint16_t i = 0; i < 6; ++i)
        elements.push_back(axis(i));
    return device("xinput", std::move(key), device_kind::controller, elements);
}

inline device_descriptor mouse(std::string key = "mouse-0")
{
    return device("pointer", std::move(key), device_kind::mouse,
                  {button(0), button(1), button(2), relative(0), relative(1), relative(2), absolute(0), absolute(1)});
}

inline device_descriptor keyboard(std::string key = "kbd-0")
{
    std::vector<input_element> elements;
    for (std::uint16_t i = 4; i < 100; ++i)
        elements.push_back(live_fixtures::key(i));
    return device("keyboard", std::move(key), device_kind::keyboard, elements);
}

inline device_descriptor gun(std::string key = "gun-0")
{
    // Two absolute axes and one button.
    return device("rawinput", std::move(key), device_kind::other, {absolute(0), absolute(1), button(0)});
}

inline device_descriptor midi(std::string key = "midi-0")
{
    std::vector<input_element> elements;
    // 128 notes, then eight control changes, all on channel 0, then one pitch bend: 137 elements.
    for (std::uint16_t i = 0; i < 128; ++i)
        elements.push_back(note(i));
    for (std::uint16_t i = 0; i < 8; ++i)
        elements.push_back(cc(i));
    elements.push_back({element_kind::pitch_bend, 0, 0});
    return device("midi", std::move(key), device_kind::midi, elements);
}

inline input_event make_event(std::uint64_t device, input_element element, float value, std::uint64_t time)
{
    return {device, element, value, time};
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

inline input_binding bind(std::string action, std::string roleId, input_element element,
                          binding_mode mode = binding_mode::digital)
{
    input_binding b;
    b.action = std::move(action);
    b.role = std::move(roleId);
    b.element = element;
    b.mode = mode;
    // Defaults every binding shares unless a test changes them: scale 1, press 0.5, release 0.25.
    b.scale = 1.0f;
    b.press = 0.5f;
    b.release = 0.25f;
    return b;
}

inline std::vector<catalog_action> standard_actions()
{
    // The position in this list is the action index Rig uses: fire is 0, coin 1, steer 2, through
    // recenter at 10.
    return {
        {"fire", action_kind::digital},  {"coin", action_kind::digital},       {"steer", action_kind::axis},
        {"gas", action_kind::pedal},     {"spin", action_kind::relative},      {"cursor", action_kind::coordinate},
        {"gun-x", action_kind::coordinate}, {"gun-y", action_kind::coordinate}, {"lean", action_kind::axis},
        {"crouch", action_kind::pedal},  {"recenter", action_kind::digital},
    };
}

inline std::vector<device_role> standard_roles()
{
    // Only the keys role is aggregate, and it is the only one with an empty key; each other role
    // names one device key that the devices above use by default.
    return {
        role("pad", "xinput", "pad-0", device_kind::controller),
        role("mouse", "pointer", "mouse-0", device_kind::mouse),
        role("keys", "keyboard", "", device_kind::keyboard, true),
        role("gun", "rawinput", "gun-0", device_kind::other),
        role("midi", "midi", "midi-0", device_kind::midi),
    };
}

inline aim_mapping aim(std::string roleId, aim_mode mode, input_element x, input_element y)
{
    aim_mapping a;
    // Every aim built here feeds the gun-x and gun-y actions; only role, mode and the two elements
    // vary.
    a.x_action = "gun-x";
    a.y_action = "gun-y";
    a.role = std::move(roleId);
    a.mode = mode;
    a.x = x;
    a.y = y;
    return a;
}

inline position_mapping position(std::string action, input_element element, position_mode mode)
{
    position_mapping p;
    p.action = std::move(action);
    // Every position built here reads from the pad role and takes its recenter action from
    // "recenter".
    p.role = "pad";
    p.recenter = "recenter";
    p.element = element;
    p.mode = mode;
    return p;
}

// A runtime and the profile it is about to install.
struct Rig {
    LiveInputState state;
    // A test may edit this before install; action() searches this same vector, so any change also
    // shifts the indices it returns.
    std::vector<catalog_action> actions = standard_actions();
    input_profile profile;

    Rig()
    {
        profile.version = 7;
        profile.game = "rig-game";
        profile.roles = standard_roles();
    }

    // Copies are passed, so the Rig keeps its own profile and actions for later lookups and for a
    // repeated install.
    void install() { state.apply_profile(input_profile(profile), std::vector<catalog_action>(actions)); }

    std::size_t action(const std::string &id) const
    {
        for (std::size_t i = 0; i < actions.size(); ++i) {
            if (actions[i].id == id)
                return i;
        }
        // An unknown id yields actions.size(), one past the end, so readings.at in press_count
        // throws std::out_of_range instead of reading another action.
        return actions.size();
    }

    float output(const std::string &id) const { return state.output_values().at(action(id)); }

    std::uint64_t press_count(const std::string &id) const
    {
        // One reading per catalogue action; snapshot gets an empty second argument.
        std::vector<output_reading> readings(actions.size());
        state.snapshot(readings, {});
        return readings.at(action(id)).press_count;
    }

    std::vector<ring_entry> drain()
    {
        // Sized to the full capacity first, then shrunk to the count drain_events returns.
        std::vector<ring_entry> entries(live_ring_size);
        entries.resize(state.drain_events(entries));
        return entries;
    }

    // The ring entries of one action.
    std::vector<ring_entry> drain(const std::string &id)
    {
        // Keeps only entries whose action index matches; the entries of every other action that
        // drain() returned are not passed back to the caller.
        std::vector<ring_entry> mine;
        for (const ring_entry &entry : drain()) {
            // The id's index is cast to the entry's int16 field type before comparing.
            if (entry.action_index == static_cast<std::int16_t>(action(id)))
                mine.push_back(entry);
        }
        return mine;
    }

    // Capacity of the buffer one drain() call hands to drain_events.
    static constexpr std::size_t live_ring_size = 2048;
};

} // namespace live_fixtures
