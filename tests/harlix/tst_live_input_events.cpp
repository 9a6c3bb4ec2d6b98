/*
 * Tests how LiveInputState turns accepted input events into action outputs, ring entries and
 * counters. Most tests install a profile through the Rig fixture, register fixture devices, push
 * events with explicit nanosecond timestamps, then read back outputs, press counts and drained
 * ring entries. element_value and element_axis_value are also tested directly on single readings.
 * The cases cover refusal and staleness, how several bindings of one action combine, hysteresis
 * and held controls, pulse timing, relative totals, ring overflow, position mappings and the
 * capture switch.
 */
#include "binding_response.h"
#include "live_input_fixtures.h"

#include <QTest>

#include <limits>

using namespace harlix;
using namespace live_fixtures;

Q_DECLARE_METATYPE(harlix::input_event)

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Event and ring times are in nanoseconds. A pulse_us of 100000 therefore lasts 100'000'000 of
// these units.
constexpr std::uint64_t kSecond = 1'000'000'000;

struct Step {
    input_element element;
    float value;
    // Compared with QCOMPARE, so the output must match within float fuzz after this step's event.
    float expected; // the action's output afterwards
};

// A digital binding read from an axis: it turns on at `press` and off at `release`, and in between
// it keeps its previous state.
input_binding digital_on_axis(float press, float release)
{
    input_binding b = bind("fire", "pad", axis(0));
    b.press = press;
    b.release = release;
    return b;
}

// While the button is held, the action takes `output` instead of the reading.
input_binding continuous(input_element element, float output)
{
    input_binding b = bind("steer", "pad", element, binding_mode::continuous_button);
    b.output = output;
    return b;
}

input_binding pulse(input_element element, std::uint32_t micros)
{
    input_binding b = bind("fire", "pad", element, binding_mode::pulse);
    b.pulse_us = micros;
    return b;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)
Q_DECLARE_METATYPE(std::vector<harlix::input_binding>)

class tst_live_input_events : public QObject {
    Q_OBJECT

private slots:
    void elementValue_data();
    void elementValue();
    void elementAxisValue_data();
    void elementAxisValue();
    void refusedEvents_data();
    void refusedEvents();
    void staleEvents();
    void relativeTotalsStayWithinRange();
    void bindingSequences_data();
    void bindingSequences();
    void heldControlWaitsForRest();
    void twoDigitalBindingsCountOnePress();
    void pulseBinding();
    void relativeBinding();
    void ringKeepsTheOldestAndCountsDrops();
    void positionByDeltas();
    void positionByVelocity();
    void absolutePositionAndRecenter();
    void captureSwitch();
    void sameCaptureFlagsOnlyMoveTheClock();
};

