/*
 * Qt tests for aim handling in LiveInputState, driven through the Rig fixture. aim_rig installs a
 * profile with one aim and adds the matching device as id 1. Samples are then pushed or injected
 * with timestamps in nanoseconds (kSecond is 1e9). aim_state gives readings with a position where
 * 0.5 is the centre, a valid flag and an outside flag, and rig.output gives the value driven onto
 * the aim's x action. The tests cover calibration, surface rectangles, stick position and motion,
 * mouse motion, recentring, capture, pointer batches and set_aim_surface errors.
 */
#include "live_input_fixtures.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace harlix;
using namespace live_fixtures;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint64_t kSecond = 1'000'000'000;

// Returns the invalid_argument text, or an empty string when the surface was accepted.
QString surfaceError(LiveInputState &state, const std::string &target, const aim_surface &surface)
{
    try {
        state.set_aim_surface(target, surface);
    } catch (const std::invalid_argument &e) {
        return e.what();
    }
    return {};
}

// A default aim_reading stands in when no aim is reported, so callers need no empty check.
aim_reading reading(const Rig &rig)
{
    const auto aims = rig.state.aim_state();
    return aims.empty() ? aim_reading{} : aims.front();
}

// Injects x and y as one batch for device 1 at a single time. QVERIFY inside a helper returns only
// from the helper, so the calling test goes on after a refusal.
void point(Rig &rig, float x, float y, std::uint64_t time)
{
    QVERIFY(rig.state.inject_pointer(1, {sample(absolute(0), x), sample(absolute(1), y)}, time));
}

// The two axes arrive as separate events with the same timestamp.
void stick(Rig &rig, float x, float y, std::uint64_t time)
{
    QVERIFY(rig.state.push_event(make_event(1, axis(0), x, time)));
    QVERIFY(rig.state.push_event(make_event(1, axis(1), y, time)));
}

// A rig whose one aim reads the gun (mode 0), the pad's left stick (modes 2 and 3) or the
// mouse's motion (mode 1); the matching device is id 1.
void aim_rig(Rig &rig, aim_mode mode, aim_mapping *tweak = nullptr)
{
    aim_mapping a = mode == aim_mode::absolute ? aim("gun", mode, absolute(0), absolute(1))
        : mode == aim_mode::relative           ? aim("mouse", mode, relative(0), relative(1))
                                               : aim("pad", mode, axis(0), axis(1));
    // The caller's mapping supplies only response settings, calibration and surface. Its actions,
    // role, mode and axes are overwritten with the mode's defaults, and that also rewrites *tweak
    // itself.
    if (tweak) {
        tweak->x_action = a.x_action;
        tweak->y_action = a.y_action;
        tweak->role = a.role;
        tweak->mode = a.mode;
        tweak->x = a.x;
        tweak->y = a.y;
        a = *tweak;
    }
    // The profile is installed before the device is added, so the device can be matched to the
    // aim's role as it appears.
    rig.profile.aims = {a};
    rig.install();
    rig.state.add_device(mode == aim_mode::absolute ? gun() : mode == aim_mode::relative ? mouse() : pad());
}

} // namespace

// Lets aim_mapping be a QTest data column.
Q_DECLARE_METATYPE(harlix::aim_mapping)

class tst_live_input_aim : public QObject {
    Q_OBJECT

private slots:
    void calibratedAbsolute_data();
    void calibratedAbsolute();
    void surfaceMapping_data();
    void surfaceMapping();
    void displayBoundAimWaitsForItsSurface();
    void stickPosition_data();
    void stickPosition();
    void stickMotion();
    void relativeMotion();
    void recenter_data();
    void recenter();
    void captureHidesAims();
    void pointerBatches();
    void surfaceErrors();
};

