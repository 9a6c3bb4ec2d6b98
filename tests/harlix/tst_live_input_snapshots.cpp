/*
 * Checks the reading side of LiveInputState: per-action outputs with press counts and aim
 * positions, raw element state per device, recently active and motion elements, the event ring and
 * accumulated relative totals. It also checks readers running on one thread while another writes.
 * The readers fill caller-provided buffers, writing at most what fits and returning how many they
 * wrote, and the element queries also report the full count through an out-parameter. Buffers are
 * pre-filled with sentinel values so a test can tell written or cleared slots from ones left
 * alone. Several element queries answer only while the state is captured.
 */
#include "live_input_fixtures.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>

// Lets input_element serve as an activeElements data column.
Q_DECLARE_METATYPE(harlix::input_element)

using namespace harlix;
using namespace live_fixtures;

namespace {

// Nanoseconds per millisecond, used to place events and questions on the nanosecond clock.
constexpr std::uint64_t kMs = 1'000'000;

} // namespace

class tst_live_input_snapshots : public QObject {
    Q_OBJECT

private slots:
    void snapshotClearsTheSurplus();
    void snapshotWhileCaptured();
    void copyOutputValues();
    void nonzeroElementsCountsWhatDidNotFit();
    void activeElements_data();
    void activeElements();
    void activeElementsNeedCapture();
    void motionElements();
    void drainEvents();
    void takeRelativeTotals();
    void readersRunBesideAWriter();
};

// snapshot fills one reading per catalogue action and one aim output per profile aim, and returns
// the count written along with the current epoch. Every slot past those is cleared: surplus
// readings get value 0 and press count 0, and surplus aims become not present, x 0.5, invalid, not
// outside, action index 0.
void tst_live_input_snapshots::snapshotClearsTheSurplus()
{
    Rig rig;
    rig.profile.aims = {aim("gun", aim_mode::absolute, absolute(0), absolute(1))};
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.install();
    rig.state.add_device(gun());
    rig.state.add_device(pad());
    QVERIFY(rig.state.inject_pointer(1, {sample(absolute(0), 2.0f / 8), sample(absolute(1), 0.75f)}, 5));
    QVERIFY(rig.state.push_event(make_event(2, button(0), 1.0f, 6)));

    // Sentinel readings of 7, so both written and cleared slots differ from their start.
    std::vector<output_reading> outputs(rig.actions.size() + 3, {7.0f, 7});
    // Every aim field starts nonzero, so the reset of the two surplus entries is visible.
    std::vector<aim_output> aims(3, {9, 9, 9.0, 9.0, 1, 1, 1});
    const auto [written, epoch] = rig.state.snapshot(outputs, aims);
    QCOMPARE(written, rig.actions.size());
    // An empty second call returns the same epoch, so taking a snapshot does not advance it.
    QCOMPARE(epoch, rig.state.snapshot({}, {}).second);
    QCOMPARE(outputs[rig.action("fire")].value, 1.0f);
    QCOMPARE(outputs[rig.action("fire")].press_count, quint64(1));
    // The gun's raw x of 2/8 appears unchanged as the gun-x output 0.25.
    QCOMPARE(outputs[rig.action("gun-x")].value, 0.25f);
    QCOMPARE(outputs[rig.action("coin")].value, 0.0f);
    for (std::size_t i = rig.actions.size(); i < outputs.size(); ++i) {
        QCOMPARE(outputs[i].value, 0.0f);
        QCOMPARE(outputs[i].press_count, quint64(0));
    }
    QCOMPARE(aims[0].present, std::uint8_t(1));
    QCOMPARE(aims[0].x_action_index, quint64(rig.action("gun-x")));
    QCOMPARE(aims[0].y_action_index, quint64(rig.action("gun-y")));
    QCOMPARE(aims[0].x, 0.25);
    QCOMPARE(aims[0].y, 0.75);
    QCOMPARE(aims[0].valid, std::uint8_t(1));
    for (std::size_t i = 1; i < aims.size(); ++i) {
        QCOMPARE(aims[i].present, std::uint8_t(0));
        QCOMPARE(aims[i].x, 0.5);
        QCOMPARE(aims[i].valid, std::uint8_t(0));
        QCOMPARE(aims[i].outside, std::uint8_t(0));
        QCOMPARE(aims[i].x_action_index, quint64(0));
    }

    // Short buffers take what fits; an aim without a device is present but has no position.
    std::vector<output_reading> two(2);
    QCOMPARE(rig.state.snapshot(two, {}).first, 2u);
    // Unplugging the gun (id 1) at time 7 leaves its aim present but without a valid position.
    rig.state.disconnect_device(1, 7);
    std::vector<aim_output> one(1);
    rig.state.snapshot({}, one);
    QCOMPARE(one[0].present, std::uint8_t(1));
    QCOMPARE(one[0].valid, std::uint8_t(0));
    QCOMPARE(one[0].x, 0.5);
}