// Worked rows: a gain of 2 on 0.8 gives 1.6, clamped to 1. A dead zone of 0.2 rescales 0.6 to
// (0.6-0.2)/(1-0.2) = 0.5 and keeps the sign. The unipolar pedal maps its -1..1 travel onto 0..1,
// so a reading of 0 gives 0.5. In the bipolar rows with centre 0.2, the value 0.6 maps to
// (0.6-0.2)/(1-0.2) = 0.5, and -0.4 maps to (-0.4-0.2)/(0.2+1) = -0.5.
void tst_live_input_events::elementValue_data()
{
    QTest::addColumn<float>("reading");
    QTest::addColumn<input_binding>("binding");
    QTest::addColumn<float>("expected");
    const auto row = [](const char *name, float reading, float scale, float deadzone, axis_calibration calibration,
                        float expected) {
        input_binding b = bind("steer", "pad", axis(0), binding_mode::axis);
        b.scale = scale;
        b.deadzone = deadzone;
        b.calibration = calibration;
        QTest::newRow(name) << reading << b << expected;
    };
    const axis_calibration none;
    row("plain", 0.5f, 1.0f, 0.0f, none, 0.5f);
    row("gain clamps", 0.8f, 2.0f, 0.0f, none, 1.0f);
    row("negative gain", 0.5f, -1.0f, 0.0f, none, -0.5f);
    row("inside the dead zone", 0.1f, 1.0f, 0.2f, none, 0.0f);
    row("at the dead zone", 0.2f, 1.0f, 0.2f, none, 0.0f);
    row("past the dead zone rescales", 0.6f, 1.0f, 0.2f, none, 0.5f);
    row("dead zone keeps the sign", -0.6f, 1.0f, 0.2f, none, -0.5f);
    // A dead zone of 1 would leave no range to rescale into, so the result is 0. NaN settings also
    // give 0 instead of spreading.
    row("dead zone of 1 gives 0", 1.0f, 1.0f, 1.0f, none, 0.0f);
    row("calibration off is ignored", 0.5f, 1.0f, 0.0f, {false, true, 0.0f, 0.0f, 0.5f}, 0.5f);
    row("unipolar pedal at rest", 0.0f, 1.0f, 0.0f, {true, true, -1.0f, -1.0f, 1.0f}, 0.5f);
    row("unipolar below its minimum", -0.5f, 1.0f, 0.0f, {true, true, 0.0f, 0.0f, 1.0f}, 0.0f);
    row("unipolar past its maximum", 1.0f, 1.0f, 0.0f, {true, true, -1.0f, -1.0f, 0.5f}, 1.0f);
    row("bipolar above the centre", 0.6f, 1.0f, 0.0f, {true, false, -1.0f, 0.2f, 1.0f}, 0.5f);
    row("bipolar below the centre", -0.4f, 1.0f, 0.0f, {true, false, -1.0f, 0.2f, 1.0f}, -0.5f);
    row("inverted axis", 0.5f, 1.0f, 0.0f, {true, false, 1.0f, 0.0f, -1.0f}, -0.5f);
    row("inverted axis, other side", -0.5f, 1.0f, 0.0f, {true, false, 1.0f, 0.0f, -1.0f}, 0.5f);
    row("NaN dead zone gives 0", 0.5f, 1.0f, kNaN, none, 0.0f);
    row("NaN gain gives 0", 0.5f, kNaN, 0.0f, none, 0.0f);
}

void tst_live_input_events::elementValue()
{
    QFETCH(float, reading);
    QFETCH(input_binding, binding);
    QFETCH(float, expected);
    QCOMPARE(element_value(reading, binding), expected);
}

// The gain is applied before the thresholds: 0.3 × 2 = 0.6 reaches the 0.5 press, and -0.6 × -1 =
// 0.6 does too.
void tst_live_input_events::elementAxisValue_data()
{
    QTest::addColumn<float>("reading");
    QTest::addColumn<float>("scale");
    QTest::addColumn<float>("previous");
    QTest::addColumn<float>("expected");
    QTest::newRow("reaches press") << 0.5f << 1.0f << 0.0f << 1.0f;
    QTest::newRow("between keeps 1") << 0.3f << 1.0f << 1.0f << 1.0f;
    QTest::newRow("between keeps 0") << 0.3f << 1.0f << 0.0f << 0.0f;
    QTest::newRow("at release") << 0.2f << 1.0f << 1.0f << 0.0f;
    QTest::newRow("negative gain presses on negative readings") << -0.6f << -1.0f << 0.0f << 1.0f;
    QTest::newRow("gain lifts a light touch") << 0.3f << 2.0f << 0.0f << 1.0f;
}

void tst_live_input_events::elementAxisValue()
{
    QFETCH(float, reading);
    QFETCH(float, scale);
    QFETCH(float, previous);
    QFETCH(float, expected);
    input_binding b = digital_on_axis(0.5f, 0.2f);
    b.scale = scale;
    QCOMPARE(element_axis_value(reading, b, previous), expected);
}

