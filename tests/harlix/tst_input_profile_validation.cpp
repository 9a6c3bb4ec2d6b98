/*
 * Table-driven Qt tests for validate_input_profile and check_axis_calibration. rules_data builds
 * rows of a fixture version, a mutation and an expected message. rules builds the fixture profile
 * and catalogue for that version, applies the mutation and validates. It compares the text of any
 * std::invalid_argument with the expected message, where an empty message means the profile must
 * be accepted. It also checks that validation leaves both inputs as they were. endpointTest calls
 * check_axis_calibration directly with the enabled flag off and on, and expects the same verdict
 * both times.
 */
#include "input_profile_validation.h"
#include "profile_fixtures.h"

#include <QTest>

#include <functional>
#include <limits>
#include <stdexcept>

using namespace harlix;
using namespace profile_fixtures;

using Mutation = std::function<void(input_profile &, std::vector<catalog_action> &)>;
// Registering the callable type lets whole mutations travel through a QTest data column and be
// fetched in rules.
Q_DECLARE_METATYPE(Mutation)

namespace {

// Any ordered comparison with NaN is false, so a NaN field can only pass a range check that is
// written to let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The default empty message becomes an empty QString. This compares equal to the null QString that
// rules keeps when nothing is thrown, so rows that leave out the message expect acceptance.
void row(const char *name, unsigned version, Mutation mutation, const char *message = "")
{
    QTest::newRow(name) << version << mutation << QString::fromUtf8(message);
}

// The binding names used below, such as coin_key and wheel_axis, are indices into the fixture's
// bindings. operator[] does no bounds check, so each index must be below the fixture's binding
// count.
input_binding &at(input_profile &p, int index)
{
    return p.bindings[static_cast<std::size_t>(index)];
}

} // namespace

class tst_input_profile_validation : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void endpointTest_data();
    void endpointTest();
};

