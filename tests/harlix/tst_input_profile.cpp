/*
 * Checks the input profile model on its own, with no encoding involved. It covers the default
 * values of a profile and of each mapping record, and which combinations of element kind, index
 * and channel count as valid. It also checks how axis calibrations compare, including with a NaN
 * member. Copies and moves of profiles built by the shared fixtures must keep or hand over their
 * whole contents.
 */
#include "input_profile.h"
#include "profile_fixtures.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace harlix;

class tst_input_profile : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void elementValidity_data();
    void elementValidity();
    void calibrationEquality_data();
    void calibrationEquality();
    void copyIsDeep();
    void moveAssignmentEmptiesSource();
    void moveConstructionEmptiesSource();
};

// A default profile is version 5 with an empty game and empty lists. A default binding is a
// digital mapping of key element 0 with a disabled, bipolar calibration from -1 through 0 to 1.
void tst_input_profile::defaults()
{
    const input_profile profile{};
    QCOMPARE(profile.version, 5u);
    QVERIFY(profile.game.empty());
    QVERIFY(profile.roles.empty() && profile.bindings.empty() && profile.aims.empty()
            && profile.displays.empty() && profile.positions.empty());

    const input_binding binding{};
    QCOMPARE(binding.calibration.minimum, -1.0f);
    QCOMPARE(binding.calibration.center, 0.0f);
    QCOMPARE(binding.calibration.maximum, 1.0f);
    QCOMPARE(binding.output, 1.0f);
    QCOMPARE(binding.scale, 0.0f);
    QCOMPARE(binding.deadzone, 0.0f);
    QCOMPARE(binding.press, 0.0f);
    QCOMPARE(binding.release, 0.0f);
    QCOMPARE(binding.pulse_us, 0u);
    QVERIFY(!binding.calibration.enabled && !binding.calibration.unipolar);
    QVERIFY(binding.mode == binding_mode::digital);
    QVERIFY((binding.element == input_element{element_kind::key, 0, 0}));

    const aim_mapping aim{};
    QVERIFY((aim.x == input_element{element_kind::absolute, 0, 0}));
    QVERIFY((aim.y == input_element{element_kind::absolute, 1, 0}));
    QVERIFY((aim.calibration == std::array<float, 6>{1, 0, 0, 0, 1, 0}));
    QCOMPARE(aim.sensitivity_x, 0.0025f);
    QCOMPARE(aim.deadzone, 0.12f);
    QVERIFY(aim.mode == aim_mode::absolute);

    const position_mapping position{};
    QVERIFY((position.element == input_element{element_kind::axis, 0, 0}));
    QVERIFY(position.mode == position_mode::axis_absolute);
    QCOMPARE(position.sensitivity, 0.0025f);
    QCOMPARE(position.speed, 1.0f);
    QCOMPARE(position.exponent, 1.0f);
}

// The rows sit in pairs on each limit. The index may reach 127 on the note and poly pressure rows
// and 4095 on the axis, but must be 0 on pitch bend and channel pressure. The channel may reach 15
// but must be 0 on axis and hat. Kind 12 is refused outright.
void tst_input_profile::elementValidity_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("valid");

    QTest::newRow("pitch bend index 0 channel 15") << 8 << 0 << 15 << true;
    QTest::newRow("pitch bend index 1") << 8 << 1 << 0 << false;
    QTest::newRow("channel pressure index 1") << 11 << 1 << 0 << false;
    QTest::newRow("note 127 channel 3") << 6 << 127 << 3 << true;
    QTest::newRow("note 128") << 6 << 128 << 0 << false;
    QTest::newRow("control change channel 16") << 7 << 0 << 16 << false;
    QTest::newRow("poly pressure 127 channel 15") << 10 << 127 << 15 << true;
    QTest::newRow("axis 4095") << 2 << 4095 << 0 << true;
    QTest::newRow("axis 4096") << 2 << 4096 << 0 << false;
    QTest::newRow("axis on channel 1") << 2 << 0 << 1 << false;
    QTest::newRow("hat on channel 1") << 9 << 0 << 1 << false;
    QTest::newRow("kind 12") << 12 << 0 << 0 << false;
}

void tst_input_profile::elementValidity()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(int, channel);
    QFETCH(bool, valid);
    // The raw integers are cast straight into the fields, so an undefined kind such as 12 reaches
    // valid() instead of being rejected first.
    const input_element element{static_cast<element_kind>(kind), static_cast<std::uint16_t>(index),
                                static_cast<std::uint8_t>(channel)};
    QCOMPARE(element.valid(), valid);
}

// Only minimum and unipolar vary. Every row is compared against a default calibration, whose
// minimum is -1 and whose unipolar flag is false.
void tst_input_profile::calibrationEquality_data()
{
    QTest::addColumn<float>("minimum");
    QTest::addColumn<bool>("unipolar");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same") << -1.0f << false << true;
    QTest::newRow("minimum differs") << -0.5f << false << false;
    QTest::newRow("unipolar differs") << -1.0f << true << false;
    QTest::newRow("NaN never equal") << std::numeric_limits<float>::quiet_NaN() << false << false;
}

void tst_input_profile::calibrationEquality()
{
    QFETCH(float, minimum);
    QFETCH(bool, unipolar);
    QFETCH(bool, equal);
    // enabled, center and maximum take their default values, so a row equals the default exactly
    // when both varied members match it.
    const axis_calibration a{false, unipolar, minimum, 0.0f, 1.0f};
    QCOMPARE(a == axis_calibration{}, equal);
    QCOMPARE(a == a, !std::isnan(minimum)); // a NaN member is not even equal to itself
}

// Changing the copy's first binding, dropping its last binding and renaming its first aim's action
// must leave the original untouched. The checks expect the version 7 fixture to have seven
// bindings, the first acting on coin, and a first aim whose x action is p1-x.
void tst_input_profile::copyIsDeep()
{
    const input_profile original = profile_fixtures::profile(7);
    input_profile copy = original;
    QVERIFY(copy == original);
    copy.bindings[0].action = "start";
    copy.bindings.pop_back();
    copy.aims[0].x_action = "p2-x";
    QCOMPARE(original.bindings[0].action, std::string("coin"));
    QCOMPARE(original.bindings.size(), size_t(7));
    QCOMPARE(original.aims[0].x_action, std::string("p1-x"));
}

void tst_input_profile::moveAssignmentEmptiesSource()
{
    input_profile source = profile_fixtures::profile(7);
    const input_profile expected = source;
    // The target already holds a version 3 profile, so the assignment must replace every list
    // rather than keep leftovers from the old contents.
    input_profile target = profile_fixtures::profile(3);
    target = std::move(source);
    QVERIFY(target == expected);
    // After the move the source still reports version 7, while its game and all five lists must be
    // empty.
    QCOMPARE(source.version, 7u);
    QVERIFY(source.game.empty());
    QVERIFY(source.roles.empty() && source.bindings.empty() && source.aims.empty()
            && source.displays.empty() && source.positions.empty());
}

void tst_input_profile::moveConstructionEmptiesSource()
{
    input_profile source = profile_fixtures::profile(6);
    const input_profile expected = source;
    const input_profile target(std::move(source));
    QVERIFY(target == expected);
    // The version survives the move here as well; this form checks only the game, the bindings and
    // the roles for emptiness.
    QCOMPARE(source.version, 6u);
    QVERIFY(source.game.empty() && source.bindings.empty() && source.roles.empty());
}

QTEST_GUILESS_MAIN(tst_input_profile)
#include "tst_input_profile.moc"