void tst_live_input_aim::calibratedAbsolute_data()
{
    QTest::addColumn<aim_mapping>("mapping");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("outside");
    QTest::addColumn<float>("actionX");
    aim_mapping a;
    // Every row is read back after sampling (0.25, 0.75). Reversing x gives 1 - 0.25 = 0.75, and
    // reversing y gives 1 - 0.75 = 0.25.
    QTest::newRow("identity") << a << 0.25 << 0.75 << 0 << 0.25f;
    a.reverse_x = true;
    QTest::newRow("reversed x") << a << 0.75 << 0.75 << 0 << 0.75f;
    a = {};
    a.reverse_y = true;
    QTest::newRow("reversed y") << a << 0.25 << 0.25 << 0 << 0.25f;
    a = {};
    a.calibration = {5.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    // The calibration maps x to 5 * 0.25 = 1.25. The reading keeps 1.25 and sets outside, while
    // the action output is clamped to 1.0.
    QTest::newRow("calibrated past the screen") << a << 1.25 << 0.75 << 1 << 1.0f;
    // An offset of -0.5 gives x = 0.25 - 0.5 = -0.25, which is outside, and the output clamps to
    // 0.
    a.calibration = {1.0f, 0.0f, -0.5f, 0.0f, 1.0f, 0.0f};
    QTest::newRow("calibrated below the screen") << a << -0.25 << 0.75 << 1 << 0.0f;
    // x takes the sample's y (0.75) and y takes its x (0.25).
    a.calibration = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    QTest::newRow("swapped axes") << a << 0.75 << 0.25 << 0 << 0.75f;
}

void tst_live_input_aim::calibratedAbsolute()
{
    QFETCH(aim_mapping, mapping);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, outside);
    QFETCH(float, actionX);
    Rig rig;
    // Passing the mapping as the tweak keeps each row's calibration and reverse flags.
    aim_rig(rig, aim_mode::absolute, &mapping);
    point(rig, 0.25f, 0.75f, 10);
    const aim_reading r = reading(rig);
    QCOMPARE(r.x_action, std::string("gun-x"));
    QCOMPARE(r.y_action, std::string("gun-y"));
    QCOMPARE(r.device_id, quint64(1));
    QCOMPARE(r.valid, std::uint8_t(1));
    QCOMPARE(r.x, x);
    QCOMPARE(r.y, y);
    QCOMPARE(int(r.outside), outside);
    QCOMPARE(rig.output("gun-x"), actionX);
}

void tst_live_input_aim::surfaceMapping_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<aim_surface>("surface");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("valid");
    QTest::addColumn<int>("outside");
    aim_surface s;
    // The centre sample lands at (0.5 - 0.1) / 0.8 = 0.5.
    s.input = {0.1, 0.1, 0.8, 0.8};
    QTest::newRow("mode 0 inside the input rectangle") << 0 << s << 0.5 << 1 << 0;
    // A half-width output shifted by 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    s.output = {0.5, 0.0, 0.5, 1.0};
    QTest::newRow("mode 0 into half the output") << 0 << s << 0.75 << 1 << 0;
    s = {};
    // (0.5 - 0.75) / 0.5 = -0.5, which is off the surface. The next row gives the centred stick at
    // mode 2 the same surface and still reads 0.5.
    s.input = {0.75, 0.0, 0.5, 1.0};
    QTest::newRow("mode 0 off the surface") << 0 << s << -0.5 << 1 << 1;
    QTest::newRow("mode 2 ignores the input rectangle") << 2 << s << 0.5 << 1 << 0;
    s = {};
    // A disabled surface, or one meant for another display, leaves the aim invalid at the centre.
    s.enabled = 0;
    QTest::newRow("disabled surface") << 0 << s << 0.5 << 0 << 0;
    s = {};
    s.display = "elsewhere";
    QTest::newRow("surface for another display") << 0 << s << 0.5 << 0 << 0;
}

