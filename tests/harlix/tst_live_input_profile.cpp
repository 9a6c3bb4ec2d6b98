/*
 * Checks how LiveInputState turns an installed profile into role routes and output rows. It also
 * checks what installing a profile, a failed installation, and adding or disconnecting devices do
 * to outputs, press counts, ring entries, learning, aim surfaces and counters. Each slot builds a
 * Rig from the fixtures, fills rig.profile, calls rig.install() and drives the state with
 * push_event, inject_pointer and advance. Results come back through the rig's output and
 * press_count helpers and the state's routes, snapshot and ring. Devices get ids from 1 in the
 * order they are added, which the hard-coded ids in events rely on, and a profile may be installed
 * before or after its devices arrive.
 */
#include "live_input_fixtures.h"

#include <QTest>

#include <stdexcept>

using namespace harlix;
using namespace live_fixtures;

namespace {

// Carries one row's role together with the devices added before installation, so a data row can
// vary both at once.
struct RouteCase {
    device_role role;
    std::vector<device_descriptor> devices;
};

// Builds an aim surface with output {0.5, 0.5, 0.5, 0.5}; in surfacesFollowTheGame it turns a raw
// gun reading of 0.5 into an x of 0.75.
aim_surface shifted_surface()
{
    aim_surface s;
    s.output = {0.5, 0.5, 0.5, 0.5};
    return s;
}

} // namespace

// Registers RouteCase with Qt's meta-type system so addColumn and QFETCH can store and return it.
Q_DECLARE_METATYPE(RouteCase)

class tst_live_input_profile : public QObject {
    Q_OBJECT

private slots:
    void emptyRuntime();
    void routeStatuses_data();
    void routeStatuses();
    void unpluggingResolvesAmbiguity();
    void aimNeedsBothElements();
    void installationResets();
    void invalidProfileChangesNothing();
    void surfacesFollowTheGame();
    void rowsSurviveDeviceChanges();
    void rowsStartAfreshOnInstallation();
    void disconnectRebuildsAndResetsPressCounts();
    void fullCatalogue();
};

// Without a profile the state has no outputs or routes and zeroed counters, and an event from an
// added device is accepted yet drives nothing. Installing the rig's profile then gives one zero
// output per catalogue action and one route per profile role.
void tst_live_input_profile::emptyRuntime()
{
    LiveInputState state;
    QVERIFY(state.output_values().empty());
    QVERIFY(state.copy_role_routes().empty());
    QCOMPARE(state.counters(), runtime_counters{});
    state.add_device(pad());
    QVERIFY(state.push_event(make_event(1, button(0), 1.0f, 1)));
    QVERIFY(state.output_values().empty());
    Rig rig;
    rig.install();
    QCOMPARE(rig.state.output_values(), std::vector<float>(rig.actions.size(), 0.0f));
    QCOMPARE(rig.state.copy_role_routes().size(), rig.profile.roles.size());
}

// Status values as these rows use them: 0 when no device matches the role's backend, key and kind,
// 1 for a single match or a keyboard aggregate, 2 when two devices match a plain role, 3 for a
// manual role.
void tst_live_input_profile::routeStatuses_data()
{
    QTest::addColumn<RouteCase>("routeCase");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("firing"); // how many of the devices drive the action
    const device_role padRole = role("player", "xinput", "pad-0", device_kind::controller);
    device_role manual = padRole;
    manual.manual = true;
    // This keyboard role, built with an empty key and a final true, matches both kbd-a and kbd-b
    // in the rows below.
    const device_role keys = role("player", "keyboard", "", device_kind::keyboard, true);
    const auto row = [](const char *name, device_role r, std::vector<device_descriptor> devices, int status, int firing) {
        QTest::newRow(name) << RouteCase{std::move(r), std::move(devices)} << status << firing;
    };
    row("no device", padRole, {}, 0, 0);
    row("one device", padRole, {pad()}, 1, 1);
    // This row and the next two each change only one of key, kind or backend; each change alone
    // leaves the route without a device.
    row("another key", padRole, {pad("pad-1")}, 0, 0);
    row("same backend and key, another kind", padRole,
        {device("xinput", "pad-0", device_kind::joystick, {button(0)})}, 0, 0);
    row("another backend", padRole, {device("dinput", "pad-0", device_kind::controller, {button(0)})}, 0, 0);
    // Two matching pads make the route ambiguous: both are listed, but neither drives fire.
    row("two devices for one player", padRole, {pad(), pad()}, 2, 0);
    // A manual role lists its matching pad, yet that pad does not drive fire.
    row("manual role with its device", manual, {pad()}, 3, 0);
    row("aggregate over two keyboards", keys, {keyboard("kbd-a"), keyboard("kbd-b")}, 1, 2);
    // kbd-b lacks the bound key 4, so it is still listed in the route but only kbd-a can fire.
    row("aggregate skips a device without the key", keys,
        {keyboard("kbd-a"), device("keyboard", "kbd-b", device_kind::keyboard, {key(5)})}, 1, 1);
}