// With the third argument true, capture keeps aim_state valid, yet snapshot still reports outputs
// at 0 and the aim as present and invalid at x 0.5.
void tst_live_input_snapshots::snapshotWhileCaptured()
{
    Rig rig;
    rig.profile.aims = {aim("gun", aim_mode::absolute, absolute(0), absolute(1))};
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.install();
    rig.state.add_device(gun());
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(2, button(0), 1.0f, 6)));
    rig.state.set_captured(true, 7, true); // aims keep following the gun
    QVERIFY(rig.state.inject_pointer(1, {sample(absolute(0), 0.25f), sample(absolute(1), 0.75f)}, 8));
    QCOMPARE(rig.state.aim_state()[0].valid, std::uint8_t(1));

    std::vector<output_reading> outputs(rig.actions.size());
    std::vector<aim_output> aims(1);
    rig.state.snapshot(outputs, aims);
    QCOMPARE(outputs[rig.action("fire")].value, 0.0f);
    // The press counts were reset by the capture switch, not hidden.
    QCOMPARE(outputs[rig.action("fire")].press_count, quint64(0));
    QCOMPARE(aims[0].present, std::uint8_t(1));
    QCOMPARE(aims[0].x, 0.5);
    QCOMPARE(aims[0].valid, std::uint8_t(0));
    QCOMPARE(aims[0].outside, std::uint8_t(0));
}

// copy_output_values copies the smaller of buffer and catalogue size and returns that count.
// Unlike snapshot, it leaves slots past the catalogue untouched, so the last one stays -1.
// values[0] is 1 because fire is action 0 of the rig's catalogue.
void tst_live_input_snapshots::copyOutputValues()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 1)));
    std::vector<float> values(3, -1.0f);
    QCOMPARE(rig.state.copy_output_values(values), 3u);
    QCOMPARE(values[0], 1.0f);
    std::vector<float> all(rig.actions.size() + 2, -1.0f);
    QCOMPARE(rig.state.copy_output_values(all), rig.actions.size());
    QCOMPARE(all.back(), -1.0f);
    QCOMPARE(rig.state.copy_output_values({}), 0u);
}

// No profile is needed: nonzero_elements reads the device's raw state, filling as many samples as
// fit in element order and writing the full count to total. Here 5 buttons plus axis 3 give 6, of
// which 2 fit; an unknown device gives 0 and resets total.
void tst_live_input_snapshots::nonzeroElementsCountsWhatDidNotFit()
{
    LiveInputState state;
    state.add_device(pad());
    for (std::uint16_t i = 0; i < 5; ++i)
        QVERIFY(state.push_event(make_event(1, button(i), 1.0f, 1)));
    QVERIFY(state.push_event(make_event(1, axis(3), -0.5f, 1)));
    std::vector<element_sample> two(2);
    // Starts at 99 so the call is seen to overwrite it.
    std::size_t total = 99;
    QCOMPARE(state.nonzero_elements(1, two, total), 2u);
    QCOMPARE(total, 6u);
    QVERIFY(two[0] == sample(button(0), 1.0f));
    QVERIFY(two[1] == sample(button(1), 1.0f));
    std::vector<element_sample> all(10);
    QCOMPARE(state.nonzero_elements(1, all, total), 6u);
    QVERIFY(all[5] == sample(axis(3), -0.5f));
    QCOMPARE(state.nonzero_elements(2, all, total), 0u);
    QCOMPARE(total, 0u);
}