void tst_input_profile_validation::rules_data()
{
    QTest::addColumn<unsigned>("version");
    QTest::addColumn<Mutation>("mutation");
    QTest::addColumn<QString>("message");

    const Mutation none = [](input_profile &, std::vector<catalog_action> &) {};
    // Every fixture from v2 to v7 must pass unchanged. Each row below changes one thing on top of
    // a fixture, so the expected message names the first rule that change breaks.
    for (unsigned v = 2; v <= 7; ++v)
        QTest::addRow("fixture v%u is valid", v) << v << none << QString();

    // Profile and catalogue
    row("empty catalogue, no bindings", 5, [](input_profile &p, auto &c) { p.bindings.clear(); c.clear(); },
        "Invalid action count");
    // The empty catalogue and the 129-entry catalogue give the same message, so the accepted
    // action count is bounded on both sides.
    row("129 actions", 5, [](auto &, auto &c) {
        for (int i = 0; c.size() < 129; ++i)
            c.push_back({"extra" + std::to_string(i), action_kind::digital});
    }, "Invalid action count");
    row("game with upper case", 5, [](input_profile &p, auto &) { p.game = "Game"; },
        "Invalid input profile identity/version");
    // The 65-byte and 64-byte rows form a boundary pair: the game name may be at most 64 bytes.
    row("game of 65 bytes", 5, [](input_profile &p, auto &) { p.game = std::string(65, 'g'); },
        "Invalid input profile identity/version");
    row("game of 64 bytes", 5, [](input_profile &p, auto &) { p.game = std::string(64, 'g'); });
    row("empty game", 5, [](input_profile &p, auto &) { p.game.clear(); }, "Invalid input profile identity/version");
    // Versions 1 and 8 both fail, because the fixtures only span 2 through 7.
    row("version 8", 7, [](input_profile &p, auto &) { p.version = 8; }, "Invalid input profile identity/version");
    row("version 1", 2, [](input_profile &p, auto &) { p.version = 1; }, "Invalid input profile identity/version");
    // The added roles get distinct ids ("r0", "r1", ...), so only their count can trip the check.
    row("65 roles", 5, [](input_profile &p, auto &) {
        for (int i = 0; p.roles.size() < 65; ++i)
            p.roles.push_back(role("r" + std::to_string(i), "xinput", "k", device_kind::controller));
    }, "Input profile exceeds limits");
    // resize fills with copies of binding 0, which are also duplicates. The limits message coming
    // back shows that the count is tested before bindings are compared.
    row("513 bindings", 5, [](input_profile &p, auto &) { p.bindings.resize(513, p.bindings[0]); },
        "Input profile exceeds limits");
    // "coin" is already in the fixture catalogue, and "Coin" differs from it only by case. Both
    // are refused with the same message.
    row("duplicate catalogue id", 5, [](auto &, auto &c) { c.push_back({"coin", action_kind::digital}); },
        "Invalid or duplicate action");
    row("catalogue id with upper case", 5, [](auto &, auto &c) { c.push_back({"Coin", action_kind::digital}); },
        "Invalid or duplicate action");
    // Casting 5 to action_kind yields a value outside the declared enumerators. The kind must be
    // checked by value, not by the type alone.
    row("catalogue kind 5", 5, [](auto &, auto &c) { c.push_back({"odd", static_cast<action_kind>(5)}); },
        "Invalid or duplicate action");

    // Roles
    row("duplicate role id", 5, [](input_profile &p, auto &) { p.roles[2].id = "pad"; },
        "Invalid or duplicate device role");
    // A role with an empty backend fails the same role rule as a duplicate id or an out-of-range
    // kind.
    row("empty backend", 5, [](input_profile &p, auto &) { p.roles[1].backend.clear(); },
        "Invalid or duplicate device role");
    row("role kind 6", 5, [](input_profile &p, auto &) { p.roles[1].kind = static_cast<device_kind>(6); },
        "Invalid or duplicate device role");
    // Role 2 stays invalid when made aggregate with its key cleared. The next row shows that the
    // aggregate role 0 must carry no key.
    row("aggregate mouse role", 5, [](input_profile &p, auto &) { p.roles[2].aggregate = true; p.roles[2].key.clear(); },
        "Invalid device selector");
    row("aggregate role with a key", 5, [](input_profile &p, auto &) { p.roles[0].key = "kbd"; },
        "Invalid device selector");
    // Manual assignment is refused on the aggregate role 0 even at v5, where manual roles are
    // otherwise allowed.
    row("manual aggregate role", 5, [](input_profile &p, auto &) { p.roles[0].manual = true; },
        "Manual assignment requires a v3 nonaggregate role");
    // The tab here and DEL in the next row are control bytes. Either one inside a key makes the
    // selector invalid.
    row("selector with a tab", 5, [](input_profile &p, auto &) { p.roles[1].key = "pad\t0"; },
        "Invalid device selector");
    row("selector with DEL", 5, [](input_profile &p, auto &) { p.roles[1].key = "pad\x7f"; },
        "Invalid device selector");
    row("empty selector", 5, [](input_profile &p, auto &) { p.roles[1].key.clear(); }, "Invalid device selector");
    // This pairs with the next row: a 1025-byte key fails, while exactly 1024 bytes pass.
    row("selector of 1025 bytes", 5, [](input_profile &p, auto &) { p.roles[1].key = std::string(1025, 'k'); },
        "Invalid device selector");
    // The two-byte sequence is appended 512 times, giving exactly 1024 bytes. This is accepted, so
    // the limit counts bytes and those high bytes are not taken as control characters.
    row("UTF-8 selector of 1024 bytes", 5, [](input_profile &p, auto &) {
        p.roles[1].key.clear();
        while (p.roles[1].key.size() < 1024)
            p.roles[1].key += "\xc3\xa9";
    });
    // manual is refused at v2 and accepted on the same role at v3.
    row("manual role at v2", 2, [](input_profile &p, auto &) { p.roles[1].manual = true; },
        "Manual assignment requires a v3 nonaggregate role");
    row("manual role at v3", 3, [](input_profile &p, auto &) { p.roles[1].manual = true; });

    // Display bindings
    row("display binding at v5", 5, [](input_profile &p, auto &) { p.displays.push_back({"main", "d"}); },
        "Display bindings require profile v6");
    // Five display bindings give the same message as v5 does, even at v7, so too many bindings
    // reuse the version message.
    row("five display bindings at v7", 7, [](input_profile &p, auto &) {
        for (int i = 0; p.displays.size() < 5; ++i)
            p.displays.push_back({"s" + std::to_string(i), ""});
    }, "Display bindings require profile v6");
    // The v6 fixture already binds surface "main". A second binding with another display still
    // counts as a duplicate.
    row("duplicate surface", 6, [](input_profile &p, auto &) { p.displays.push_back({"main", "other"}); },
        "Invalid or duplicate display binding");
    row("surface with upper case", 6, [](input_profile &p, auto &) { p.displays.push_back({"Side", ""}); },
        "Invalid or duplicate display binding");
    // Display names are capped: 1025 bytes are rejected.
    row("display of 1025 bytes", 6, [](input_profile &p, auto &) { p.displays.push_back({"side", std::string(1025, 'd')}); },
        "Invalid or duplicate display binding");

    // Aims
    row("aim at v5", 5, [](input_profile &p, auto &) { p.aims = profile(6).aims; p.aims[0].display.clear(); p.aims[0].surface.clear(); },
        "Aim mappings require profile v6");
    // The aim's role must name an existing, non-aggregate role. The aggregate keyboard and the
    // unknown "ghost" both fail.
    row("aim through the aggregate keyboard", 6, [](input_profile &p, auto &) { p.aims[0].role = "keyboard"; },
        "Aim requires an independent device role");
    row("aim through an unknown role", 6, [](input_profile &p, auto &) { p.aims[0].role = "ghost"; },
        "Aim requires an independent device role");
    // Pointing y at the x action makes them overlap. The next row instead puts x on the digital
    // "coin".
    row("aim x equals y", 6, [](input_profile &p, auto &) { p.aims[0].y_action = "p1-x"; },
        "Invalid or overlapping aim actions");
    row("aim on a digital action", 6, [](input_profile &p, auto &) { p.aims[0].x_action = "coin"; },
        "Invalid or overlapping aim actions");
    // The ordinary cursor_absolute binding is moved onto p1-y, which the aim already drives.
    row("aim action also bound", 6, [](input_profile &p, auto &) { at(p, cursor_absolute).action = "p1-y"; },
        "Aim mapping conflicts with an ordinary binding");
    // Mode 4, index 4096, and both axes on element 0 all end in the same "Invalid aim axes".
    row("aim mode 4", 6, [](input_profile &p, auto &) { p.aims[0].mode = static_cast<aim_mode>(4); }, "Invalid aim axes");
    row("aim axis index 4096", 6, [](input_profile &p, auto &) { p.aims[0].y.index = 4096; }, "Invalid aim axes");
    // Only y changes kind, so x and y no longer share one kind and the mode check fails.
    row("aim axes of two kinds", 6, [](input_profile &p, auto &) { p.aims[0].y.kind = element_kind::axis; },
        "Aim mode does not match its source axes");
    row("aim axes on one element", 6, [](input_profile &p, auto &) { p.aims[0].y.index = 0; }, "Invalid aim axes");
    // The fixture aim's axes suit its own mode but not absolute. Stick motion from two plain axes
    // is accepted in the next row.
    row("absolute aim from relative axes", 6, [](input_profile &p, auto &) { p.aims[0].mode = aim_mode::absolute; },
        "Aim mode does not match its source axes");
    row("stick aim from axes", 6, [](input_profile &p, auto &) {
        p.aims[0].mode = aim_mode::stick_motion;
        p.aims[0].x.kind = p.aims[0].y.kind = element_kind::axis;
    });
    // The response rules reject zero sensitivity, an exponent just above 5, and a NaN deadzone.
    row("aim sensitivity 0", 6, [](input_profile &p, auto &) { p.aims[0].sensitivity_y = 0.0f; },
        "Invalid aim response settings");
    row("aim exponent above 5", 6, [](input_profile &p, auto &) { p.aims[0].exponent = 5.01f; },
        "Invalid aim response settings");
    row("aim deadzone NaN", 6, [](input_profile &p, auto &) { p.aims[0].deadzone = kNaN; },
        "Invalid aim response settings");
    // Calibration entries are range-checked one by one: 17 fails at index 2.
    row("aim calibration 17", 6, [](input_profile &p, auto &) { p.aims[0].calibration[2] = 17.0f; },
        "Invalid aim calibration");
    // The x row (1, 1) equals the y row (1, 1), so the linear part has determinant 1*1 - 1*1 = 0
    // and cannot be inverted.
    row("degenerate aim calibration", 6, [](input_profile &p, auto &) { p.aims[0].calibration = {1, 1, 0, 1, 1, 0}; },
        "Degenerate aim calibration");
    // A 129-byte surface name is refused. The display is cleared so the display check cannot fire
    // first.
    row("aim surface of 129 bytes", 6, [](input_profile &p, auto &) {
        p.aims[0].surface = std::string(129, 's');
        p.aims[0].display.clear();
    }, "Invalid aim display target");
    // The aim names surface "main" but a display other than the one bound to "main".
    row("aim display not the screen's", 6, [](input_profile &p, auto &) { p.aims[0].display = "other"; },
        "Aim display does not match the screen binding");
    // A surface with no display binding is accepted as long as the aim names no display.
    row("aim surface without a binding", 6, [](input_profile &p, auto &) {
        p.aims[0].surface = "Any Screen";
        p.aims[0].display.clear();
    });

    // Positions
    row("positions at v6", 6, [](input_profile &p, auto &) { p.positions = profile(7).positions; },
        "Position mappings require profile v7");
    // A position needs a recenter action, a non-digital action that no other position uses, and a
    // non-aggregate role. Each of the next four rows breaks one of these.
    row("position without recenter", 7, [](input_profile &p, auto &) { p.positions[0].recenter.clear(); },
        "Invalid position actions or device role");
    row("position on a digital action", 7, [](input_profile &p, auto &) { p.positions[0].action = "start"; },
        "Invalid position actions or device role");
    row("two positions on one action", 7, [](input_profile &p, auto &) { p.positions[1].action = "lean"; },
        "Invalid position actions or device role");
    row("position through the keyboard", 7, [](input_profile &p, auto &) { p.positions[0].role = "keyboard"; },
        "Invalid position actions or device role");
    // The wheel_axis binding is moved onto "crouch", an action a position mapping already drives.
    row("position action also bound", 7, [](input_profile &p, auto &) { at(p, wheel_axis).action = "crouch"; },
        "Position mapping conflicts with an ordinary binding");
    // The recenter action, unlike the position action, may also have an ordinary binding.
    row("recenter also bound", 7, [](input_profile &p, auto &) { at(p, start_button).action = "recenter"; });
    // A MIDI control change, an incremental mode with an axis source, and channel 1 each give the
    // source mismatch message.
    row("position from a MIDI element", 7, [](input_profile &p, auto &) { p.positions[0].element.kind = element_kind::control_change; },
        "Position mode does not match its source");
    row("incremental mouse position from an axis", 7, [](input_profile &p, auto &) {
        p.positions[0].mode = position_mode::relative_incremental;
    }, "Position mode does not match its source");
    row("position element on channel 1", 7, [](input_profile &p, auto &) { p.positions[0].element.channel = 1; },
        "Position mode does not match its source");
    // Zero speed on the second position fails the response rule.
    row("position speed 0", 7, [](input_profile &p, auto &) { p.positions[1].speed = 0.0f; },
        "Invalid position response settings");

    // Bindings
    row("unknown action", 5, [](input_profile &p, auto &) { at(p, coin_key).action = "ghost"; },
        "Binding refers to unknown action/role");
    row("unknown role", 5, [](input_profile &p, auto &) { at(p, coin_key).role = "ghost"; },
        "Binding refers to unknown action/role");
    // A nonzero channel on a button element is refused. Mode 6 lies outside binding_mode.
    row("button on channel 1", 5, [](input_profile &p, auto &) { at(p, start_button).element.channel = 1; },
        "Invalid binding element/mode");
    row("binding mode 6", 5, [](input_profile &p, auto &) { at(p, start_button).mode = static_cast<binding_mode>(6); },
        "Invalid binding element/mode");
    // wheel_key is a continuous button bound with output -1. Its output must be exactly +1 or -1:
    // 0.5 and NaN both fail.
    row("output 0.5", 5, [](input_profile &p, auto &) { at(p, wheel_key).output = 0.5f; },
        "Invalid digital output direction");
    row("output NaN", 5, [](input_profile &p, auto &) { at(p, wheel_key).output = kNaN; },
        "Invalid digital output direction");
    // An output of -1 is refused on coin_key, which is not a continuous button.
    row("output -1 on a digital binding", 5, [](input_profile &p, auto &) { at(p, coin_key).output = -1.0f; },
        "Output direction applies only to continuous button bindings");
    row("continuous button at v4", 4, [](input_profile &p, auto &) {
        // A continuous button on key 80 cannot be used before v5.
        p.bindings.push_back(binding("wheel", "keyboard", element_kind::key, 80, binding_mode::continuous_button));
    }, "Continuous button bindings require v5");
    // The copy differs from coin_key only in mode and pulse. The same source driving the same
    // action twice is still a duplicate.
    row("one key as digital and pulse", 5, [](input_profile &p, auto &) {
        input_binding pulse = at(p, coin_key);
        pulse.mode = binding_mode::pulse;
        pulse.pulse_us = 20000;
        p.bindings.push_back(pulse);
    }, "Duplicate input binding");
    // A copy with scale -1 is accepted at v5, but at v4 the same pair is a duplicate. This covers
    // driving one axis from both directions of one stick.
    row("one stick both ways at v5", 5, [](input_profile &p, auto &) {
        input_binding reverse = at(p, wheel_axis);
        reverse.scale = -1.0f;
        p.bindings.push_back(reverse);
    });
    row("one stick both ways at v4", 4, [](input_profile &p, auto &) {
        input_binding reverse = at(p, wheel_axis);
        reverse.scale = -1.0f;
        p.bindings.push_back(reverse);
    }, "Duplicate input binding");
    // A second stick on the same action needs v5 or later. Two relative sources are still refused
    // at v7, so the allowance does not cover relative inputs.
    row("two sticks on one axis at v4", 4, [](input_profile &p, auto &) {
        input_binding second = at(p, wheel_axis);
        second.element.index = 1;
        p.bindings.push_back(second);
    }, "Multiple analog sources require an explicit arbitration rule");
    row("two sticks on one axis at v5", 5, [](input_profile &p, auto &) {
        input_binding second = at(p, wheel_axis);
        second.element.index = 1;
        p.bindings.push_back(second);
    });
    row("two relative sources at v7", 7, [](input_profile &p, auto &) {
        input_binding second = at(p, spin_wheel);
        second.element.index = 3;
        p.bindings.push_back(second);
    }, "Multiple analog sources require an explicit arbitration rule");
    // The calibration fields are in the order {enabled, unipolar, minimum, center, maximum}. A
    // bipolar axis may not have its centre on an endpoint, while a unipolar one may.
    row("bipolar centre on an endpoint", 5, [](input_profile &p, auto &) { at(p, wheel_axis).calibration.center = -1.0f; },
        "Invalid axis endpoints/center");
    row("unipolar centre on an endpoint", 5, [](input_profile &p, auto &) {
        at(p, wheel_axis).calibration = {false, true, -1.0f, -1.0f, 1.0f};
    });
    // Swapping minimum and maximum is accepted, which is how an axis is inverted through its
    // endpoints.
    row("inverted endpoints", 5, [](input_profile &p, auto &) { at(p, wheel_axis).calibration = {true, false, 1.0f, 0.0f, -1.0f}; });
    // Changing the calibration at all is refused before v4.
    row("changed calibration at v3", 3, [](input_profile &p, auto &) { at(p, wheel_axis).calibration.minimum = -0.5f; },
        "Axis calibration requires a v4 input profile");
    // Enabled calibration is refused on a button, and on a control change before v5. At v5 the
    // control change row is accepted.
    row("enabled calibration on a button", 5, [](input_profile &p, auto &) { at(p, start_button).calibration.enabled = true; },
        "Endpoint calibration requires an axis binding");
    row("enabled calibration on CC at v4", 4, [](input_profile &p, auto &) {
        at(p, wheel_axis).element.kind = element_kind::control_change;
        at(p, wheel_axis).calibration.enabled = true;
    }, "Endpoint calibration requires an axis binding");
    row("enabled calibration on CC at v5", 5, [](input_profile &p, auto &) {
        at(p, wheel_axis).element.kind = element_kind::control_change;
        at(p, wheel_axis).calibration.enabled = true;
    });
    // At v4, negative gain on a unipolar pedal is refused. The following row gives the accepted
    // way: rest at 1 and full at 0.
    row("unipolar pedal with negative gain", 4, [](input_profile &p, auto &) { at(p, throttle_trigger).scale = -1.0f; },
        "Invert a pedal using its rest/full endpoints, not negative gain");
    row("unipolar pedal inverted by endpoints", 4, [](input_profile &p, auto &) {
        at(p, throttle_trigger).calibration = {true, true, 1.0f, 0.0f, 0.0f};
    });
    // Gain must be above 0 and below 17, and deadzone below 1. Press must be above release (0.25
    // in the fixture) and at most 1, and release at least 0.
    row("gain 0", 5, [](input_profile &p, auto &) { at(p, coin_key).scale = 0.0f; }, "Invalid calibration/threshold");
    row("gain 17", 5, [](input_profile &p, auto &) { at(p, coin_key).scale = 17.0f; }, "Invalid calibration/threshold");
    row("deadzone 1", 5, [](input_profile &p, auto &) { at(p, wheel_axis).deadzone = 1.0f; }, "Invalid calibration/threshold");
    row("press equals release", 5, [](input_profile &p, auto &) { at(p, coin_key).press = 0.25f; }, "Invalid calibration/threshold");
    row("press above 1", 5, [](input_profile &p, auto &) { at(p, coin_key).press = 1.5f; }, "Invalid calibration/threshold");
    row("negative release", 5, [](input_profile &p, auto &) { at(p, coin_key).release = -0.1f; }, "Invalid calibration/threshold");
    // 99 and 250001 fall just outside the accepted range. The next loop shows that 100 and 250000
    // are both inclusive.
    for (const std::uint32_t pulse : {99u, 250001u}) {
        QTest::addRow("pulse of %u us", pulse) << 5u << Mutation([pulse](input_profile &p, auto &) {
            at(p, start_button).mode = binding_mode::pulse;
            at(p, start_button).pulse_us = pulse;
        }) << QStringLiteral("Invalid explicit pulse duration");
    }
    for (const std::uint32_t pulse : {100u, 250000u}) {
        QTest::addRow("pulse of %u us", pulse) << 5u << Mutation([pulse](input_profile &p, auto &) {
            at(p, start_button).mode = binding_mode::pulse;
            at(p, start_button).pulse_us = pulse;
        }) << QString();
    }
    // A pulse duration on start_button while its mode is still digital is refused.
    row("digital binding with a pulse", 5, [](input_profile &p, auto &) { at(p, start_button).pulse_us = 100; },
        "Invalid explicit pulse duration");
    // Retargeting wheel_key onto the pedal action keeps its -1 output, and a pedal accepts only
    // positive contributions.
    row("pedal button with output -1", 5, [](input_profile &p, auto &) { at(p, wheel_key).action = "throttle"; },
        "Pedal contribution must be positive");
    row("continuous button on a digital action", 5, [](input_profile &p, auto &) {
        at(p, wheel_key).action = "start";
        at(p, wheel_key).output = 1.0f;
    }, "Button contribution requires a continuous action");
    // An absolute coordinate (mouse element 1) may not drive a continuous button.
    row("continuous button from a coordinate", 5, [](input_profile &p, auto &) {
        at(p, wheel_key).role = "mouse";
        at(p, wheel_key).element = {element_kind::absolute, 1, 0};
    }, "Coordinates cannot drive a continuous button binding");
    // A 50 us pulse on a continuous button is below what is allowed. Relative motion on one needs
    // a pulse.
    row("continuous button with a 50 us pulse", 5, [](input_profile &p, auto &) { at(p, wheel_key).pulse_us = 50; },
        "Invalid continuous pulse duration");
    row("continuous button from motion without pulse", 5, [](input_profile &p, auto &) {
        at(p, wheel_key).role = "mouse";
        at(p, wheel_key).element = {element_kind::relative, 3, 0};
    }, "Relative digital input requires an explicit pulse");
    // The wheel axis binding gets a pulse, uses the aggregate keyboard role, targets a digital
    // action, or reads from a button. Each change fails its own analog rule.
    row("axis binding with a pulse", 5, [](input_profile &p, auto &) { at(p, wheel_axis).pulse_us = 100; },
        "Pulse duration on analog binding");
    row("axis binding through the aggregate keyboard", 5, [](input_profile &p, auto &) { at(p, wheel_axis).role = "keyboard"; },
        "Analog binding requires one unambiguous device");
    row("axis binding on a digital action", 5, [](input_profile &p, auto &) { at(p, wheel_axis).action = "start"; },
        "Binding/action kind mismatch");
    row("axis binding from a button", 5, [](input_profile &p, auto &) { at(p, wheel_axis).element.kind = element_kind::button; },
        "Incompatible axis element");
    // Absolute coordinates accept no gain other than the default.
    row("absolute binding with gain 2", 5, [](input_profile &p, auto &) { at(p, cursor_absolute).scale = 2.0f; },
        "Absolute coordinates require a separate pointer calibration adapter");
    row("digital binding on an axis action", 5, [](input_profile &p, auto &) { at(p, start_button).action = "wheel"; },
        "Invalid digital binding");
    // Relative mouse motion is refused as a plain digital binding but accepted in pulse mode with
    // a 20000 us pulse.
    row("mouse motion as a digital binding", 5, [](input_profile &p, auto &) {
        at(p, start_button).role = "mouse";
        at(p, start_button).element = {element_kind::relative, 3, 0};
    }, "Invalid digital binding");
    row("mouse motion as a pulse binding", 5, [](input_profile &p, auto &) {
        at(p, start_button).role = "mouse";
        at(p, start_button).element = {element_kind::relative, 3, 0};
        at(p, start_button).mode = binding_mode::pulse;
        at(p, start_button).pulse_us = 20000;
    });
    // Two rules are broken at once. The selector message shows that role checks run before binding
    // checks.
    row("first failing rule wins", 5, [](input_profile &p, auto &) {
        at(p, coin_key).scale = 0.0f;    // rule 20 on the first binding
        p.roles[1].key = "pad\t0";       // rule 7 comes first
    }, "Invalid device selector");
}