void tst_live_input_profile::routeStatuses()
{
    QFETCH(RouteCase, routeCase);
    QFETCH(int, status);
    QFETCH(int, firing);
    Rig rig;
    // The player role comes first so routes[0] is the one under test; the mouse role beside it is
    // expected to reach status 1 with its mouse.
    rig.profile.roles = {routeCase.role, role("mouse", "pointer", "mouse-0", device_kind::mouse)};
    // Keyboard roles bind key 4 and other roles button 0, so each case presses an element its
    // devices carry.
    const input_element element = routeCase.role.kind == device_kind::keyboard ? key(4) : button(0);
    rig.profile.bindings = {bind("fire", "player", element)};
    // Adding it before the case devices means those get ids from 2 upward.
    rig.state.add_device(mouse()); // id 1, never a candidate
    std::vector<std::uint64_t> ids;
    for (const device_descriptor &d : routeCase.devices)
        ids.push_back(rig.state.add_device(d));
    rig.install();

    const auto routes = rig.state.copy_role_routes();
    QCOMPARE(routes.size(), 2u);
    QCOMPARE(routes[0].role, std::string("player"));
    QCOMPARE(int(routes[0].status), status);
    // Matched devices are listed in the order they were added; with status 0 the list is empty
    // even when non-matching devices are present.
    QCOMPARE(routes[0].devices, status == 0 ? std::vector<std::uint64_t>{} : ids);
    QCOMPARE(routes[1].status, std::uint8_t(1));

    // Each device presses and then releases in turn, with times rising from 11. A device counts as
    // firing only if fire reads 1 right after its own press, and its release returns the output to
    // rest before the next device.
    int fired = 0;
    std::uint64_t time = 10;
    for (const std::uint64_t id : ids) {
        rig.drain();
        rig.state.push_event(make_event(id, element, 1.0f, ++time));
        if (rig.output("fire") == 1.0f)
            ++fired;
        rig.state.push_event(make_event(id, element, 0.0f, ++time));
    }
    QCOMPARE(fired, firing);
}

// With the profile installed first, two pads arriving for the one pad role leave it ambiguous
// (status 2): events from either are accepted but drive neither the binding nor the position.
// Disconnecting one rebuilds the rows for the survivor.
void tst_live_input_profile::unpluggingResolvesAmbiguity()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.profile.positions = {position("lean", axis(2), position_mode::axis_absolute)};
    rig.install();
    const std::uint64_t first = rig.state.add_device(pad());
    const std::uint64_t second = rig.state.add_device(pad());
    QCOMPARE(rig.state.copy_role_routes()[0].status, std::uint8_t(2));
    QVERIFY(rig.state.push_event(make_event(second, button(0), 1.0f, 1)));
    QVERIFY(rig.state.push_event(make_event(second, axis(2), 1.0f, 1)));
    QCOMPARE(rig.output("fire"), 0.0f);
    QCOMPARE(rig.output("lean"), 0.0f);

    // The 2 is the time of the disconnect; afterwards only the second pad remains in the route.
    rig.state.disconnect_device(first, 2);
    const role_route route = rig.state.copy_role_routes()[0];
    QCOMPARE(route.status, std::uint8_t(1));
    QCOMPARE(route.devices, std::vector<std::uint64_t>{second});
    // The position row starts from the stick's current reading; the held button must come to
    // rest before it counts.
    QCOMPARE(rig.output("lean"), 1.0f);
    QCOMPARE(rig.output("fire"), 0.0f);
    // Release at 3, then press at 4: only this fresh edge makes fire read 1.
    QVERIFY(rig.state.push_event(make_event(second, button(0), 0.0f, 3)));
    QVERIFY(rig.state.push_event(make_event(second, button(0), 1.0f, 4)));
    QCOMPARE(rig.output("fire"), 1.0f);
}