// The recency windows these rows pin down: a mouse or MIDI press counts for under 250 ms (249 yes,
// 250 no), while a released pad button does not count at 200 ms. Relative motion counts for under
// 150 ms and keeps its value. Pointer and axis readings count whatever their age.
void tst_live_input_snapshots::activeElements_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<input_element>("element");
    QTest::addColumn<quint64>("age"); // ms between the last event and the question
    QTest::addColumn<bool>("active");
    QTest::addColumn<float>("value");
    const auto row = [](const char *name, const char *device, input_element e, quint64 age, bool active, float value) {
        QTest::newRow(name) << QString(device) << e << age << active << value;
    };
    // Each element got a press of 1 at t, a release 100 ms later (not for relative and absolute
    // elements, which keep their reading).
    row("mouse click 200 ms ago", "mouse", button(1), 200, true, 1.0f);
    row("mouse click 250 ms ago", "mouse", button(1), 250, false, 0.0f);
    row("note struck 249 ms ago", "midi", note(40), 249, true, 1.0f);
    row("pad button released", "pad", button(1), 200, false, 0.0f);
    row("relative motion 149 ms ago", "mouse", relative(0), 149, true, 3.0f);
    row("relative motion 150 ms ago", "mouse", relative(0), 150, false, 3.0f);
    row("pointer with a position", "mouse", absolute(0), 10'000, true, 0.0f);
    row("axis held", "pad", axis(4), 10'000, true, -0.25f);
}

void tst_live_input_snapshots::activeElements()
{
    QFETCH(QString, device);
    QFETCH(input_element, element);
    QFETCH(quint64, age);
    QFETCH(bool, active);
    QFETCH(float, value);
    LiveInputState state;
    state.add_device(device == "mouse" ? mouse() : device == "midi" ? midi() : pad());
    state.set_captured(true, 0, false);
    // The first event lands at 10 ms, and the question time is t plus the row's age, measured from
    // that first event.
    const std::uint64_t t = 10 * kMs;
    switch (element.kind) {
    case element_kind::relative:
        QVERIFY(state.push_event(make_event(1, element, 3.0f, t)));
        break;
    case element_kind::absolute:
        QVERIFY(state.push_event(make_event(1, element, 0.0f, t)));
        break;
    case element_kind::axis:
        QVERIFY(state.push_event(make_event(1, element, -0.25f, t)));
        break;
    // Buttons and notes get a press at t and a release 100 ms later.
    default:
        QVERIFY(state.push_event(make_event(1, element, 1.0f, t)));
        QVERIFY(state.push_event(make_event(1, element, 0.0f, t + 100 * kMs)));
        break;
    }
    std::vector<element_sample> buffer(4);
    std::size_t total = 0;
    const std::size_t written = state.active_elements(1, buffer, total, t + age * kMs);
    QCOMPARE(written, active ? 1u : 0u);
    QCOMPARE(total, active ? 1u : 0u);
    if (active) {
        QVERIFY(buffer[0].element() == element);
        QCOMPARE(buffer[0].value, value);
    }
}

// Without capture, active_elements reports nothing and resets total, and motion_elements is empty.
// After capture, a button pressed before it counts as held.
void tst_live_input_snapshots::activeElementsNeedCapture()
{
    LiveInputState state;
    state.add_device(mouse());
    QVERIFY(state.push_event(make_event(1, button(0), 1.0f, 5)));
    std::vector<element_sample> buffer(4);
    std::size_t total = 7;
    QCOMPARE(state.active_elements(1, buffer, total, 5), 0u);
    QCOMPARE(total, 0u);
    QVERIFY(state.motion_elements(1).empty());
    state.set_captured(true, 6, false);
    QCOMPARE(state.active_elements(1, buffer, total, 6), 1u); // held, though pressed before capture
    // No device has id 2, so nothing is reported for it.
    QCOMPARE(state.active_elements(2, buffer, total, 6), 0u);
    // A press recorded after the time asked about does not count as recent.
    QVERIFY(state.push_event(make_event(1, button(1), 1.0f, 100)));
    QVERIFY(state.push_event(make_event(1, button(1), 0.0f, 101)));
    // At 50 the button 1 press at 100 lies in the future, so only the held button 0 counts; at 150
    // that press is 50 ms old and both count.
    QCOMPARE(state.active_elements(1, buffer, total, 50), 1u);
    QCOMPARE(state.active_elements(1, buffer, total, 150), 2u);
}

// Forty axes are declared from 39 down to 0, plus a button and a relative element. motion_elements
// returns only axes, in index order 0 to 31, stopping at 32 entries. Only axis 2, which received
// an event at 9, has a value, and unknown device 2 yields nothing.
void tst_live_input_snapshots::motionElements()
{
    LiveInputState state;
    std::vector<input_element> elements;
    for (std::uint16_t i = 0; i < 40; ++i)
        elements.push_back(axis(39 - i));
    elements.push_back(button(0));
    elements.push_back(relative(0));
    state.add_device(device("dinput", "wheel", device_kind::joystick, elements));
    state.set_captured(true, 0, false);
    QVERIFY(state.push_event(make_event(1, axis(2), 0.5f, 9)));
    const auto motion = state.motion_elements(1);
    QCOMPARE(motion.size(), 32u);
    for (std::size_t i = 0; i < motion.size(); ++i) {
        QCOMPARE(motion[i].kind, element_kind::axis);
        QCOMPARE(motion[i].index, std::uint16_t(i));
    }
    QCOMPARE(motion[2].value, 0.5f);
    QCOMPARE(motion[2].last_time_ns, quint64(9));
    QCOMPARE(motion[2].has_value, std::uint8_t(1));
    QCOMPARE(motion[3].has_value, std::uint8_t(0));
    QVERIFY(state.motion_elements(2).empty());
}

// drain_events copies queued entries into the buffer in order, returns how many it copied, and
// hands each entry out only once.
void tst_live_input_snapshots::drainEvents()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.install();
    rig.state.add_device(pad());
    rig.drain();
    for (std::uint64_t t = 1; t <= 3; ++t)
        QVERIFY(rig.state.push_event(make_event(1, button(0), t % 2 ? 1.0f : 0.0f, t)));
    // An empty buffer takes nothing and leaves the three entries queued.
    QCOMPARE(rig.state.drain_events({}), 0u);
    std::vector<ring_entry> buffer(10);
    QCOMPARE(rig.state.drain_events(buffer), 3u);
    QCOMPARE(buffer[0].time_ns, quint64(1));
    QCOMPARE(buffer[2].time_ns, quint64(3));
    QCOMPARE(rig.state.drain_events(buffer), 0u);
    // Partial drains hand each entry out once, in order, across the ring's end.
    for (std::uint64_t t = 4; t <= 2100; ++t) {
        QVERIFY(rig.state.push_event(make_event(1, button(0), t % 2 ? 1.0f : 0.0f, t)));
        // Trace: the drains at 500, 1000, 1500 and 2000 take t 4–403, 404–803, 804–1203 and
        // 1204–1603, so at most 797 entries wait at once and the final drain starts at 1604.
        if (t % 500 == 0) {
            std::vector<ring_entry> part(400);
            QCOMPARE(rig.state.drain_events(part), 400u);
        }
    }
    std::uint64_t expected = 1601 + 3;
    std::vector<ring_entry> rest(5000);
    const std::size_t count = rig.state.drain_events(rest);
    // The loop pushed 2097 entries and 1600 were drained, which leaves 497.
    QCOMPARE(count, std::size_t(2100 - 1600 - 3));
    for (std::size_t i = 0; i < count; ++i)
        QCOMPARE(rest[i].time_ns, expected++);
    QCOMPARE(rig.state.counters().ring_dropped, quint64(0));
}