void tst_live_input_events::refusedEvents_data()
{
    QTest::addColumn<input_event>("refused");
    QTest::newRow("device id 0") << make_event(0, button(0), 1.0f, 10);
    QTest::newRow("unknown device") << make_event(9, button(0), 1.0f, 10);
    QTest::newRow("undeclared element") << make_event(1, button(8), 1.0f, 10);
    QTest::newRow("element of another kind") << make_event(1, note(0), 1.0f, 10);
    QTest::newRow("button at 0.5") << make_event(1, button(0), 0.5f, 10);
    QTest::newRow("NaN axis") << make_event(1, axis(0), kNaN, 10);
    QTest::newRow("infinite axis") << make_event(1, axis(0), kInf, 10);
    QTest::newRow("axis past 1") << make_event(1, axis(0), 1.5f, 10);
    // This row uses a button element with channel 1.
    QTest::newRow("key with a channel") << make_event(1, {element_kind::button, 0, 1}, 1.0f, 10);
}

void tst_live_input_events::refusedEvents()
{
    QFETCH(input_event, refused);
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0)), bind("steer", "pad", axis(0), binding_mode::axis)};
    rig.install();
    rig.state.add_device(pad());
    // One accepted event first, so the test can check that a refusal adds only to events_rejected
    // and changes neither outputs nor the ring.
    QVERIFY(rig.state.push_event(make_event(1, axis(0), 0.25f, 5)));
    rig.drain();
    const std::vector<float> outputs = rig.state.output_values();

    QVERIFY(!rig.state.push_event(refused));
    const runtime_counters counters = rig.state.counters();
    QCOMPARE(counters.events_rejected, quint64(1));
    QCOMPARE(counters.events_accepted, quint64(1));
    QCOMPARE(counters.events_stale, quint64(0));
    QCOMPARE(rig.state.output_values(), outputs);
    QCOMPARE(rig.drain().size(), 0u);
}

// A timestamp equal to the element's last one is accepted, and an older one is counted as stale
// rather than rejected. The stale event's 0.9 never reaches the output, which stays 0.4.
void tst_live_input_events::staleEvents()
{
    Rig rig;
    rig.profile.bindings = {bind("steer", "pad", axis(0), binding_mode::axis)};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, axis(0), 0.3f, 100)));
    QVERIFY(rig.state.push_event(make_event(1, axis(0), 0.4f, 100)));
    QVERIFY(!rig.state.push_event(make_event(1, axis(0), 0.9f, 99)));
    // Each element keeps its own time: another element may still report an older reading.
    QVERIFY(rig.state.push_event(make_event(1, axis(1), 0.9f, 50)));
    const runtime_counters counters = rig.state.counters();
    QCOMPARE(counters.events_accepted, quint64(3));
    QCOMPARE(counters.events_stale, quint64(1));
    QCOMPARE(counters.events_rejected, quint64(0));
    QCOMPARE(rig.output("steer"), 0.4f);
}

// 1,000,001 deltas of 1e6 would sum past 1e12, but the total holds at 1e12. The next negative
// delta moves it straight down from there, so the cap limits the kept total itself.
void tst_live_input_events::relativeTotalsStayWithinRange()
{
    LiveInputState state;
    state.add_device(mouse());
    state.set_captured(true, 0, false);
    for (int i = 0; i < 1'000'001; ++i)
        state.push_event(make_event(1, relative(2), 1e6f, 1));
    const auto wheelTotal = [&] {
        for (const element_motion &m : state.motion_elements(1)) {
            if (m.kind == element_kind::relative && m.index == 2)
                return m.relative_total;
        }
        return -1.0;
    };
    QCOMPARE(wheelTotal(), 1e12);
    state.push_event(make_event(1, relative(2), -1e6f, 1));
    QCOMPARE(wheelTotal(), 1e12 - 1e6);
}