// The mouse gets no aim entry while the y element is absolute(5), and gets one on device 1 once y
// is absolute(1), so an aim needs both of its elements on the device.
void tst_live_input_profile::aimNeedsBothElements()
{
    Rig rig;
    rig.profile.aims = {aim("mouse", aim_mode::absolute, absolute(0), absolute(5))};
    rig.install();
    rig.state.add_device(mouse());
    QVERIFY(rig.state.aim_state().empty());
    rig.profile.aims = {aim("mouse", aim_mode::absolute, absolute(0), absolute(1))};
    rig.install();
    QCOMPARE(rig.state.aim_state().size(), 1u);
    QCOMPARE(rig.state.aim_state()[0].device_id, quint64(1));
}

// Builds up every kind of running state, then checks what one more installation does.
// profile_generation rises by one and events_accepted is kept. The ring is emptied, the snapshot
// epoch rises, and press counts and relative totals go to zero. The pending learning ticket moves
// from state 2 to state 3 with its event cleared.
void tst_live_input_profile::installationResets()
{
    Rig rig;
    input_binding spin = bind("spin", "mouse", relative(2), binding_mode::relative);
    rig.profile.bindings = {bind("fire", "pad", button(0)), spin};
    rig.install();
    rig.state.add_device(pad());
    rig.state.add_device(mouse());
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 1)));
    QVERIFY(rig.state.push_event(make_event(2, relative(2), 4.0f, 1)));
    QCOMPARE(rig.press_count("fire"), quint64(1));
    // Capture goes on at 2 and learning starts on device 1 at 3; after the button 1 press at 4 the
    // ticket reports state 2.
    rig.state.set_captured(true, 2, false);
    const std::uint64_t ticket = rig.state.begin_learning(1, 3, 0);
    QVERIFY(rig.state.push_event(make_event(1, button(1), 1.0f, 4)));
    QCOMPARE(rig.state.poll_learning(ticket, 4).state, 2);
    rig.state.set_captured(false, 5, false);
    QVERIFY(rig.state.push_event(make_event(2, relative(2), 4.0f, 6)));
    std::vector<output_reading> readings(rig.actions.size());
    const std::uint64_t epoch = rig.state.snapshot(readings, {}).second;
    const runtime_counters before = rig.state.counters();

    rig.install();
    const runtime_counters after = rig.state.counters();
    QCOMPARE(after.profile_generation, before.profile_generation + 1);
    QCOMPARE(after.events_accepted, before.events_accepted);
    QCOMPARE(rig.drain().size(), 0u);
    QVERIFY(rig.state.snapshot(readings, {}).second > epoch);
    for (const output_reading &reading : readings)
        QCOMPARE(reading.press_count, quint64(0));
    // Filled with -1 so any slot take_relative_totals left unwritten would show; all must come
    // back 0 after the installation.
    std::vector<double> totals(rig.actions.size(), -1.0);
    rig.state.take_relative_totals(totals);
    QCOMPARE(totals, std::vector<double>(rig.actions.size(), 0.0));
    const learning_status status = rig.state.poll_learning(ticket, 7);
    QCOMPARE(status.state, 3);
    QVERIFY(status.event == input_event{});
    // Later entries carry the new generation.
    QVERIFY(rig.state.push_event(make_event(1, button(0), 0.0f, 8)));
    // The release at 8 brings the button back to rest after the installation, so the press at 9
    // gives the single fire entry.
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 9)));
    const auto entries = rig.drain("fire");
    QCOMPARE(entries.size(), 1u);
    QCOMPARE(entries[0].profile_generation, after.profile_generation);
}

