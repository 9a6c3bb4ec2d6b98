/*
 * Tests LiveInputState's input learning. begin_learning opens a numbered ticket for one device of
 * a captured runtime, and any pushed event that qualifies for the ticket's target completes it, as
 * long as the event is stamped within its window. poll_learning then reports the ticket's state
 * and its learned event. Each test builds its own runtime, usually through LearningRig, so no
 * state is shared between tests. The polled states seen here are 1 while waiting, 2 once learned,
 * 3 after a cancel or a capture change, 4 after the deadline and 5 after the device disconnects.
 */
#include "live_input_fixtures.h"

#include <QTest>

#include <limits>
#include <stdexcept>

using namespace harlix;
using namespace live_fixtures;

// Lets QTest data columns carry input_element values, as qualification_data does with its element
// column.
Q_DECLARE_METATYPE(harlix::input_element)

namespace {

// Learning window: a ticket begun at time t expires when the clock reaches t + kWindow, as
// deadline shows with kStart + kWindow - 1 still waiting and kStart + kWindow expired.
constexpr std::uint64_t kWindow = 10'000'000'000;
// Start time for tickets, far enough above zero that baseline events at time 10 and the kStart - 1
// event fall before it.
constexpr std::uint64_t kStart = 50'000'000'000;

// Runs call and returns the message of an Exception it throws, or an empty string when it returns
// normally; exceptions of other types propagate and fail the test.
template <typename Exception, typename Call>
QString errorOf(Call call)
{
    try {
        call();
    } catch (const Exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A controller with one element of every kind a controller can have.
device_descriptor learn_pad()
{
    return device("xinput", "pad-0", device_kind::controller,
                  {key(4), button(0), axis(0), relative(0), absolute(0), {element_kind::contact, 0, 0},
                   {element_kind::hat, 0, 0}});
}

// Maps a data-row device name to a descriptor; "mouse" and "midi" use the fixtures, and every
// other name, "pad" included, gets learn_pad.
device_descriptor learn_device(const QString &name)
{
    if (name == "mouse")
        return mouse();
    if (name == "midi")
        return midi();
    return learn_pad();
}

// A runtime with one device and input captured, as the editor has it while it learns.
struct LearningRig {
    LiveInputState state;
    // Id returned by add_device, used both for begin_learning and for the events the tests push.
    std::uint64_t device = 0;

    // Capture is switched on because begin_learning refuses uncaptured input with the same message
    // as an unknown device.
    explicit LearningRig(device_descriptor d)
    {
        device = state.add_device(std::move(d));
        state.set_captured(true, 1, false);
    }
};

} // namespace

// Each private slot runs as a test; a slot ending in _data supplies the rows of its namesake.
class tst_live_input_learning : public QObject {
    Q_OBJECT

private slots:
    void qualification_data();
    void qualification();
    void beginErrors_data();
    void beginErrors();
    void ticketsAndStaleness();
    void deadline();
    void eventAtTheDeadlineCannotComplete();
    void eventBeforeTheStartIsIgnored();
    void learnedTicketKeepsItsEvent();
    void cancelling();
    void captureChangeCancels();
    void disconnectingTheDevice();
};

void tst_live_input_learning::qualification_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<uint>("target");
    QTest::addColumn<input_element>("element");
    QTest::addColumn<float>("before"); // the element's value when the ticket opens
    QTest::addColumn<float>("value");
    // Whether the trial event completes the ticket (state 2) or leaves it waiting (state 1).
    QTest::addColumn<bool>("learned");
    const auto row = [](const char *name, const char *dev, uint target, input_element e, float before, float value,
                        bool learned) { QTest::newRow(name) << QString(dev) << target << e << before << value << learned; };

    // Target 0 on an axis needs a move of at least 0.25 from the opening value: 0.6 to 0.3 and 0.6
    // to 0.9 move 0.3 and qualify, while 0.6 to 0.4 and 0.6 to 0.8 move 0.2 and do not.
    row("axis from 0.6 to 0.3", "pad", 0, axis(0), 0.6f, 0.3f, true);
    row("axis from 0.6 to 0.9", "pad", 0, axis(0), 0.6f, 0.9f, true);
    row("axis from 0.6 to 0.4", "pad", 0, axis(0), 0.6f, 0.4f, false);
    row("axis from 0.6 to 0.8", "pad", 0, axis(0), 0.6f, 0.8f, false);
    // Differences are single precision (checked with python3 struct float32 arithmetic):
    // 0.35f - 0.1f is exactly 0.25f, though 0.35 - 0.1 in double precision is just below 0.25.
    row("axis from 0.1 to 0.35 (float32 edge)", "pad", 0, axis(0), 0.1f, 0.35f, true);
    row("pitch bend from 0 to -0.25", "midi", 0, {element_kind::pitch_bend, 0, 0}, 0.0f, -0.25f, true);
    // Buttons qualify only on a press from zero; a button already held at the opening does not
    // qualify, and neither does a release.
    row("button pressed", "pad", 0, button(0), 0.0f, 1.0f, true);
    row("button held since the start", "pad", 0, button(0), 1.0f, 1.0f, false);
    row("button released", "pad", 0, button(0), 1.0f, 0.0f, false);
    row("hat pushed", "pad", 0, {element_kind::hat, 0, 0}, 0.0f, 1.0f, true);
    // Key and contact elements do not qualify under target 0, even with a full press.
    row("key never", "pad", 0, key(4), 0.0f, 1.0f, false);
    row("contact never", "pad", 0, {element_kind::contact, 0, 0}, 0.0f, 1.0f, false);
    // A nonzero relative step qualifies whatever its sign; a zero step does not.
    row("relative step", "pad", 0, relative(0), 0.0f, -3.0f, true);
    row("relative zero", "pad", 0, relative(0), 0.0f, 0.0f, false);
    // Absolute elements need a move of at least 0.02, so 0.5 to 0.53 qualifies.
    row("absolute moved 0.03", "pad", 0, absolute(0), 0.5f, 0.53f, true);
    // 0.52f - 0.5f is 0.01999998f, below 0.02f in single precision.
    row("absolute moved 0.52 from 0.5 (float32 edge)", "pad", 0, absolute(0), 0.5f, 0.52f, false);
    // A note qualifies on a nonzero value even when it was already held at the opening; a zero
    // value does not qualify.
    row("note struck while held", "midi", 0, note(60), 1.0f, 0.3f, true);
    row("note released", "midi", 0, note(60), 0.0f, 0.0f, false);
    // 0.15f - 0.1f is 0.05000000447f, at least 0.05f; 0.25f - 0.2f is 0.04999999702f, below it.
    row("control change from 0.1 to 0.15 (float32 edge)", "midi", 0, cc(3), 0.1f, 0.15f, true);
    row("control change from 0.2 to 0.25 (float32 edge)", "midi", 0, cc(3), 0.2f, 0.25f, false);
    // Target 1 on a pad takes an axis leaving zero; on a mouse only the wheel (relative 2) and
    // buttons qualify, not x or y motion or the pointer.
    row("press-like on a pad: axis", "pad", 1, axis(0), 0.0f, 0.5f, true);
    row("press-like mouse: x motion", "mouse", 1, relative(0), 0.0f, 5.0f, false);
    row("press-like mouse: y motion", "mouse", 1, relative(1), 0.0f, -5.0f, false);
    row("press-like mouse: wheel", "mouse", 1, relative(2), 0.0f, 1.0f, true);
    row("press-like mouse: button", "mouse", 1, button(1), 0.0f, 1.0f, true);
    row("press-like mouse: pointer", "mouse", 1, absolute(0), 0.0f, 0.9f, false);
    // Target 2 accepts relative motion only, and target 3 accepts absolute pointer movement only,
    // here 0.2 to 0.25.
    row("relative only: motion", "mouse", 2, relative(0), 0.0f, 2.0f, true);
    row("relative only: button", "mouse", 2, button(0), 0.0f, 1.0f, false);
    row("relative only: axis", "pad", 2, axis(0), 0.0f, 1.0f, false);
    row("absolute only: pointer", "mouse", 3, absolute(1), 0.2f, 0.25f, true);
    row("absolute only: motion", "mouse", 3, relative(0), 0.0f, 2.0f, false);
    row("absolute only: button", "mouse", 3, button(0), 0.0f, 1.0f, false);
}

void tst_live_input_learning::qualification()
{
    QFETCH(QString, device);
    QFETCH(uint, target);
    QFETCH(input_element, element);
    QFETCH(float, before);
    QFETCH(float, value);
    QFETCH(bool, learned);
    LearningRig rig(learn_device(device));
    // The rows rely on an element reading 0 before any event, so only a nonzero opening value is
    // pushed, at time 10, well before kStart.
    if (before != 0.0f)
        QVERIFY(rig.state.push_event(make_event(rig.device, element, before, 10)));
    const std::uint64_t ticket = rig.state.begin_learning(rig.device, kStart, target);
    const input_event trial = make_event(rig.device, element, value, kStart + 5);
    // The trial is stamped 5 after the start and polled at 6 after, inside the window, so only
    // qualification decides the outcome.
    QVERIFY(rig.state.push_event(trial));
    const learning_status status = rig.state.poll_learning(ticket, kStart + 6);
    QCOMPARE(status.ticket, ticket);
    QCOMPARE(status.state, learned ? 2 : 1);
    // A waiting ticket reports a default-constructed event; a learned one reports the trial
    // exactly.
    QVERIFY(status.event == (learned ? trial : input_event{}));
}

void tst_live_input_learning::beginErrors_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("captured");
    QTest::addColumn<quint64>("deviceId");
    QTest::addColumn<uint>("target");
    QTest::addColumn<quint64>("time");
    QTest::addColumn<QString>("message");
    // An uncaptured runtime and an unknown device id both give this message; with one device
    // added, id 1 exists and id 2 does not.
    const QString noDevice = "Learning requires a connected device and captured game input";
    const QString kind = "Event learning supports MIDI, gamepad and joystick devices";
    // The latest start whose deadline, latest + kWindow, still fits in 64 bits; one more overflows
    // the deadline.
    const quint64 latest = std::numeric_limits<std::uint64_t>::max() - kWindow;
    // The rows that pair two faults show the order of the checks: device and capture first, then
    // device kind, then target, then time.
    QTest::newRow("not captured") << "pad" << false << quint64(1) << 0u << quint64(0) << noDevice;
    QTest::newRow("unknown device") << "pad" << true << quint64(2) << 0u << quint64(0) << noDevice;
    QTest::newRow("unknown device before a bad target") << "pad" << true << quint64(2) << 9u << quint64(0) << noDevice;
    QTest::newRow("keyboard") << "keyboard" << true << quint64(1) << 0u << quint64(0) << kind;
    QTest::newRow("other device") << "gun" << true << quint64(1) << 0u << quint64(0) << kind;
    QTest::newRow("kind before target") << "gun" << true << quint64(1) << 7u << quint64(0) << kind;
    // An empty message means begin_learning must succeed, here for a mouse with target 3 and a
    // joystick with target 0.
    QTest::newRow("mouse") << "mouse" << true << quint64(1) << 3u << quint64(0) << QString();
    QTest::newRow("joystick") << "joystick" << true << quint64(1) << 0u << quint64(0) << QString();
    // The qualification rows use targets 0 to 3; target 4 is refused.
    QTest::newRow("target 4") << "pad" << true << quint64(1) << 4u << quint64(0) << "Invalid learning target";
    QTest::newRow("target before time") << "pad" << true << quint64(1) << 4u << latest + 1 << "Invalid learning target";
    QTest::newRow("latest start") << "midi" << true << quint64(1) << 0u << latest << QString();
    QTest::newRow("deadline past the time range")
        << "midi" << true << quint64(1) << 0u << latest + 1 << "Input learning identity/time exhausted";
}