// Each step pushes one event and checks the action's output. Where bindings of one action compete,
// the largest magnitude wins and a tie goes to the earlier binding. In the tie row's last step,
// axis 0 at -0.5 beats axis 1 at 0.5.
void tst_live_input_events::bindingSequences_data()
{
    QTest::addColumn<std::vector<input_binding>>("bindings");
    QTest::addColumn<std::vector<Step>>("steps");

    QTest::newRow("hysteresis 0.5/0.2 on an axis")
        << std::vector{digital_on_axis(0.5f, 0.2f)}
        << std::vector<Step>{{axis(0), 0.6f, 1.0f}, {axis(0), 0.3f, 1.0f}, {axis(0), 0.2f, 0.0f}, {axis(0), 0.4f, 0.0f},
                             {axis(0), 0.5f, 1.0f}};
    QTest::newRow("axis 0.4 against -0.6")
        << std::vector{bind("steer", "pad", axis(0), binding_mode::axis), bind("steer", "pad", axis(1), binding_mode::axis)}
        << std::vector<Step>{{axis(0), 0.4f, 0.4f}, {axis(1), -0.6f, -0.6f}};
    QTest::newRow("equal magnitude keeps the earlier binding")
        << std::vector{bind("steer", "pad", axis(0), binding_mode::axis), bind("steer", "pad", axis(1), binding_mode::axis)}
        << std::vector<Step>{{axis(1), -0.5f, -0.5f}, {axis(0), 0.5f, 0.5f}, {axis(0), -0.5f, -0.5f},
                             {axis(1), 0.5f, -0.5f}};
    const std::vector both{continuous(button(2), -1.0f), continuous(button(3), 1.0f),
                           bind("steer", "pad", axis(0), binding_mode::axis)};
    // Button 2 forces -1 over the axis's 0.3; both buttons held cancel to 0; releasing button 2
    // leaves button 3's 1; releasing both gives the axis back.
    QTest::newRow("continuous buttons override and cancel")
        << both
        << std::vector<Step>{{axis(0), 0.3f, 0.3f}, {button(2), 1.0f, -1.0f}, {button(3), 1.0f, 0.0f},
                             {button(2), 0.0f, 1.0f}, {button(3), 0.0f, 0.3f}};
    input_binding pedalButton = bind("gas", "pad", button(4), binding_mode::continuous_button);
    // The pedal row clamps the axis's -0.8 to 0. The held button's 1 then beats the axis's 0.6,
    // which returns when the button is released.
    QTest::newRow("pedal: the strongest source, clamped to 0..1")
        << std::vector{bind("gas", "pad", axis(5), binding_mode::axis), pedalButton}
        << std::vector<Step>{{axis(5), -0.8f, 0.0f}, {axis(5), 0.6f, 0.6f}, {button(4), 1.0f, 1.0f},
                             {button(4), 0.0f, 0.6f}};
    QTest::newRow("absolute coordinate passes readings through")
        << std::vector{bind("cursor", "mouse", absolute(0), binding_mode::absolute)}
        << std::vector<Step>{{absolute(0), 0.75f, 0.75f}, {absolute(0), 0.0f, 0.0f}};
    QTest::newRow("digital on a button")
        << std::vector{bind("fire", "pad", button(0))}
        << std::vector<Step>{{button(0), 1.0f, 1.0f}, {button(0), 1.0f, 1.0f}, {button(0), 0.0f, 0.0f}};
    // The pulse outputs 1 even though the strike reading is 0.8.
    QTest::newRow("note pulse fires on every strike")
        << std::vector{[] {
               input_binding b = bind("fire", "midi", note(60), binding_mode::pulse);
               b.pulse_us = 1000;
               return b;
           }()}
        << std::vector<Step>{{note(60), 0.8f, 1.0f}};
}