void tst_live_input_aim::surfaceMapping()
{
    QFETCH(int, mode);
    QFETCH(aim_surface, surface);
    QFETCH(double, x);
    QFETCH(int, valid);
    QFETCH(int, outside);
    Rig rig;
    aim_rig(rig, static_cast<aim_mode>(mode));
    // The surface is addressed by the aim's x action name, which is "gun-x" in every mode.
    rig.state.set_aim_surface("gun-x", surface);
    if (mode == 0)
        point(rig, 0.5f, 0.5f, 10);
    else
        stick(rig, 0.0f, 0.0f, 10);
    const aim_reading r = reading(rig);
    QCOMPARE(int(r.valid), valid);
    QCOMPARE(int(r.outside), outside);
    QCOMPARE(r.x, x);
    // The action output is clamped to 0..1 even though the reading may lie beyond it.
    if (valid)
        QCOMPARE(rig.output("gun-x"), static_cast<float>(std::clamp(x, 0.0, 1.0)));
}

void tst_live_input_aim::displayBoundAimWaitsForItsSurface()
{
    Rig rig;
    rig.profile.displays = {{"main", "\\\\.\\DISPLAY2"}};
    aim_mapping a = aim("gun", aim_mode::absolute, absolute(0), absolute(1));
    a.surface = "main";
    a.display = "\\\\.\\DISPLAY2";
    rig.profile.aims = {a};
    rig.install();
    rig.state.add_device(gun());
    point(rig, 0.3f, 0.6f, 10);
    // Until a surface for "main" on the bound display arrives, the aim stays invalid at 0.5 and
    // drives 0.
    QCOMPARE(reading(rig).valid, std::uint8_t(0));
    QCOMPARE(reading(rig).x, 0.5);
    QCOMPARE(rig.output("gun-x"), 0.0f);

    aim_surface s;
    s.display = "\\\\.\\DISPLAY2";
    s.surface = "other";
    rig.state.set_aim_surface("gun-x", s);
    // A surface with the right display but another name is not enough.
    QCOMPARE(reading(rig).valid, std::uint8_t(0));
    s.surface = "main";
    rig.state.set_aim_surface("gun-x", s);
    // The sample taken earlier is applied as soon as the matching surface arrives, without a new
    // sample.
    QCOMPARE(reading(rig).valid, std::uint8_t(1));
    QCOMPARE(reading(rig).x, double(0.3f));
    QCOMPARE(rig.output("gun-x"), 0.3f);
}

void tst_live_input_aim::stickPosition_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("exponent");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<double>("x");
    // Stick deflection v maps to (1 + v) / 2. A value of 0.1 lies inside the 0.12 dead zone and
    // reads as the centre.
    QTest::newRow("inside the dead zone") << 0.1f << 1.0f << false << 0.5;
    QTest::newRow("full deflection") << 1.0f << 1.0f << false << 1.0;
    QTest::newRow("full the other way") << -1.0f << 1.0f << false << 0.0;
    QTest::newRow("reversed") << -1.0f << 1.0f << true << 1.0;
    // (0.56 - 0.12) / 0.88 = 0.5, squared 0.25: x = (1 + 0.25) / 2.
    QTest::newRow("shaped") << 0.56f << 2.0f << false << 0.625;
}

void tst_live_input_aim::stickPosition()
{
    QFETCH(float, value);
    QFETCH(float, exponent);
    QFETCH(bool, reverse);
    QFETCH(double, x);
    Rig rig;
    aim_mapping a;
    a.exponent = exponent;
    a.reverse_x = reverse;
    aim_rig(rig, aim_mode::stick_position, &a);
    stick(rig, value, 0.0f, 10);
    const aim_reading r = reading(rig);
    QCOMPARE(r.valid, std::uint8_t(1));
    QVERIFY(std::fabs(r.x - x) < 1e-6);
    // The y axis is held at 0, so it stays centred.
    QCOMPARE(r.y, 0.5);
}