void tst_live_input_learning::beginErrors()
{
    QFETCH(QString, device);
    QFETCH(bool, captured);
    QFETCH(quint64, deviceId);
    QFETCH(uint, target);
    QFETCH(quint64, time);
    QFETCH(QString, message);
    LiveInputState state;
    if (device == "keyboard")
        state.add_device(keyboard());
    else if (device == "gun")
        state.add_device(gun());
    else if (device == "joystick")
        state.add_device(live_fixtures::device("dinput", "stick", device_kind::joystick, {axis(0)}));
    else
        state.add_device(learn_device(device));
    // Capture is set at time 0, below every start time the rows use.
    state.set_captured(captured, 0, false);
    QString error;
    // The two exception types are caught separately, and the runtime one is tagged "runtime: " so
    // the comparison also checks which type was thrown.
    try {
        state.begin_learning(deviceId, time, target);
    } catch (const std::invalid_argument &e) {
        error = e.what();
    } catch (const std::runtime_error &e) {
        error = QString("runtime: ") + e.what();
    }
    // Only the time overflow is expected as a runtime_error, so its expected text gets the same
    // tag.
    if (message == "Input learning identity/time exhausted")
        message.prepend("runtime: ");
    // On success, ticket 1 waits. For the latest row this holds because time is below latest +
    // kWindow.
    QCOMPARE(error, message);
    // A refusal opened nothing: the first ticket is still 1.
    if (!message.isEmpty())
        QCOMPARE(errorOf<std::invalid_argument>([&] { state.poll_learning(1, 0); }), QString("Stale input learning ticket"));
    else
        QCOMPARE(state.poll_learning(1, time).state, 1);
}