void tst_live_input_events::bindingSequences()
{
    QFETCH(std::vector<input_binding>, bindings);
    QFETCH(std::vector<Step>, steps);
    Rig rig;
    rig.profile.bindings = bindings;
    rig.install();
    // Devices are added in this order so their ids 1, 2 and 3 match the pad, mouse and midi roles
    // that pick `device` below.
    rig.state.add_device(pad());
    rig.state.add_device(mouse());
    rig.state.add_device(midi());
    const std::string action = bindings.front().action;
    const std::uint64_t device = bindings.front().role == "pad" ? 1 : bindings.front().role == "mouse" ? 2 : 3;
    // Starting at one second and adding 1000 ns per step keeps every step newer than the last, so
    // no step is stale.
    std::uint64_t time = kSecond;
    for (const Step &step : steps) {
        QVERIFY(rig.state.push_event(make_event(device, step.element, step.value, time += 1000)));
        QCOMPARE(rig.output(action), step.expected);
    }
}

// The axis is already past the press threshold when the profile is installed, so the binding
// waits. Neither 0.7 nor a return to 0.5 turns it on; only falling to the 0.2 release and then
// reaching 0.5 again does.
void tst_live_input_events::heldControlWaitsForRest()
{
    Rig rig;
    rig.profile.bindings = {digital_on_axis(0.5f, 0.2f)};
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, axis(0), 0.6f, 10)));
    rig.install();
    QCOMPARE(rig.output("fire"), 0.0f);
    const std::vector<Step> steps{{axis(0), 0.7f, 0.0f}, {axis(0), 0.3f, 0.0f}, {axis(0), 0.5f, 0.0f},
                                  {axis(0), 0.2f, 0.0f}, {axis(0), 0.5f, 1.0f}};
    std::uint64_t time = 10;
    for (const Step &step : steps) {
        QVERIFY(rig.state.push_event(make_event(1, step.element, step.value, ++time)));
        QCOMPARE(rig.output("fire"), step.expected);
    }
}

// Presses are counted per action: a second binding pressed while the first holds the output at 1
// adds no press. Only after both are released does a new press count.
void tst_live_input_events::twoDigitalBindingsCountOnePress()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0)), bind("fire", "pad", button(1))};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 1)));
    QCOMPARE(rig.output("fire"), 1.0f);
    QCOMPARE(rig.press_count("fire"), quint64(1));
    QVERIFY(rig.state.push_event(make_event(1, button(1), 1.0f, 2)));
    QVERIFY(rig.state.push_event(make_event(1, button(1), 0.0f, 3)));
    QCOMPARE(rig.output("fire"), 1.0f);
    QCOMPARE(rig.press_count("fire"), quint64(1));
    QVERIFY(rig.state.push_event(make_event(1, button(0), 0.0f, 4)));
    QCOMPARE(rig.output("fire"), 0.0f);
    QVERIFY(rig.state.push_event(make_event(1, button(1), 1.0f, 5)));
    QCOMPARE(rig.press_count("fire"), quint64(2));
    // One value change per evaluation that changed the output: on, off, on.
    const auto entries = rig.drain("fire");
    QCOMPARE(entries.size(), 3u);
    QCOMPARE(entries[2].time_ns, quint64(5));
}

