// The editor feeds the runtime from its event loop at pointer and controller rates: the paths
// that take input and hand results back must not touch the heap. This test replaces the global
// allocation functions to count every allocation made while those paths run.

#include "live_input_fixtures.h"

#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counting is off outside allocations_during, so fixture setup and the test framework's own
// allocations go uncounted.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// Shared body of every replaced operator new: counts the request when enabled, then takes the
// memory from malloc. A zero-size request is raised to one byte so it still gets a distinct
// non-null pointer, and a malloc failure becomes std::bad_alloc, as the throwing forms require.
void *allocate(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Counts the allocations made by `work`.
template <typename Work>
long allocations_during(Work work)
{
    // The count is reset before counting starts, and counting stops before the read, so the result
    // covers only what `work` did.
    g_allocations = 0;
    g_counting = true;
    work();
    g_counting = false;
    return g_allocations.load();
}

} // namespace

// Replacing the global forms sends every plain and array new in the program through allocate,
// including those made inside Qt and the standard library.
void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
// Each delete form releases with free because each new form above got its memory from malloc; the
// sized forms ignore the size.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

using namespace harlix;
using namespace live_fixtures;

class tst_live_input_allocations : public QObject {
    Q_OBJECT

private slots:
    void counterWorks();
    void eventPathAllocatesNothing();
};

void tst_live_input_allocations::counterWorks()
{
    // Storing the pointer in a volatile stops the compiler from removing the new and delete pair,
    // so exactly one counted allocation must show up.
    static void *volatile sink = nullptr;
    QCOMPARE(allocations_during([] { sink = ::operator new(16); }), 1);
    ::operator delete(sink);
}

void tst_live_input_allocations::eventPathAllocatesNothing()
{
    // The profile mixes digital, pulse, axis and relative bindings with an aim and a position
    // mapping, so each of those evaluation paths runs inside the counted loop.
    Rig rig;
    input_binding shot = bind("coin", "pad", button(1), binding_mode::pulse);
    shot.pulse_us = 1000;
    rig.profile.bindings = {bind("fire", "pad", button(0)), shot, bind("steer", "pad", axis(0), binding_mode::axis),
                            bind("spin", "mouse", relative(2), binding_mode::relative)};
    aim_mapping motion = aim("pad", aim_mode::stick_motion, axis(0), axis(1));
    rig.profile.aims = {motion};
    position_mapping lean = position("lean", axis(2), position_mode::axis_incremental);
    lean.exponent = 2.0f;
    rig.profile.positions = {lean};
    rig.install();
    rig.state.add_device(pad());
    rig.state.add_device(mouse());
    rig.state.set_aim_surface("gun-x", {});
    // Every buffer is sized before counting starts; the calls under test must fill this storage
    // without growing it.
    const std::vector<element_sample> pointer{sample(relative(0), 1.0f), sample(relative(1), -1.0f)};
    std::vector<output_reading> outputs(rig.actions.size());
    std::vector<aim_output> aims(4);
    std::vector<ring_entry> ring(64);
    std::vector<double> totals(rig.actions.size());
    std::vector<float> values(rig.actions.size());
    std::vector<element_sample> elements(8);

    std::uint64_t t = 1'000'000;
    const long count = allocations_during([&] {
        for (int i = 0; i < 200; ++i) {
            // Each iteration starts 7 s after the last and advances only 1 s past its events, so
            // timestamps keep rising and the well-formed events are never stale.
            t += 7'000'000;
            const float on = i % 2 ? 1.0f : 0.0f;
            rig.state.push_event(make_event(1, button(0), on, t));
            rig.state.push_event(make_event(1, button(1), on, t));
            rig.state.push_event(make_event(1, axis(0), on - 0.5f, t));
            rig.state.push_event(make_event(1, axis(2), 0.5f - on, t));
            rig.state.push_event(make_event(2, relative(2), on + 1.0f, t));
            rig.state.push_event(make_event(9, button(0), 1.0f, t)); // refused
            rig.state.push_event(make_event(1, button(0), 1.0f, 0)); // stale
            rig.state.inject_pointer(2, pointer, t);
            rig.state.advance(t + 1'000'000);
            rig.state.recenter_aim("gun-x");
            rig.state.snapshot(outputs, aims);
            rig.state.copy_output_values(values);
            rig.state.counters();
            std::size_t total = 0;
            rig.state.nonzero_elements(1, elements, total);
            rig.state.drain_events(ring);
            rig.state.take_relative_totals(totals);
        }
        rig.state.set_captured(true, t, false);
        std::size_t total = 0;
        rig.state.active_elements(2, elements, total, t);
        rig.state.set_captured(false, t, false);
    });
    QCOMPARE(count, 0);
    QVERIFY(rig.state.counters().events_accepted > 1000);
}

QTEST_APPLESS_MAIN(tst_live_input_allocations)
#include "tst_live_input_allocations.moc"