void tst_live_input_learning::ticketsAndStaleness()
{
    LearningRig rig(learn_pad());
    const QString stale = "Stale input learning ticket";
    // Before any begin_learning, ticket 0 and ticket 1 are both stale for polling, and ticket 1 is
    // stale for cancelling.
    QCOMPARE(errorOf<std::invalid_argument>([&] { rig.state.poll_learning(0, 0); }), stale);
    QCOMPARE(errorOf<std::invalid_argument>([&] { rig.state.poll_learning(1, 0); }), stale);
    QCOMPARE(errorOf<std::invalid_argument>([&] { rig.state.cancel_learning(1); }), stale);
    rig.state.cancel_learning(0); // nothing to cancel is no error
    // Tickets count up from 1; opening a second replaces the first, which is stale from then on.
    QCOMPARE(rig.state.begin_learning(rig.device, kStart, 0), quint64(1));
    QCOMPARE(rig.state.begin_learning(rig.device, kStart, 0), quint64(2));
    QCOMPARE(errorOf<std::invalid_argument>([&] { rig.state.poll_learning(1, kStart); }), stale);
    QCOMPARE(errorOf<std::invalid_argument>([&] { rig.state.cancel_learning(1); }), stale);
    // Ticket 0 is never accepted by poll_learning, though cancel_learning(0) is accepted and acts
    // on the current ticket (see cancelling).
    QCOMPARE(errorOf<std::invalid_argument>([&] { rig.state.poll_learning(0, kStart); }), stale);
    QCOMPARE(rig.state.poll_learning(2, kStart).state, 1);
}