void tst_input_profile_validation::rules()
{
    QFETCH(unsigned, version);
    QFETCH(Mutation, mutation);
    QFETCH(QString, message);

    // Each row starts from a fresh fixture, so no mutation leaks into another row.
    input_profile p = profile(version);
    std::vector<catalog_action> c = catalog();
    mutation(p, c);
    // The copies are taken after the mutation, so the comparisons below see only changes made by
    // validate_input_profile.
    const input_profile before = p;
    const std::vector<catalog_action> catalogBefore = c;

    // thrown stays null when validation passes. Exceptions of other types are not caught here and
    // are left to QtTest.
    QString thrown;
    try {
        validate_input_profile(p, c);
    } catch (const std::invalid_argument &e) {
        thrown = QString::fromUtf8(e.what());
    }
    QCOMPARE(thrown, message);
    // NaN members make a profile unequal to itself; compare the rest only when there is none.
    if (p == p)
        QVERIFY(p == before);
    // No catalogue mutation introduces NaN, so this comparison always runs.
    QVERIFY(c == catalogBefore);
}

void tst_input_profile_validation::endpointTest_data()
{
    QTest::addColumn<bool>("unipolar");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("center");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<bool>("accepted");

    // Columns are unipolar, minimum, centre, maximum and the expected verdict. A span under 1e-4
    // (for example 0.00009) counts as degenerate.
    QTest::newRow("default") << false << -1.0f << 0.0f << 1.0f << true;
    QTest::newRow("inverted") << false << 1.0f << 0.0f << -1.0f << true;
    QTest::newRow("equal endpoints") << true << 0.5f << 0.5f << 0.5f << false;
    QTest::newRow("span below 1e-4") << true << 0.0f << 0.0f << 0.00009f << false;
    QTest::newRow("bipolar centre at the low end") << false << -1.0f << -1.0f << 1.0f << false;
    // The centre may sit on the low endpoint only when unipolar. A unipolar centre of -0.5 lies
    // outside 0..1 and fails.
    QTest::newRow("unipolar centre at the low end") << true << -1.0f << -1.0f << 1.0f << true;
    QTest::newRow("unipolar centre outside") << true << 0.0f << -0.5f << 1.0f << false;
    // Endpoints beyond magnitude 1, NaN and infinity are all refused.
    QTest::newRow("endpoint beyond 1") << false << -1.0f << 0.0f << 1.01f << false;
    QTest::newRow("NaN centre") << true << 0.0f << std::numeric_limits<float>::quiet_NaN() << 1.0f << false;
    QTest::newRow("infinite endpoint") << false << -std::numeric_limits<float>::infinity() << 0.0f << 1.0f << false;
}

void tst_input_profile_validation::endpointTest()
{
    QFETCH(bool, unipolar);
    QFETCH(float, minimum);
    QFETCH(float, center);
    QFETCH(float, maximum);
    QFETCH(bool, accepted);
    // The leading enabled flag is varied so that a disabled calibration is shown to be checked
    // just as strictly.
    QCOMPARE(check_axis_calibration({false, unipolar, minimum, center, maximum}), accepted);
    QCOMPARE(check_axis_calibration({true, unipolar, minimum, center, maximum}), accepted);
}

// Runs under a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(tst_input_profile_validation)
#include "tst_input_profile_validation.moc"