void tst_live_input_aim::stickMotion()
{
    Rig rig;
    aim_mapping a;
    a.deadzone = 0.0f;
    aim_rig(rig, aim_mode::stick_motion, &a);
    const std::uint64_t t = kSecond;
    stick(rig, 1.0f, 0.0f, t);
    // The stick event alone does not move the aim. Only advance moves it, by deflection times
    // elapsed time: at full deflection that is 0.05 per 0.05 s, giving 0.55.
    QCOMPARE(reading(rig).x, 0.5);
    rig.state.advance(t + 50'000'000);
    QVERIFY(std::fabs(reading(rig).x - 0.55) < 1e-9);
    // A 0.2 s gap moves nothing (it is not cut down to 0.1 s).
    rig.state.advance(t + 250'000'000);
    QVERIFY(std::fabs(reading(rig).x - 0.55) < 1e-9);
    rig.state.advance(t + 300'000'000);
    // A further 0.05 s adds 0.05, giving 0.6. The ten 0.1 s steps that follow would add 1.0, but x
    // stops at 1.0 and is not reported as outside.
    QVERIFY(std::fabs(reading(rig).x - 0.6) < 1e-9);
    // The edge stops it.
    for (std::uint64_t step = 1; step <= 10; ++step)
        rig.state.advance(t + 300'000'000 + step * 100'000'000);
    QCOMPARE(reading(rig).x, 1.0);
    QCOMPARE(reading(rig).outside, std::uint8_t(0));
}

void tst_live_input_aim::relativeMotion()
{
    Rig rig;
    aim_mapping a;
    a.sensitivity_x = 0.0025f;
    a.sensitivity_y = 0.005f;
    a.reverse_y = true;
    aim_rig(rig, aim_mode::relative, &a);
    // 100 counts * 0.0025 = 0.25, so x goes from 0.5 to 0.75.
    QVERIFY(rig.state.push_event(make_event(1, relative(0), 100.0f, 10)));
    QVERIFY(std::fabs(reading(rig).x - 0.75) < 1e-6);
    QCOMPARE(reading(rig).y, 0.5);
    QVERIFY(rig.state.push_event(make_event(1, relative(1), 50.0f, 11)));
    // 50 counts * 0.005 = 0.25, reversed, so y goes from 0.5 to 0.25.
    QVERIFY(std::fabs(reading(rig).y - 0.25) < 1e-6);
    QVERIFY(rig.state.push_event(make_event(1, relative(0), 1000.0f, 12)));
    // 1000 counts would reach 3.0, so x clamps at 1.0.
    QCOMPARE(reading(rig).x, 1.0);
    // The wheel is no aim axis.
    QVERIFY(rig.state.push_event(make_event(1, relative(2), 1000.0f, 13)));
    QCOMPARE(reading(rig).x, 1.0);

    // Another mouse taking the role over starts at the centre.
    rig.state.disconnect_device(1, 14);
    const std::uint64_t second = rig.state.add_device(mouse());
    // After the new mouse takes over, the aim is invalid until that mouse sends motion. Its 40 *
    // 0.0025 = 0.1 then starts from the centre, giving 0.6.
    QCOMPARE(reading(rig).valid, std::uint8_t(0));
    QVERIFY(rig.state.push_event(make_event(second, relative(0), 40.0f, 15)));
    QVERIFY(std::fabs(reading(rig).x - 0.6) < 1e-6);
    QCOMPARE(reading(rig).y, 0.5);
}

void tst_live_input_aim::recenter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("centred");
    QTest::newRow("calibrated absolute keeps its sample") << 0 << false;
    QTest::newRow("relative returns to the centre") << 1 << true;
    QTest::newRow("stick position keeps its sample") << 2 << false;
    QTest::newRow("stick motion returns to the centre") << 3 << true;
}

