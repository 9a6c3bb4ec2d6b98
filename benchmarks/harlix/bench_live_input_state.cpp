// The live input runtime on a profile at every count cap (128 actions, 512 bindings, 64 roles,
// 4 aims, 8 positions) with 64 devices. push_event is set beside a floor of one mutex lock and
// unlock plus two plain passes over an array as long as the binding-state table (an accepted
// event evaluates twice); apply_profile beside decoding the same profile from its text. A
// replaced global operator new counts allocations on the event path, which must be none.

#include "input_profile_codec.h"
#include "live_input_data.h"
#include "live_input_state.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

using namespace harlix;

namespace {

// `g_counting` limits counting to the timed event loop, and `g_allocations` is read only after
// counting stops.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// `malloc(0)` may return null, so a zero size is raised to 1, which leaves null meaning only
// failure; that case throws `bad_alloc` as `operator new` must.
void *allocate(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

// Replacing the global operators sends every allocation in the program, library code included,
// through `allocate`, and each delete form frees with `std::free` to match `malloc`.
void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

// 64 devices pair one to one with the 64 roles, and each device exposes 32 buttons and 8 axes, 40
// elements in all.
constexpr int kDevices = 64;
constexpr std::uint16_t kButtons = 32;
constexpr std::uint16_t kAxes = 8;

// One string serves as role id, role key and device key, so role r binds device r.
std::string padKey(int i) { return "pad-" + std::to_string(i); }

// 100 + 8 + 8 + 1 + 8 + 3 makes 128 actions.
std::vector<catalog_action> catalogue()
{
    std::vector<catalog_action> actions;
    for (int i = 0; i < 100; ++i)
        actions.push_back({"button-" + std::to_string(i), action_kind::digital});
    for (int i = 0; i < 8; ++i)
        actions.push_back({"aim-" + std::to_string(i), action_kind::coordinate});
    for (int i = 0; i < 8; ++i)
        actions.push_back({"head-" + std::to_string(i), action_kind::axis});
    actions.push_back({"recenter", action_kind::digital});
    for (int i = 0; i < 8; ++i)
        actions.push_back({"steer-" + std::to_string(i), action_kind::axis});
    for (int i = 0; i < 3; ++i)
        actions.push_back({"gas-" + std::to_string(i), action_kind::pedal});
    return actions; // 128
}

// Press at 0.5 and release at 0.25 give each digital binding a hysteresis band.
input_binding binding(std::string action, std::string role, input_element element, binding_mode mode)
{
    input_binding b;
    b.action = std::move(action);
    b.role = std::move(role);
    b.element = element;
    b.mode = mode;
    b.scale = 1.0f;
    b.press = 0.5f;
    b.release = 0.25f;
    return b;
}

// 64 roles with 8 bindings each make 512; button k of role r maps to button-((r*6+k)%100), so
// r=20, k=3 gives 123 % 100 = button-23.
input_profile cappedProfile()
{
    input_profile p;
    p.version = 7;
    p.game = "benchmark-game";
    for (int r = 0; r < kDevices; ++r) {
        device_role role;
        role.id = padKey(r);
        role.backend = "xinput";
        role.key = padKey(r);
        role.kind = device_kind::controller;
        p.roles.push_back(role);
        // Eight bindings a role: six buttons, a stick axis and a continuous button.
        for (std::uint16_t k = 0; k < 6; ++k) {
            p.bindings.push_back(binding("button-" + std::to_string((r * 6 + k) % 100), role.id,
                                         {element_kind::button, k, 0}, binding_mode::digital));
        }
        // Each steer action is shared by 8 roles (`r % 8`) through an axis-2 binding and a
        // continuous button 7, whose output is +1 on odd roles and -1 on even ones.
        p.bindings.push_back(binding("steer-" + std::to_string(r % 8), role.id, {element_kind::axis, 2, 0},
                                     binding_mode::axis));
        input_binding push = binding("steer-" + std::to_string(r % 8), role.id, {element_kind::button, 7, 0},
                                     binding_mode::continuous_button);
        push.output = r % 2 ? 1.0f : -1.0f;
        p.bindings.push_back(push);
    }
    for (int i = 0; i < 4; ++i) {
        aim_mapping aim;
        aim.x_action = "aim-" + std::to_string(2 * i);
        aim.y_action = "aim-" + std::to_string(2 * i + 1);
        // Aims use pads 0 to 3 and positions pads 4 to 11, all on sticks that `sticksAtRest` gives
        // a reading.
        aim.role = padKey(i);
        aim.mode = aim_mode::stick_motion;
        aim.x = {element_kind::axis, 0, 0};
        aim.y = {element_kind::axis, 1, 0};
        p.aims.push_back(aim);
    }
    for (int i = 0; i < 8; ++i) {
        position_mapping position;
        position.action = "head-" + std::to_string(i);
        position.role = padKey(4 + i);
        position.recenter = "recenter";
        position.element = {element_kind::axis, 3, 0};
        p.positions.push_back(position);
    }
    return p;
}

device_descriptor padDevice(int i)
{
    device_descriptor d;
    d.backend = "xinput";
    d.key = padKey(i);
    d.name = "Controller " + std::to_string(i);
    d.kind = device_kind::controller;
    for (std::uint16_t b = 0; b < kButtons; ++b)
        d.elements.push_back({element_kind::button, b, 0});
    for (std::uint16_t a = 0; a < kAxes; ++a)
        d.elements.push_back({element_kind::axis, a, 0});
    return d;
}

// Every stick has a reading, so aims and positions compute on every evaluation.
std::vector<element_sample> sticksAtRest()
{
    std::vector<element_sample> samples;
    for (std::uint16_t a = 0; a < kAxes; ++a)
        samples.push_back({element_kind::axis, a, 0, 0.3f});
    return samples;
}

// Devices are added before the profile is applied, and copies are passed in so that Rig keeps
// `profile` and `actions` for `BM_ApplyProfile` to copy again.
struct Rig {
    LiveInputState state;
    std::vector<catalog_action> actions = catalogue();
    input_profile profile = cappedProfile();

    Rig()
    {
        for (int i = 0; i < kDevices; ++i)
            state.add_device(padDevice(i), sticksAtRest());
        state.apply_profile(input_profile(profile), std::vector<catalog_action>(actions));
    }
};

void BM_PushEvent(benchmark::State &state)
{
    Rig rig;
    // Draining every 1024 events, untimed and with counting off, keeps the queue from filling and
    // keeps the drain's own allocations out of the count.
    std::vector<ring_entry> ring(live_input_ring_capacity);
    std::uint64_t time = 1'000'000'000;
    long events = 0;
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) {
        // A button of a middle pad going down and up: every event changes an output.
        const float value = (events++ & 1) ? 0.0f : 1.0f;
        // Device 20's button 3 drives button-23 (see above); the time grows by 1'000'000 on each
        // event.
        benchmark::DoNotOptimize(rig.state.push_event({20, {element_kind::button, 3, 0}, value, time += 1'000'000}));
        // `events` has already been incremented, so this holds once every 1024 events.
        if ((events & 1023) == 0) {
            state.PauseTiming();
            g_counting = false;
            rig.state.drain_events(ring);
            g_counting = true;
            state.ResumeTiming();
        }
    }
    g_counting = false;
    state.counters["allocations"] = static_cast<double>(g_allocations.load());
    // The count is fixed at the profile's 512 bindings.
    state.counters["binding_states"] = 512;
}

// The floor: what any implementation pays for the lock and two looks at every binding state.
void BM_PushEventFloor(benchmark::State &state)
{
    // 512 rows stand in for the binding-state table, with values cycling 0, 1, 2.
    std::mutex mutex;
    std::vector<binding_state> rows(512);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].value = static_cast<float>(i % 3);
    for (auto _ : state) {
        mutex.lock();
        float sum = 0.0f;
        for (const binding_state &row : rows)
            sum += row.value;
        // Forcing `sum` out after each pass stops the compiler from merging or dropping either
        // pass.
        benchmark::DoNotOptimize(sum);
        for (const binding_state &row : rows)
            sum += row.value;
        benchmark::DoNotOptimize(sum);
        mutex.unlock();
    }
}