void tst_live_input_learning::deadline()
{
    LearningRig rig(learn_pad());
    const std::uint64_t ticket = rig.state.begin_learning(rig.device, kStart, 0);
    QCOMPARE(rig.state.poll_learning(ticket, kStart + kWindow - 1).state, 1);
    QCOMPARE(rig.state.poll_learning(ticket, kStart + kWindow).state, 4);
    // Expired stays expired; a later event changes nothing.
    QVERIFY(rig.state.push_event(make_event(rig.device, button(0), 1.0f, kStart + kWindow + 1)));
    // Polling with an earlier time, 0, still reports expired, and the button pressed after the
    // deadline is not taken.
    QCOMPARE(rig.state.poll_learning(ticket, 0).state, 4);

    // The runtime clock expires a ticket too, whatever time a later poll gives.
    const std::uint64_t second = rig.state.begin_learning(rig.device, kStart + kWindow, 0);
    // advance moves the runtime clock to the second ticket's deadline, kStart + 2 * kWindow, so
    // the poll at 0 reports expired.
    rig.state.advance(kStart + 2 * kWindow);
    QCOMPARE(rig.state.poll_learning(second, 0).state, 4);
    const std::uint64_t third = rig.state.begin_learning(rig.device, kStart + 2 * kWindow, 0);
    // Disconnecting an unrelated device at kStart + 3 * kWindow also moves the clock, reaching the
    // deadline of the third ticket begun at kStart + 2 * kWindow.
    const std::uint64_t other = rig.state.add_device(pad("pad-9"));
    rig.state.disconnect_device(other, kStart + 3 * kWindow);
    QCOMPARE(rig.state.poll_learning(third, 0).state, 4);
}

void tst_live_input_learning::eventAtTheDeadlineCannotComplete()
{
    LearningRig rig(learn_pad());
    const std::uint64_t ticket = rig.state.begin_learning(rig.device, kStart, 0);
    // A pressed button would qualify, but at kStart + kWindow the ticket has already expired, so
    // the event is not kept.
    QVERIFY(rig.state.push_event(make_event(rig.device, button(0), 1.0f, kStart + kWindow)));
    const learning_status status = rig.state.poll_learning(ticket, 0);
    QCOMPARE(status.state, 4);
    QVERIFY(status.event == input_event{});
}