void tst_live_input_aim::recenter()
{
    QFETCH(int, mode);
    QFETCH(bool, centred);
    Rig rig;
    aim_mapping a;
    a.deadzone = 0.0f;
    aim_rig(rig, static_cast<aim_mode>(mode), &a);
    switch (mode) {
    case 0:
        point(rig, 0.9f, 0.9f, kSecond);
        break;
    case 1:
        QVERIFY(rig.state.push_event(make_event(1, relative(0), 100.0f, kSecond)));
        break;
    default:
        // The stick modes sample full deflection and advance 0.1 s. Mode 3 then releases the stick
        // so that no further motion follows the recentre.
        stick(rig, 1.0f, 0.0f, kSecond);
        rig.state.advance(kSecond + 100'000'000);
        if (mode == 3)
            stick(rig, 0.0f, 0.0f, kSecond + 100'000'000);
        break;
    }
    const double before = reading(rig).x;
    // Every mode must first have moved clearly away from the centre, so that a return to 0.5 can
    // be seen.
    QVERIFY(before > 0.55);
    rig.state.recenter_aim("gun-y"); // not an aim target: nothing
    QCOMPARE(reading(rig).x, before);
    rig.state.recenter_aim("gun-x");
    QCOMPARE(reading(rig).x, centred ? 0.5 : before);
    QCOMPARE(reading(rig).valid, std::uint8_t(1));
}

void tst_live_input_aim::captureHidesAims()
{
    Rig rig;
    aim_rig(rig, aim_mode::absolute);
    point(rig, 0.2f, 0.4f, 10);
    QCOMPARE(reading(rig).valid, std::uint8_t(1));

    // While captured without the third flag, new samples leave the aim invalid at the centre.
    rig.state.set_captured(true, 20, false);
    point(rig, 0.3f, 0.4f, 30);
    QCOMPARE(reading(rig).valid, std::uint8_t(0));
    QCOMPARE(reading(rig).x, 0.5);
    std::vector<aim_output> outputs(2);
    rig.state.snapshot({}, outputs);
    // The snapshot still lists the aim as present, only marked invalid.
    QCOMPARE(outputs[0].present, std::uint8_t(1));
    QCOMPARE(outputs[0].valid, std::uint8_t(0));

    // Aims may follow their devices while captured; the next reading brings them back.
    rig.state.set_captured(true, 40, true);
    QCOMPARE(reading(rig).valid, std::uint8_t(0));
    point(rig, 0.3f, 0.4f, 50);
    QCOMPARE(reading(rig).valid, std::uint8_t(1));
    QCOMPARE(reading(rig).x, double(0.3f));
    QCOMPARE(rig.output("gun-x"), 0.0f); // bindings and aims drive no action while captured

    // When capture ends every aim waits at the centre for a new reading.
    rig.state.set_captured(false, 60, false);
    QCOMPARE(reading(rig).valid, std::uint8_t(0));
    // Only a y sample is sent. The output of 0.3 shows that the x sample taken during capture is
    // kept.
    QVERIFY(rig.state.push_event(make_event(1, absolute(1), 0.4f, 70)));
    QCOMPARE(reading(rig).valid, std::uint8_t(1));
    QCOMPARE(rig.output("gun-x"), 0.3f);
}