// apply_profile must reject a binding to an unknown action by throwing std::invalid_argument with
// the message checked below. Counters, routes, epoch, press counts, outputs and ring entries must
// all stay as they were.
void tst_live_input_profile::invalidProfileChangesNothing()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 1)));
    std::vector<output_reading> readings(rig.actions.size());
    const std::uint64_t epoch = rig.state.snapshot(readings, {}).second;
    const runtime_counters counters = rig.state.counters();
    const auto routes = rig.state.copy_role_routes();

    input_profile broken = rig.profile;
    broken.bindings.push_back(bind("no-such-action", "pad", button(1)));
    std::vector<catalog_action> actions = rig.actions;
    try {
        // Both arguments are passed as rvalues; the checks after the catch expect their contents
        // to survive the throw.
        rig.state.apply_profile(std::move(broken), std::move(actions));
        QFAIL("an invalid profile was installed");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString(e.what()), QString("Binding refers to unknown action/role"));
    }
    // The caller keeps its arguments.
    QCOMPARE(broken.bindings.size(), 2u);
    QCOMPARE(actions.size(), rig.actions.size());
    QCOMPARE(rig.state.counters(), counters);
    QCOMPARE(rig.state.copy_role_routes(), routes);
    QCOMPARE(rig.state.snapshot(readings, {}).second, epoch);
    QCOMPARE(readings[rig.action("fire")].press_count, quint64(1));
    QCOMPARE(rig.output("fire"), 1.0f);
    // The press made before the failed call is still queued, with its last entry holding value 1.
    const auto entries = rig.drain();
    QVERIFY(!entries.empty());
    QCOMPARE(entries.back().value, 1.0f);
}

// An aim surface set for gun-x maps a raw 0.5 to 0.75. Reinstalling for the same game keeps it.
// Installing for another game drops it, and x falls back to the raw 0.5 while staying valid. Going
// back to rig-game does not restore it.
void tst_live_input_profile::surfacesFollowTheGame()
{
    Rig rig;
    rig.profile.aims = {aim("gun", aim_mode::absolute, absolute(0), absolute(1))};
    rig.install();
    rig.state.add_device(gun());
    QVERIFY(rig.state.inject_pointer(1, {sample(absolute(0), 0.5f), sample(absolute(1), 0.5f)}, 10));
    rig.state.set_aim_surface("gun-x", shifted_surface());
    QCOMPARE(rig.state.aim_state()[0].x, 0.75);

    rig.install(); // same game: the surface stays
    QCOMPARE(rig.state.aim_state()[0].x, 0.75);
    rig.profile.game = "other-game";
    rig.install();
    QCOMPARE(rig.state.aim_state()[0].x, 0.5);
    QCOMPARE(rig.state.aim_state()[0].valid, std::uint8_t(1));
    rig.profile.game = "rig-game";
    rig.install(); // the surface was dropped, not kept aside
    QCOMPARE(rig.state.aim_state()[0].x, 0.5);
}

