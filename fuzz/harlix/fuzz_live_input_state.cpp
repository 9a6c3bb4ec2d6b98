// Drives the live input runtime with a sequence of operations read from the input: devices
// coming and going, events, clock steps, capture switches, learning, profile installations from
// a small set, aim surfaces, pointer batches, snapshots and drains. After every operation:
// outputs and aim positions are finite, counters never fall, device ids are never given twice;
// every drain hands out at most the ring's 2048 entries, each finite and of a known generation.

#include "live_input_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using namespace harlix;

namespace {

// The top of the 64-bit clock range: time() picks stamps within 255 of it or about ten billion
// below it, and the running clock saturates here instead of wrapping.
constexpr std::uint64_t kMaxTime = std::numeric_limits<std::uint64_t>::max();

// Any broken invariant aborts, which libFuzzer reports as a crash together with the input that
// caused it.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A read cursor over the fuzz input. Reads past the end give zero instead of failing, so an
// operation cut short still completes with zeros, and done() is what ends the operation loop.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size)
        : m_data(data), m_size(size)
    {
    }

    bool done() const { return m_at >= m_size; }

    std::uint8_t byte()
    {
        // Past the end the cursor stays put and every further read is 0.
        return m_at < m_size ? m_data[m_at++] : 0;
    }