// Each call moves the time forward by 1'000'000.
void BM_Advance(benchmark::State &state)
{
    Rig rig;
    std::uint64_t time = 1'000'000'000;
    for (auto _ : state)
        rig.state.advance(time += 1'000'000);
}

void BM_ApplyProfile(benchmark::State &state)
{
    Rig rig;
    for (auto _ : state) {
        // The copies are made with timing paused, so only `apply_profile` is measured.
        state.PauseTiming();
        input_profile profile = rig.profile;
        std::vector<catalog_action> actions = rig.actions;
        state.ResumeTiming();
        rig.state.apply_profile(std::move(profile), std::move(actions));
    }
}

// Decoding the same profile's text gives a reference figure for `apply_profile`.
void BM_DecodeProfile(benchmark::State &state)
{
    const std::vector<catalog_action> actions = catalogue();
    const std::string text = encode_input_profile(cappedProfile(), actions);
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_input_profile(text, actions));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_Snapshot(benchmark::State &state)
{
    Rig rig;
    // The buffers match the 128 catalogue actions and the 4 aims.
    std::vector<output_reading> outputs(128);
    std::vector<aim_output> aims(4);
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.state.snapshot(outputs, aims));
}

} // namespace

BENCHMARK(BM_PushEvent);
BENCHMARK(BM_PushEventFloor);
BENCHMARK(BM_Advance);
BENCHMARK(BM_ApplyProfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeProfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Snapshot);

BENCHMARK_MAIN();