// 100000 µs is 100'000'000 ns, so the output stays 1 until exactly t + 100 ms, even though the
// button was released at t + 10.
void tst_live_input_events::pulseBinding()
{
    Rig rig;
    rig.profile.bindings = {pulse(button(0), 100000)};
    rig.install();
    rig.state.add_device(pad());
    rig.drain();
    const std::uint64_t t = 5 * kSecond;
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, t)));
    QCOMPARE(rig.output("fire"), 1.0f);
    auto entries = rig.drain("fire");
    QCOMPARE(entries.size(), 2u);
    QCOMPARE(entries[0].kind, std::uint8_t(1)); // the press, with the reading
    QCOMPARE(entries[0].value, 1.0f);
    QCOMPARE(entries[0].time_ns, t);
    QCOMPARE(entries[1].kind, std::uint8_t(0)); // the output change
    QVERIFY(rig.state.push_event(make_event(1, button(0), 0.0f, t + 10)));
    rig.state.advance(t + 99'999'999);
    QCOMPARE(rig.output("fire"), 1.0f);
    rig.state.advance(t + 100'000'000);
    QCOMPARE(rig.output("fire"), 0.0f);
    QCOMPARE(rig.state.counters().pulses_retriggered, quint64(0));

    // Pressed again while its pulse runs: the pulse starts over.
    const std::uint64_t u = t + kSecond;
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, u)));
    QVERIFY(rig.state.push_event(make_event(1, button(0), 0.0f, u + 1)));
    // This new press at u + 50 ms restarts the pulse, so it now ends at u + 150 ms instead of u +
    // 100 ms.
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, u + 50'000'000)));
    QCOMPARE(rig.state.counters().pulses_retriggered, quint64(1));
    rig.state.advance(u + 100'000'000);
    QCOMPARE(rig.output("fire"), 1.0f);
    // Holding the button does not fire again: only a new edge does.
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, u + 60'000'000)));
    rig.state.advance(u + 150'000'000);
    QCOMPARE(rig.output("fire"), 0.0f);
    QCOMPARE(rig.state.counters().pulses_retriggered, quint64(1));
}

// Each non-zero delta is scaled by 2 and written to the ring as its own entry (3 → 6, -1 → -2),
// while the zero delta writes nothing. The output stays 0, and take_relative_totals returns the
// sum 6 - 2 = 4 in the action's slot.
void tst_live_input_events::relativeBinding()
{
    Rig rig;
    input_binding spin = bind("spin", "mouse", relative(2), binding_mode::relative);
    spin.scale = 2.0f;
    rig.profile.bindings = {spin};
    rig.install();
    rig.state.add_device(mouse());
    rig.drain();
    QVERIFY(rig.state.push_event(make_event(1, relative(2), 3.0f, 10)));
    QVERIFY(rig.state.push_event(make_event(1, relative(2), 0.0f, 11)));
    QVERIFY(rig.state.push_event(make_event(1, relative(2), -1.0f, 12)));
    const auto entries = rig.drain();
    QCOMPARE(entries.size(), 2u);
    QCOMPARE(entries[0].value, 6.0f);
    QCOMPARE(entries[1].value, -2.0f);
    QCOMPARE(entries[1].kind, std::uint8_t(0));
    QCOMPARE(entries[1].action_index, std::int16_t(rig.action("spin")));
    QCOMPARE(rig.output("spin"), 0.0f);
    std::vector<double> totals(rig.actions.size());
    QCOMPARE(rig.state.take_relative_totals(totals), rig.actions.size());
    QCOMPARE(totals[rig.action("spin")], 4.0);
}

// 2049 output changes overflow a ring that holds 2048 entries. The newest entry is the one
// dropped, so the last kept entry is the release at time 2048, while the output reflects the press
// at 2049.
void tst_live_input_events::ringKeepsTheOldestAndCountsDrops()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.install();
    rig.state.add_device(pad());
    rig.drain();
    for (std::uint64_t i = 1; i <= 2049; ++i)
        QVERIFY(rig.state.push_event(make_event(1, button(0), i % 2 ? 1.0f : 0.0f, i)));
    QCOMPARE(rig.state.counters().ring_dropped, quint64(1));
    const auto entries = rig.drain();
    QCOMPARE(entries.size(), 2048u);
    QCOMPARE(entries.front().time_ns, quint64(1));
    QCOMPARE(entries.back().time_ns, quint64(2048));
    QCOMPARE(entries.back().value, 0.0f);
    QCOMPARE(entries.back().profile_generation, quint64(1));
    // The output itself stays right.
    QCOMPARE(rig.output("fire"), 1.0f);
}