void tst_live_input_learning::eventBeforeTheStartIsIgnored()
{
    LearningRig rig(learn_pad());
    const std::uint64_t ticket = rig.state.begin_learning(rig.device, kStart, 0);
    // This event is pushed after begin_learning but stamped kStart - 1, so it is judged by its
    // stamp, not by arrival order.
    QVERIFY(rig.state.push_event(make_event(rig.device, button(0), 1.0f, kStart - 1)));
    QCOMPARE(rig.state.poll_learning(ticket, kStart).state, 1);
    // An event stamped exactly kStart counts; the axis moves from 0 to 1.0.
    QVERIFY(rig.state.push_event(make_event(rig.device, axis(0), 1.0f, kStart)));
    QCOMPARE(rig.state.poll_learning(ticket, kStart).state, 2);
}

void tst_live_input_learning::learnedTicketKeepsItsEvent()
{
    LearningRig rig(midi());
    // The pad is added second, so its events carry a different device id than rig.device.
    const std::uint64_t other = rig.state.add_device(learn_pad());
    const std::uint64_t ticket = rig.state.begin_learning(rig.device, kStart, 0);
    // Another device's controls do not count.
    QVERIFY(rig.state.push_event(make_event(other, button(0), 1.0f, kStart + 1)));
    QCOMPARE(rig.state.poll_learning(ticket, kStart + 1).state, 1);
    const input_event struck = make_event(rig.device, note(64, 0), 0.7f, kStart + 2);
    QVERIFY(rig.state.push_event(struck));
    // A second qualifying note must not replace the first one learned.
    QVERIFY(rig.state.push_event(make_event(rig.device, note(65, 0), 0.9f, kStart + 3)));
    // Polling past the deadline leaves a learned ticket learned with its first event.
    learning_status status = rig.state.poll_learning(ticket, kStart + 2 * kWindow);
    QCOMPARE(status.state, 2);
    QVERIFY(status.event == struck);
}

void tst_live_input_learning::cancelling()
{
    LearningRig rig(learn_pad());
    const std::uint64_t ticket = rig.state.begin_learning(rig.device, kStart, 0);
    QVERIFY(rig.state.push_event(make_event(rig.device, button(0), 1.0f, kStart + 1)));
    // The poll at kStart comes before the event's stamp of kStart + 1, yet the ticket already
    // reports learned, so completion happens on push.
    QCOMPARE(rig.state.poll_learning(ticket, kStart).state, 2);
    // Cancelling with 0 acts on the current ticket, even one already learned, and drops its event.
    rig.state.cancel_learning(0);
    learning_status status = rig.state.poll_learning(ticket, kStart);
    QCOMPARE(status.state, 3);
    QVERIFY(status.event == input_event{});
    const std::uint64_t next = rig.state.begin_learning(rig.device, kStart, 0);
    // Cancelling by the ticket's own number has the same effect.
    rig.state.cancel_learning(next);
    QCOMPARE(rig.state.poll_learning(next, kStart).state, 3);
}

void tst_live_input_learning::captureChangeCancels()
{
    LearningRig rig(learn_pad());
    const std::uint64_t ticket = rig.state.begin_learning(rig.device, kStart, 0);
    rig.state.set_captured(true, kStart, false); // same flags: nothing happens
    QCOMPARE(rig.state.poll_learning(ticket, kStart).state, 1);
    rig.state.set_captured(true, kStart, true); // letting aims follow is a change too
    QCOMPARE(rig.state.poll_learning(ticket, kStart).state, 3);
}

void tst_live_input_learning::disconnectingTheDevice()
{
    LearningRig rig(learn_pad());
    const std::uint64_t ticket = rig.state.begin_learning(rig.device, kStart, 0);
    rig.state.remove_device(rig.device); // only forgets the pointer
    QCOMPARE(rig.state.poll_learning(ticket, kStart).state, 1);
    // Events for the removed id are still accepted and can still complete the ticket.
    QVERIFY(rig.state.push_event(make_event(rig.device, button(0), 1.0f, kStart + 1)));
    QCOMPARE(rig.state.poll_learning(ticket, kStart).state, 2);
    // Disconnecting, unlike removing, ends the ticket with state 5 and clears the event even
    // though it was already learned.
    rig.state.disconnect_device(rig.device, kStart + 2);
    const learning_status status = rig.state.poll_learning(ticket, kStart);
    QCOMPARE(status.state, 5);
    QVERIFY(status.event == input_event{});
}

// Runs the tests without creating a QApplication; the moc include follows because the test class
// declares Q_OBJECT in this file.
QTEST_APPLESS_MAIN(tst_live_input_learning)
#include "tst_live_input_learning.moc"