void tst_live_input_profile::rowsSurviveDeviceChanges()
{
    Rig rig;
    input_binding shot = bind("fire", "pad", button(0), binding_mode::pulse);
    // 100,000 µs is 100,000,000 ns on the event clock: pressed at 1000, the pulse must still be on
    // after devices are added and off once advance reaches 100,001,000.
    shot.pulse_us = 100000;
    rig.profile.bindings = {shot, bind("coin", "keys", key(6))};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 1000)));
    QCOMPARE(rig.output("fire"), 1.0f);
    // Adding devices keeps the running pulse (and its deadline) of the pad's row.
    rig.state.add_device(mouse());
    // The keyboard arrives with key 6 already at 1, so the press at 200,000,000 is no change and
    // coin stays 0 until a release and a new press.
    const std::uint64_t board = rig.state.add_device(keyboard("kbd-a"), {sample(key(6), 1.0f)});
    QCOMPARE(rig.output("fire"), 1.0f);
    rig.state.advance(1000 + 100'000'000);
    QCOMPARE(rig.output("fire"), 0.0f);
    // A key held when its keyboard arrives fires only after a release.
    QCOMPARE(rig.output("coin"), 0.0f);
    QVERIFY(rig.state.push_event(make_event(board, key(6), 1.0f, 200'000'000)));
    QCOMPARE(rig.output("coin"), 0.0f);
    QVERIFY(rig.state.push_event(make_event(board, key(6), 0.0f, 200'000'001)));
    QVERIFY(rig.state.push_event(make_event(board, key(6), 1.0f, 200'000'002)));
    QCOMPARE(rig.output("coin"), 1.0f);
    // Another keyboard joining the aggregate keeps the first keyboard's row as it was.
    rig.state.add_device(keyboard("kbd-b"));
    QCOMPARE(rig.output("coin"), 1.0f);
}

// Reinstalling drops the held fire output to 0, and a second press value while the button is still
// held does not count as a new press.
void tst_live_input_profile::rowsStartAfreshOnInstallation()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 1)));
    QCOMPARE(rig.output("fire"), 1.0f);
    rig.install();
    QCOMPARE(rig.output("fire"), 0.0f);
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 2)));
    QCOMPARE(rig.output("fire"), 0.0f);
}

// Disconnecting the unknown id 99 still rebuilds: the epoch rises by one and press counts reset,
// while the held output stays 1. Disconnecting the pad at 6 releases fire with one ring entry
// stamped 6 and empties the route. Later events from id 1 are then rejected and counted.
void tst_live_input_profile::disconnectRebuildsAndResetsPressCounts()
{
    Rig rig;
    rig.profile.bindings = {bind("fire", "pad", button(0))};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 1)));
    std::vector<output_reading> readings(rig.actions.size());
    const std::uint64_t epoch = rig.state.snapshot(readings, {}).second;
    QCOMPARE(readings[rig.action("fire")].press_count, quint64(1));

    rig.state.disconnect_device(99, 5);
    QCOMPARE(rig.state.snapshot(readings, {}).second, epoch + 1);
    QCOMPARE(readings[rig.action("fire")].press_count, quint64(0));
    QCOMPARE(rig.output("fire"), 1.0f);

    // Empties the ring so the drain below sees only what the disconnect produced.
    rig.drain();
    rig.state.disconnect_device(1, 6);
    QCOMPARE(rig.output("fire"), 0.0f);
    QCOMPARE(rig.state.copy_role_routes()[0].status, std::uint8_t(0));
    const auto entries = rig.drain("fire");
    QCOMPARE(entries.size(), 1u);
    QCOMPARE(entries[0].time_ns, quint64(6));
    QVERIFY(!rig.state.push_event(make_event(1, button(0), 0.0f, 7)));
    QCOMPARE(rig.state.counters().events_rejected, quint64(1));
}

void tst_live_input_profile::fullCatalogue()
{
    Rig rig;
    // Names continue from the rig's own catalogue size, so the last added action is extra-127 at
    // index 127.
    while (rig.actions.size() < 128)
        rig.actions.push_back({"extra-" + std::to_string(rig.actions.size()), action_kind::digital});
    // fire is bound to button 1, which is never pressed, so it must stay 0 while the press on
    // button 0 reaches the last action.
    rig.profile.bindings = {bind("extra-127", "pad", button(0)), bind("fire", "pad", button(1))};
    rig.install();
    rig.state.add_device(pad());
    QVERIFY(rig.state.push_event(make_event(1, button(0), 1.0f, 1)));
    QCOMPARE(rig.state.output_values().size(), 128u);
    QCOMPARE(rig.output("extra-127"), 1.0f);
    QCOMPARE(rig.press_count("extra-127"), quint64(1));
    QCOMPARE(rig.output("fire"), 0.0f);
}

// Runs the slots without constructing a QApplication.
QTEST_APPLESS_MAIN(tst_live_input_profile)
#include "tst_live_input_profile.moc"