void tst_live_input_events::positionByDeltas()
{
    Rig rig;
    position_mapping crouch = position("crouch", relative(1), position_mode::relative_incremental);
    crouch.role = "mouse";
    crouch.sensitivity = 0.0025f;
    position_mapping lean = position("lean", relative(0), position_mode::relative_incremental);
    lean.role = "mouse";
    lean.sensitivity = 0.01f;
    lean.reverse = true;
    rig.profile.positions = {crouch, lean};
    rig.install();
    rig.state.add_device(mouse());
    QVERIFY(rig.state.push_event(make_event(1, relative(1), 100.0f, 1)));
    QCOMPARE(rig.output("crouch"), 0.25f);
    QVERIFY(rig.state.push_event(make_event(1, relative(1), -400.0f, 2)));
    QCOMPARE(rig.output("crouch"), 0.0f); // a pedal stops at 0
    QVERIFY(rig.state.push_event(make_event(1, relative(0), 50.0f, 3)));
    QCOMPARE(rig.output("lean"), -0.5f);
    QVERIFY(rig.state.push_event(make_event(1, relative(0), 500.0f, 4)));
    QCOMPARE(rig.output("lean"), -1.0f);
    // While captured, motion does not move positions.
    rig.state.set_captured(true, 5, false);
    QVERIFY(rig.state.push_event(make_event(1, relative(1), 100.0f, 6)));
    rig.state.set_captured(false, 7, false);
    QCOMPARE(rig.output("crouch"), 0.0f);
}

// Full deflection moves the position 1.0 per second, so 50 ms gives 0.05. The first event moves
// nothing because no time has passed yet.
void tst_live_input_events::positionByVelocity()
{
    Rig rig;
    position_mapping lean = position("lean", axis(2), position_mode::axis_incremental);
    lean.deadzone = 0.0f;
    rig.profile.positions = {lean};
    rig.install();
    rig.state.add_device(pad());
    const std::uint64_t t = kSecond;
    QVERIFY(rig.state.push_event(make_event(1, axis(2), 1.0f, t)));
    QCOMPARE(rig.output("lean"), 0.0f);
    rig.state.advance(t + 50'000'000);
    QCOMPARE(rig.output("lean"), 0.05f);
    // A step longer than 100 ms moves nothing.
    rig.state.advance(t + 50'000'000 + 100'000'001);
    QCOMPARE(rig.output("lean"), 0.05f);
    rig.state.advance(t + 50'000'000 + 100'000'001 + 100'000'000);
    QCOMPARE(rig.output("lean"), 0.15f);
    // Turning the stick round: the step up to the event already moves back.
    QVERIFY(rig.state.push_event(make_event(1, axis(2), -1.0f, t + 300'000'001)));
    QCOMPARE(rig.output("lean"), 0.1f);
    rig.state.advance(t + 350'000'001);
    QCOMPARE(rig.output("lean"), 0.05f);
}

// With a dead zone of 0.1 and an exponent of 2, the value 0.55 rescales to (0.55-0.1)/0.9 = 0.5,
// then squares to 0.25. Full negative travel keeps its sign and gives -1. Reversed crouch turns
// -0.5 into 0.5.
void tst_live_input_events::absolutePositionAndRecenter()
{
    Rig rig;
    position_mapping lean = position("lean", axis(2), position_mode::axis_absolute);
    lean.deadzone = 0.1f;
    lean.exponent = 2.0f;
    position_mapping crouch = position("crouch", axis(3), position_mode::axis_absolute);
    crouch.deadzone = 0.0f;
    crouch.reverse = true;
    rig.profile.positions = {lean, crouch};
    rig.profile.bindings = {bind("recenter", "pad", button(7))};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, axis(2), 0.55f, 1)));
    QCOMPARE(rig.output("lean"), 0.25f);
    QVERIFY(rig.state.push_event(make_event(1, axis(2), -0.05f, 2)));
    QCOMPARE(rig.output("lean"), 0.0f);
    QVERIFY(rig.state.push_event(make_event(1, axis(2), -1.0f, 3)));
    QCOMPARE(rig.output("lean"), -1.0f);
    QVERIFY(rig.state.push_event(make_event(1, axis(3), -0.5f, 4)));
    QCOMPARE(rig.output("crouch"), 0.5f);
    QVERIFY(rig.state.push_event(make_event(1, axis(3), 0.5f, 5)));
    QCOMPARE(rig.output("crouch"), 0.0f); // reversed past rest: a pedal's floor
    // Holding the recentre control holds every position of the group at 0.
    QVERIFY(rig.state.push_event(make_event(1, axis(3), -0.5f, 6)));
    QVERIFY(rig.state.push_event(make_event(1, button(7), 1.0f, 7)));
    QCOMPARE(rig.output("lean"), 0.0f);
    QCOMPARE(rig.output("crouch"), 0.0f);
    QVERIFY(rig.state.push_event(make_event(1, button(7), 0.0f, 8)));
    // After release, lean returns to its last reading (-1) without a new event.
    QCOMPARE(rig.output("lean"), -1.0f);
}