    // Consumes two bytes; u32 and u64 build on this one, taking four and eight.
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }

    std::uint32_t u32() { return u16() | (static_cast<std::uint32_t>(u16()) << 16); }

    std::uint64_t u64() { return u32() | (static_cast<std::uint64_t>(u32()) << 32); }

    // Mostly ordinary readings, sometimes the edges and bit patterns no device should send.
    float value()
    {
        // Twenty entries: a pick below 200 lands on table[pick % 20], each entry reached by ten
        // byte values (pick 37 gives table[17], minus infinity). Picks 200 to 255 read four more
        // bytes as raw float bits, which also yields NaN payloads and subnormals that the table
        // lacks.
        static const float table[] = {0.0f, 1.0f, -1.0f, 0.5f, 0.25f, -0.3f, 0.02f, 0.75f, -0.0f, 3.0f, -7.0f,
                                      1e6f, -1e6f, 1.0000001f, 2e6f, std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
        const std::uint8_t pick = byte();
        if (pick < 200)
            return table[pick % (sizeof table / sizeof table[0])];
        const std::uint32_t bits = u32();
        float f;
        // memcpy reinterprets the bits without breaking aliasing rules.
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    double real()
    {
        // Ten entries chosen by byte % 10, so byte 28 gives index 8, a NaN; aim surface rectangles
        // get zeros, subnormals, huge values, NaN and infinity as well as ordinary sizes.
        static const double table[] = {0.0, 1.0, 0.5, 0.25, -0.5, 2.0, 1e-310, 1e300,
                                       std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
        return table[byte() % (sizeof table / sizeof table[0])];
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

input_element el(element_kind kind, std::uint16_t index, std::uint8_t channel = 0) { return {kind, index, channel}; }

device_descriptor make_device(std::string backend, std::string key, device_kind kind, std::vector<input_element> elements)
{
    device_descriptor d;
    d.backend = std::move(backend);
    d.name = "Fuzz " + key;
    d.key = std::move(key);
    d.kind = kind;
    d.elements = std::move(elements);
    return d;
}

// Eight shapes chosen by pick % 8. Cases 0 and 1 build the same pad with key "pad-0", so adding
// both gives two devices with one key. Case 3 puts the pick itself in the key, so byte 3 makes
// "kbd-3" and byte 11 makes "kbd-11". Case 7 repeats an element.
device_descriptor device_template(std::uint8_t pick)
{
    // Filled only by the cases that loop; the others pass their elements inline.
    std::vector<input_element> e;
    switch (pick % 8) {
    case 0:
    case 1: // two pads with one key make the pad role ambiguous
        for (std::uint16_t i = 0; i < 8; ++i)
            e.push_back(el(element_kind::button, i));
        for (std::uint16_t i = 0; i < 6; ++i)
            e.push_back(el(element_kind::axis, i));
        e.push_back(el(element_kind::hat, 0));
        return make_device("xinput", "pad-0", device_kind::controller, e);
    case 2:
        return make_device("pointer", "mouse-0", device_kind::mouse,
                           {el(element_kind::button, 0), el(element_kind::button, 1), el(element_kind::relative, 0),
                            el(element_kind::relative, 1), el(element_kind::relative, 2), el(element_kind::absolute, 0),
                            el(element_kind::absolute, 1)});
    case 3:
        for (std::uint16_t i = 4; i < 12; ++i)
            e.push_back(el(element_kind::key, i));
        return make_device("keyboard", "kbd-" + std::to_string(pick), device_kind::keyboard, e);
    case 4:
        return make_device("rawinput", "gun-0", device_kind::other,
                           {el(element_kind::absolute, 0), el(element_kind::absolute, 1), el(element_kind::button, 0),
                            el(element_kind::contact, 0)});
    case 5:
        for (std::uint16_t i = 0; i < 4; ++i) {
            e.push_back(el(element_kind::note, i, 0));
            e.push_back(el(element_kind::note, i, 1));
            e.push_back(el(element_kind::control_change, i, 0));
            e.push_back(el(element_kind::poly_pressure, i, 2));
        }
        e.push_back(el(element_kind::pitch_bend, 0, 0));
        e.push_back(el(element_kind::channel_pressure, 0, 3));
        return make_device("midi", "midi-0", device_kind::midi, e);
    case 6:
        return make_device("dinput", "stick", device_kind::joystick,
                           {el(element_kind::axis, 0), el(element_kind::axis, 1), el(element_kind::axis, 2),
                            el(element_kind::axis, 3), el(element_kind::relative, 0), el(element_kind::button, 0)});
    default: // refused: a duplicate element
        return make_device("xinput", "pad-0", device_kind::controller,
                           {el(element_kind::button, 0), el(element_kind::button, 0)});
    }
}

// The actions the profiles below bind to. "nothing", which the broken profile binds, is not among
// them.
std::vector<catalog_action> catalogue()
{
    return {{"fire", action_kind::digital},   {"coin", action_kind::digital},  {"steer", action_kind::axis},
            {"gas", action_kind::pedal},      {"spin", action_kind::relative}, {"cursor", action_kind::coordinate},
            {"g1x", action_kind::coordinate}, {"g1y", action_kind::coordinate}, {"g2x", action_kind::coordinate},
            {"g2y", action_kind::coordinate}, {"g3x", action_kind::coordinate}, {"g3y", action_kind::coordinate},
            {"g4x", action_kind::coordinate}, {"g4y", action_kind::coordinate}, {"lean", action_kind::axis},
            {"crouch", action_kind::pedal},   {"recenter", action_kind::digital}};
}

// Profiles match devices through roles by backend, key and kind; the keyboard role passes an empty
// key together with aggregate set.
device_role role(std::string id, std::string backend, std::string key, device_kind kind, bool aggregate = false,
                 bool manual = false)
{
    device_role r;
    r.id = std::move(id);
    r.backend = std::move(backend);
    r.key = std::move(key);
    r.kind = kind;
    r.aggregate = aggregate;
    r.manual = manual;
    return r;
}

// Every binding gets scale 1 and a press threshold of 0.5 above a release threshold of 0.2;
// pulse_us stays 0 unless a pulse length is given.
input_binding bind(std::string action, std::string roleId, input_element e, binding_mode mode, std::uint32_t pulse = 0)
{
    input_binding b;
    b.action = std::move(action);
    b.role = std::move(roleId);
    b.element = e;
    b.mode = mode;
    b.scale = 1.0f;
    b.press = 0.5f;
    b.release = 0.2f;
    b.pulse_us = pulse;
    return b;
}

// Pairs an x and a y action on one role, read from the two given elements in the given mode.
aim_mapping aim(std::string x, std::string y, std::string roleId, aim_mode mode, input_element ex, input_element ey)
{
    aim_mapping a;
    a.x_action = std::move(x);
    a.y_action = std::move(y);
    a.role = std::move(roleId);
    a.mode = mode;
    a.x = ex;
    a.y = ey;
    return a;
}

// Each position mapping names "recenter" as its recenter action, which profile a binds to the
// pad's hat, and uses an exponent of 1.5.
position_mapping position(std::string action, std::string roleId, input_element e, position_mode mode)
{
    position_mapping p;
    p.action = std::move(action);
    p.role = std::move(roleId);
    p.recenter = "recenter";
    p.element = e;
    p.mode = mode;
    p.exponent = 1.5f;
    return p;
}

// Order matters: the start-up check installs every profile but the last, so the one expected to be
// refused has to stay at the end.
std::vector<input_profile> profiles()
{
    input_profile a;
    a.version = 7;
    a.game = "fuzz-a";
    a.roles = {role("pad", "xinput", "pad-0", device_kind::controller),
               role("mouse", "pointer", "mouse-0", device_kind::mouse),
               role("keys", "keyboard", "", device_kind::keyboard, true),
               role("gun", "rawinput", "gun-0", device_kind::other),
               role("midi", "midi", "midi-0", device_kind::midi),
               role("stick", "dinput", "stick", device_kind::joystick)};
    input_binding steer = bind("steer", "pad", el(element_kind::axis, 0), binding_mode::axis);
    steer.deadzone = 0.1f;
    steer.calibration = {true, false, -0.9f, 0.05f, 0.95f};
    input_binding left = bind("steer", "keys", el(element_kind::key, 5), binding_mode::continuous_button);
    left.output = -1.0f;
    a.bindings = {bind("fire", "pad", el(element_kind::button, 0), binding_mode::digital),
                  bind("fire", "keys", el(element_kind::key, 4), binding_mode::digital),
                  bind("coin", "midi", el(element_kind::note, 1, 1), binding_mode::pulse, 5000),
                  bind("coin", "mouse", el(element_kind::relative, 2), binding_mode::pulse, 250000),
                  steer,
                  left,
                  bind("steer", "keys", el(element_kind::key, 6), binding_mode::continuous_button, 100),
                  bind("gas", "midi", el(element_kind::control_change, 0, 0), binding_mode::axis),
                  bind("spin", "mouse", el(element_kind::relative, 0), binding_mode::relative),
                  bind("cursor", "gun", el(element_kind::absolute, 0), binding_mode::absolute),
                  bind("recenter", "pad", el(element_kind::hat, 0), binding_mode::digital)};
    // Surface "main" on "display-1" is the pair that case 12 can name when it sets an aim surface.
    a.displays = {{"main", "display-1"}};
    aim_mapping calibrated = aim("g1x", "g1y", "gun", aim_mode::absolute, el(element_kind::absolute, 0),
                                 el(element_kind::absolute, 1));
    calibrated.calibration = {1.1f, 0.1f, -0.05f, 0.0f, 0.9f, 0.05f};
    calibrated.surface = "main";
    calibrated.display = "display-1";
    a.aims = {calibrated,
              aim("g2x", "g2y", "mouse", aim_mode::relative, el(element_kind::relative, 0), el(element_kind::relative, 1)),
              aim("g3x", "g3y", "pad", aim_mode::stick_position, el(element_kind::axis, 2), el(element_kind::axis, 3)),
              aim("g4x", "g4y", "stick", aim_mode::stick_motion, el(element_kind::axis, 0), el(element_kind::axis, 1))};
    a.positions = {position("lean", "pad", el(element_kind::axis, 4), position_mode::axis_incremental),
                   position("crouch", "mouse", el(element_kind::relative, 1), position_mode::relative_incremental)};

    input_profile b;
    b.version = 6;
    b.game = "fuzz-b";
    // The same pad role as in profile a, but marked manual.
    device_role manual = role("pad", "xinput", "pad-0", device_kind::controller);
    manual.manual = true;
    b.roles = {manual, role("keys", "keyboard", "", device_kind::keyboard, true),
               role("stick", "dinput", "stick", device_kind::joystick)};
    b.bindings = {bind("fire", "pad", el(element_kind::button, 1), binding_mode::digital),
                  bind("fire", "keys", el(element_kind::key, 7), binding_mode::pulse, 100),
                  bind("gas", "stick", el(element_kind::axis, 2), binding_mode::axis),
                  bind("gas", "keys", el(element_kind::key, 8), binding_mode::continuous_button)};
    b.aims = {aim("g1x", "g1y", "stick", aim_mode::stick_motion, el(element_kind::axis, 0), el(element_kind::axis, 1))};

    // Index 1 is the mouse's relative g2x/g2y aim; the last position is swapped from the mouse to
    // an absolute stick axis.
    input_profile c = a; // the same game again, with other aims: surfaces carry over
    c.aims.erase(c.aims.begin() + 1);
    c.positions.back() = position("crouch", "stick", el(element_kind::axis, 3), position_mode::axis_absolute);

    // Profile a plus one binding to an action the catalogue does not list.
    input_profile broken = a;
    broken.bindings.push_back(bind("nothing", "pad", el(element_kind::button, 1), binding_mode::digital));
    return {a, b, c, broken};
}

// What one run has seen so far: the counters at the previous check and the largest device id
// handed out.
struct Watch {
    runtime_counters last;
    std::uint64_t highestId = 0;
};

// Every output must be finite and within [-1, 1], every aim reading finite, and no counter may
// drop, profile_generation included, between two checks.
void check(const LiveInputState &state, Watch &watch)
{
    for (const float value : state.output_values())
        require(std::isfinite(value) && value >= -1.0f && value <= 1.0f);
    for (const aim_reading &reading : state.aim_state())
        require(std::isfinite(reading.x) && std::isfinite(reading.y));
    const runtime_counters now = state.counters();
    require(now.events_accepted >= watch.last.events_accepted && now.events_rejected >= watch.last.events_rejected
            && now.events_stale >= watch.last.events_stale && now.ring_dropped >= watch.last.ring_dropped
            && now.pulses_retriggered >= watch.last.pulses_retriggered
            && now.profile_generation >= watch.last.profile_generation);
    watch.last = now;
}

// The runtime's device list must be strictly ascending, start above 0, hold only ids handed out
// and tracked in ids, and be exactly as long as ids.
void check_devices(const LiveInputState &state, const Watch &watch, const std::vector<std::uint64_t> &ids)
{
    std::uint64_t previous = 0;
    std::size_t count = 0;
    for (const device_listing &listing : state.list_devices()) {
        require(listing.id > previous && listing.id <= watch.highestId);
        require(std::find(ids.begin(), ids.end(), listing.id) != ids.end());
        previous = listing.id;
        ++count;
    }
    require(count == ids.size());
}

// Capacity can exceed both the scratch buffer and the ring; the span is capped at 4096, and the
// result must stay within the requested capacity and 2048 either way. A capacity of 0 passes an
// empty span.
void drain(LiveInputState &state, std::size_t capacity, const Watch &watch)
{
    static std::vector<ring_entry> buffer(4096); // kept: a fresh 160 KiB a drain would dominate the runs
    const std::span<ring_entry> entries(buffer.data(), std::min(capacity, buffer.size()));
    const std::size_t count = state.drain_events(entries);
    require(count <= capacity && count <= 2048);
    for (std::size_t i = 0; i < count; ++i) {
        // The generation bound uses watch.last, which check() refreshes after every operation, so
        // an entry may not be newer than the last profile generation seen.
        require(std::isfinite(entries[i].value) && entries[i].action_index >= 0 && entries[i].action_index < 128);
        require(entries[i].profile_generation <= watch.last.profile_generation && entries[i].kind <= 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Built once per process and reused by every input; each run only copies them.
    static const std::vector<input_profile> kProfiles = profiles();
    static const std::vector<catalog_action> kCatalogue = catalogue();
    // An exception from apply_profile is not caught here, so a profile that stops installing fails
    // at the first input instead of silently leaving runs to explore refusals.
    static const bool kProfilesChecked = [] {
        // All but the last profile must install, or the runs would explore refusals only.
        for (std::size_t i = 0; i + 1 < kProfiles.size(); ++i) {
            LiveInputState probe;
            probe.apply_profile(input_profile(kProfiles[i]), std::vector<catalog_action>(kCatalogue));
        }
        return true;
    }();
    (void)kProfilesChecked;
    // Six aim targets, chosen by byte % 6; "fire" is an action that no aim maps.
    static const char *const kTargets[] = {"g1x", "g2x", "g3x", "g4x", "g1y", "fire"};

    Input in(data, size);
    LiveInputState state;
    Watch watch;
    std::vector<std::uint64_t> ids;
    // Kept in step with ids: both are appended by case 0 and erased together by case 1.
    std::vector<device_descriptor> kinds; // the descriptor of ids[i]
    std::uint64_t clock = 1'000'000'000;
    // The ticket from the latest begin_learning, which cases 9 and 10 usually reuse.
    std::uint64_t ticket = 0;

    // Byte 255 gives a stamp within 255 of the maximum, byte 254 one about ten billion below it;
    // neither moves the clock. Otherwise step is u16 times 100000. Below 32 the stamp lies step
    // behind the clock, floored at 0, with the clock unchanged: clock 1000000000 and step 300000
    // give 999700000. From 32 up the clock advances, so the same step gives 1000300000 and stamps
    // that follow.
    const auto time = [&]() -> std::uint64_t {
        const std::uint8_t how = in.byte();
        if (how == 255)
            return kMaxTime - in.byte();
        if (how == 254)
            return kMaxTime - 10'000'000'000ULL + in.byte() - 128;
        const std::uint64_t step = std::uint64_t{in.u16()} * 100'000;
        if (how < 32)
            return clock > step ? clock - step : 0; // late, possibly stale
        clock = clock > kMaxTime - step ? kMaxTime : clock + step;
        return clock;
    };
    // A pick of 240 or more, or an empty list, gives a raw id 0 to 7 that may name no tracked
    // device; otherwise an id from the list.
    const auto device = [&]() -> std::uint64_t {
        const std::uint8_t pick = in.byte();
        if (pick >= 240 || ids.empty())
            return pick % 8;
        return ids[pick % ids.size()];
    };
    // For a tracked id and a pick below 240 this returns an element the descriptor declares;
    // otherwise an arbitrary kind, an index below 4200 and any channel, usually one the device
    // does not have.
    const auto element_of = [&](std::uint64_t id) -> input_element {
        const std::uint8_t pick = in.byte();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == id && pick < 240)
                return kinds[i].elements[pick % kinds[i].elements.size()];
        }
        return {static_cast<element_kind>(in.byte() % 13), static_cast<std::uint16_t>(in.u16() % 4200), in.byte()};
    };

    // Long inputs add little: cap the operations of one run.
    for (int operations = 0; operations < 600 && !in.done(); ++operations) {
        // Eighteen operations; the byte is reduced modulo 18.
        const std::uint8_t op = in.byte() % 18;
        // Refusals arrive as invalid_argument or runtime_error and are ignored; any other
        // exception leaves the target and counts as a crash.
        try {
            switch (op) {
            case 0: {
                // Up to three initial samples, each for an element the device declares.
                device_descriptor d = device_template(in.byte());
                std::vector<element_sample> initial;
                for (std::uint8_t n = in.byte() % 4; n > 0; --n) {
                    const input_element e = d.elements[in.byte() % d.elements.size()];
                    initial.push_back({e.kind, e.index, e.channel, in.value()});
                }
                // d is moved into add_device, so the copy is what element_of later reads.
                const device_descriptor copy = d;
                const std::uint64_t id = state.add_device(std::move(d), initial);
                // Ids grow strictly over the whole run, so none is ever handed out again, not even
                // after a disconnect.
                require(id > watch.highestId);
                watch.highestId = id;
                ids.push_back(id);
                kinds.push_back(copy);
                break;
            }
            case 1: {
                const std::uint64_t id = device();
                // The id may be untracked; ids and kinds only drop it when it was there.
                state.disconnect_device(id, time());
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    if (ids[i] == id) {
                        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
                        kinds.erase(kinds.begin() + static_cast<std::ptrdiff_t>(i));
                        break;
                    }
                }
                break;
            }
            case 2:
                // ids is left as it is here.
                state.remove_device(device());
                break;
            case 3:
            case 4:
            case 5: {
                const std::uint64_t id = device();
                const input_element e = element_of(id);
                // A braced list is evaluated left to right, so the value is read from the input
                // before the time.
                state.push_event({id, e, in.value(), time()});
                break;
            }
            case 6:
                state.advance(time());
                break;
            case 7: {
                const std::uint8_t flags = in.byte();
                // Bit 0 sets capture and bit 1 the third argument.
                state.set_captured(flags & 1, time(), flags & 2);
                break;
            }
            case 8:
                ticket = state.begin_learning(device(), time(), in.byte() % 5);
                break;
            case 9: {
                // Below 200 the latest ticket is polled; otherwise a second byte serves as an
                // arbitrary ticket. The state returned must stay within 0 to 5.
                const learning_status status = state.poll_learning(in.byte() < 200 ? ticket : in.byte(), time());
                require(status.state >= 0 && status.state <= 5);
                break;
            }
            case 10:
                // Below 128 the latest ticket, otherwise 0, 1 or 2.
                state.cancel_learning(in.byte() < 128 ? ticket : in.byte() % 3);
                break;
            case 11: {
                // Passing copies leaves the shared statics untouched for the next input.
                const input_profile &p = kProfiles[in.byte() % kProfiles.size()];
                state.apply_profile(input_profile(p), std::vector<catalog_action>(kCatalogue));
                break;
            }
            case 12: {
                // Bit 0 names the display, bit 1 the surface, and bit 2 disables the surface.
                aim_surface s;
                const std::uint8_t names = in.byte();
                s.display = names & 1 ? "display-1" : "";
                s.surface = names & 2 ? "main" : "";
                s.enabled = names & 4 ? 0 : 1;
                s.input = {in.real(), in.real(), in.real(), in.real()};
                s.output = {in.real(), in.real(), in.real(), in.real()};
                state.set_aim_surface(kTargets[in.byte() % 6], s);
                break;
            }
            case 13:
                state.recenter_aim(kTargets[in.byte() % 6]);
                break;
            case 14: {
                const std::uint64_t id = device();
                // Zero to 69 samples, each for an element chosen as for a single event.
                std::vector<element_sample> samples(in.byte() % 70);
                for (element_sample &s : samples) {
                    const input_element e = element_of(id);
                    s = {e.kind, e.index, e.channel, in.value()};
                }
                state.inject_pointer(id, samples, time());
                break;
            }
            case 15: {
                // Output buffers of 0 to 23 readings and 0 to 5 aims, so snapshot also meets empty
                // and short buffers.
                std::vector<output_reading> outputs(in.byte() % 24);
                std::vector<aim_output> aims(in.byte() % 6);
                state.snapshot(outputs, aims);
                for (const aim_output &a : aims)
                    require(std::isfinite(a.x) && std::isfinite(a.y));
                std::vector<element_sample> elements(in.byte() % 8);
                std::size_t total = 0;
                const std::uint64_t id = device();
                // Neither query may report more elements than the buffer holds; the active count
                // is also bounded by total.
                require(state.nonzero_elements(id, elements, total) <= elements.size());
                require(state.active_elements(id, elements, total, time()) <= std::min(total, elements.size()));
                // Motion elements are capped at 32.
                require(state.motion_elements(id).size() <= 32);
                state.copy_role_routes();
                std::vector<double> totals(in.byte() % 20);
                state.take_relative_totals(totals);
                for (const double t : totals)
                    require(std::isfinite(t));
                break;
            }
            case 16:
                // An odd byte asks for 4096 entries, more than the ring holds; an even one reads
                // the capacity from the next byte, 0 to 255.
                drain(state, in.byte() % 2 ? 4096 : in.byte(), watch);
                break;
            case 17: {
                // A burst of presses and releases of one element: fills the ring in a few bytes.
                const std::uint64_t id = device();
                const input_element e = element_of(id);
                // Between 16 and 2560 events alternating 1.0 and 0.0, each 1000 after the last,
                // which can overfill the 2048-entry ring.
                const int count = 16 * (1 + in.byte() % 160);
                for (int i = 0; i < count; ++i) {
                    clock += 1000;
                    state.push_event({id, e, i % 2 ? 0.0f : 1.0f, clock});
                }
                break;
            }
            }
        } catch (const std::invalid_argument &) {
        } catch (const std::runtime_error &) {
        }
        // Runs after every operation, whether it threw or not.
        check(state, watch);
        // Only operations 0 to 2 add or remove devices, so the listing is compared after those
        // alone.
        if (op <= 2)
            check_devices(state, watch, ids);
    }
    // A last drain at full capacity checks every entry still in the ring.
    drain(state, 4096, watch);
    return 0;
}