void tst_live_input_aim::pointerBatches()
{
    Rig rig;
    aim_rig(rig, aim_mode::absolute);
    const std::vector<element_sample> corner{sample(absolute(0), 0.1f), sample(absolute(1), 0.2f)};
    QVERIFY(rig.state.inject_pointer(1, corner, 100));
    // The accepted counter counts samples, so a batch of two adds 2.
    QCOMPARE(rig.state.counters().events_accepted, quint64(2));
    QCOMPARE(rig.output("gun-x"), 0.1f);

    std::vector<element_sample> tooMany(65, sample(absolute(0), 0.5f));
    std::vector<element_sample> justEnough(64, sample(absolute(0), 0.5f));
    // Refused batches: over 64 samples, an empty batch, an unknown device 2, a stray absolute(2)
    // sample, a value of 1.5, and a button sample.
    const std::vector<std::pair<std::uint64_t, std::vector<element_sample>>> refused{
        {1, tooMany},
        {1, {}},
        {2, corner},
        {1, {sample(absolute(0), 0.9f), sample(absolute(2), 0.9f)}},
        {1, {sample(absolute(0), 0.9f), sample(absolute(1), 1.5f)}},
        {1, {sample(absolute(0), 0.9f), sample(button(0), 0.5f)}},
    };
    std::uint64_t rejected = 0;
    for (const auto &[device, batch] : refused) {
        QVERIFY(!rig.state.inject_pointer(device, batch, 200));
        // Each refused batch adds exactly one rejection, whatever its size.
        QCOMPARE(rig.state.counters().events_rejected, ++rejected);
    }
    // One sample older than its element's last reading refuses the whole batch.
    QVERIFY(rig.state.push_event(make_event(1, absolute(1), 0.3f, 300)));
    QVERIFY(!rig.state.inject_pointer(1, {sample(absolute(0), 0.9f), sample(absolute(1), 0.9f)}, 250));
    QCOMPARE(rig.state.counters().events_rejected, ++rejected);
    QCOMPARE(rig.output("gun-x"), 0.1f);
    // The single push_event at 300 is the only new acceptance. The refused batch left the x output
    // at 0.1.
    QCOMPARE(rig.state.counters().events_accepted, quint64(3));

    QVERIFY(rig.state.inject_pointer(1, justEnough, 300));
    QCOMPARE(rig.state.counters().events_accepted, quint64(3 + 64));
    QCOMPARE(rig.output("gun-x"), 0.5f);
    // The 64-sample batch touched only x, so y keeps the 0.3 from time 300.
    QCOMPARE(rig.output("gun-y"), 0.3f);
}

void tst_live_input_aim::surfaceErrors()
{
    Rig rig;
    const QString unknown = "Unknown aim target";
    const QString bounds = "Invalid aim surface bounds";
    // Before aim_rig runs there is no profile, so every target is unknown.
    QCOMPARE(surfaceError(rig.state, "gun-x", {}), unknown); // no profile, no aims
    aim_rig(rig, aim_mode::absolute);
    aim_surface shifted;
    shifted.output = {0.0, 0.0, 0.5, 0.5};
    rig.state.set_aim_surface("gun-x", shifted);
    point(rig, 0.5f, 0.5f, 10);
    // An output rectangle of half size maps the centre sample to 0.5 * 0.5 = 0.25.
    QCOMPARE(reading(rig).x, 0.25);

    aim_surface flat;
    flat.output.width = 0.0;
    aim_surface inverted;
    inverted.input.height = -1.0;
    aim_surface nan;
    nan.output.x = kNaN;
    aim_surface huge;
    huge.input.y = std::numeric_limits<double>::infinity();
    QCOMPARE(surfaceError(rig.state, "gun-y", {}), unknown);
    // gun-y is the aim's y action but not its target. The bad surface passed with it is never
    // examined.
    QCOMPARE(surfaceError(rig.state, "gun-y", flat), unknown); // the target is tested first
    QCOMPARE(surfaceError(rig.state, "cursor", {}), unknown);
    QCOMPARE(surfaceError(rig.state, "gun-x", flat), bounds);
    QCOMPARE(surfaceError(rig.state, "gun-x", inverted), bounds);
    QCOMPARE(surfaceError(rig.state, "gun-x", nan), bounds);
    QCOMPARE(surfaceError(rig.state, "gun-x", huge), bounds);
    QCOMPARE(reading(rig).x, 0.25); // the stored surface is untouched

    // A vanishing input rectangle cannot push a position to infinity.
    aim_surface tiny;
    // 0.5 / 1e-310 * 1e300 would overflow to infinity. The surface is still accepted, and the aim
    // becomes invalid at the centre.
    tiny.input = {0.0, 0.0, 1e-310, 1e-310};
    tiny.output = {0.0, 0.0, 1e300, 1e300};
    rig.state.set_aim_surface("gun-x", tiny);
    QCOMPARE(reading(rig).valid, std::uint8_t(0));
    QCOMPARE(reading(rig).x, 0.5);
}

// Runs without creating any application object.
QTEST_APPLESS_MAIN(tst_live_input_aim)
#include "tst_live_input_aim.moc"