void tst_live_input_events::captureSwitch()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0)), bind("steer", "pad", axis(0), binding_mode::axis)};
    rig.profile.positions = {position("lean", axis(2), position_mode::axis_absolute)};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 1)));
    QVERIFY(rig.state.push_event(make_event(1, axis(0), -0.8f, 1)));
    QVERIFY(rig.state.push_event(make_event(1, axis(2), 0.8f, 1)));
    rig.drain();

    // Turning capture on evaluates the outputs once: every non-zero output falls to 0 with an
    // entry stamped with the capture time.
    rig.state.set_captured(true, 100, false);
    const auto entries = rig.drain();
    QCOMPARE(entries.size(), 3u); // fire, steer and lean fell to 0 in one evaluation
    for (const ring_entry &entry : entries) {
        QCOMPARE(entry.value, 0.0f);
        QCOMPARE(entry.time_ns, quint64(100));
    }
    QCOMPARE(rig.state.output_values(), std::vector<float>(rig.actions.size(), 0.0f));
    // Events while captured reach no binding.
    QVERIFY(rig.state.push_event(make_event(1, axis(0), 0.5f, 101)));
    QCOMPARE(rig.output("steer"), 0.0f);

    // Ending the capture with the button still held: it fires only after a release.
    rig.state.set_captured(false, 200, false);
    QCOMPARE(rig.output("fire"), 0.0f);
    QCOMPARE(rig.output("lean"), 0.0f); // positions wait for a new reading
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 201)));
    QCOMPARE(rig.output("fire"), 0.0f);
    QVERIFY(rig.state.push_event(make_event(1, button(0), 0.0f, 202)));
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 203)));
    QCOMPARE(rig.output("fire"), 1.0f);
}

// Calling set_captured with the flags unchanged runs no evaluation. It still moves the runtime
// clock, so the next evaluation covers the 50 ms and also moves lean.
void tst_live_input_events::sameCaptureFlagsOnlyMoveTheClock()
{
    Rig rig;
    position_mapping lean = position("lean", axis(2), position_mode::axis_incremental);
    lean.deadzone = 0.0f;
    rig.profile.positions = {lean};
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, axis(2), 1.0f, kSecond)));
    rig.drain();
    // An evaluation here would move the position by 0.05.
    rig.state.set_captured(false, kSecond + 50'000'000, false);
    QCOMPARE(rig.output("lean"), 0.0f);
    QCOMPARE(rig.drain().size(), 0u);
    // The clock did move: an older event is stamped with the newer runtime time.
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 7)));
    const auto entries = rig.drain("fire");
    QCOMPARE(entries.size(), 1u);
    QCOMPARE(entries[0].time_ns, kSecond + 50'000'000);
    QCOMPARE(rig.output("lean"), 0.05f);
}

QTEST_APPLESS_MAIN(tst_live_input_events)
#include "tst_live_input_events.moc"