// Relative motion of 3.0 and 2.5 sums to 5.5, and taking the totals resets them, so the second
// take reads 0. Writes stop at the catalogue size, leaving the extra slot at -1, or at the buffer
// size when that is shorter.
void tst_live_input_snapshots::takeRelativeTotals()
{
    Rig rig;
    rig.profile.bindings = {bind("spin", "mouse", relative(2), binding_mode::relative)};
    rig.install();
    rig.state.add_device(mouse());
    QVERIFY(rig.state.push_event(make_event(1, relative(2), 3.0f, 1)));
    QVERIFY(rig.state.push_event(make_event(1, relative(2), 2.5f, 2)));
    std::vector<double> totals(rig.actions.size() + 1, -1.0);
    QCOMPARE(rig.state.take_relative_totals(totals), rig.actions.size());
    QCOMPARE(totals[rig.action("spin")], 5.5);
    QCOMPARE(totals.back(), -1.0);
    QCOMPARE(rig.state.take_relative_totals(totals), rig.actions.size());
    QCOMPARE(totals[rig.action("spin")], 0.0);
    std::vector<double> few(2);
    QCOMPARE(rig.state.take_relative_totals(few), 2u);
}

// For each step i, a writer thread pushes a button toggle, an axis value and a two-sample pointer
// reading, all with time i, and calls advance every 1000 steps. Meanwhile this thread snapshots,
// reads counters and drains the ring until the writer finishes.
void tst_live_input_snapshots::readersRunBesideAWriter()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0)), bind("steer", "pad", axis(0), binding_mode::axis)};
    rig.profile.aims = {aim("gun", aim_mode::absolute, absolute(0), absolute(1))};
    rig.install();
    rig.state.add_device(pad());
    rig.state.add_device(gun());
    constexpr int kEvents = 20000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= kEvents; ++i) {
            const auto t = static_cast<std::uint64_t>(i);
            rig.state.push_event(make_event(1, button(0), i % 2 ? 1.0f : 0.0f, t));
            // Axis values run from -1 up to 0.99, inside the range the reader checks.
            rig.state.push_event(make_event(1, axis(0), static_cast<float>(i % 200) / 100.0f - 1.0f, t));
            rig.state.inject_pointer(2, {sample(absolute(0), float(i % 100) / 100.0f), sample(absolute(1), 0.5f)}, t);
            if (i % 1000 == 0)
                rig.state.advance(t);
        }
        done = true;
    });

    // Each check folds into consistent, so a failure is reported once after the join rather than
    // from inside the reader loop.
    std::uint64_t lastAccepted = 0;
    std::uint64_t drained = 0;
    std::uint64_t lastTime = 0;
    bool consistent = true;
    std::vector<output_reading> outputs(rig.actions.size());
    std::vector<aim_output> aims(1);
    std::vector<ring_entry> ring(256);
    while (!done.load()) {
        rig.state.snapshot(outputs, aims);
        for (const output_reading &reading : outputs)
            consistent &= std::isfinite(reading.value) && reading.value >= -1.0f && reading.value <= 1.0f;
        // One snapshot belongs to one evaluation: the aim output and its action agree.
        if (aims[0].valid)
            consistent &= static_cast<float>(aims[0].x) == outputs[rig.action("gun-x")].value;
        const runtime_counters counters = rig.state.counters();
        consistent &= counters.events_accepted >= lastAccepted;
        lastAccepted = counters.events_accepted;
        const std::size_t count = rig.state.drain_events(ring);
        for (std::size_t i = 0; i < count; ++i) {
            consistent &= ring[i].time_ns >= lastTime;
            lastTime = ring[i].time_ns;
        }
        drained += count;
    }
    writer.join();
    QVERIFY(consistent);
    const runtime_counters counters = rig.state.counters();
    // Four accepted per step: the two pushed events and the two samples of each pointer reading.
    QCOMPARE(counters.events_accepted, quint64(4 * kEvents));
    QCOMPARE(counters.events_rejected, quint64(0));
    std::vector<ring_entry> rest(4096);
    drained += rig.state.drain_events(rest);
    // Every step flips the button and with it fire, so at least kEvents entries must have been
    // either drained or dropped.
    QVERIFY(drained + counters.ring_dropped >= quint64(kEvents));
}

QTEST_APPLESS_MAIN(tst_live_input_snapshots)
#include "tst_live_input_snapshots.moc"
