/*
 * Tests device registration in LiveInputState. validate_device and element_value_valid set which
 * descriptors and readings are accepted, and add_device, disconnect_device, remove_device,
 * set_pointer_domain and list_devices are checked against those rules. Data-driven slots pair each
 * row with the exact exception text, where an empty string stands for success. Ids start at 1 and
 * are never reused, at most 64 devices are held at once, and a refused add takes no id. The last
 * tests use the Rig fixture to show what removing a device does to its stored values, its aim and
 * the outputs.
 */
#include "input_device.h"
#include "live_input_fixtures.h"

#include <QTest>

#include <functional>
#include <limits>
#include <stdexcept>

using namespace harlix;
using namespace live_fixtures;

using DeviceEdit = std::function<void(device_descriptor &)>;
// Registering these types lets them serve as QTest data columns; DeviceEdit lets each row carry
// the change made to a fresh pad descriptor.
Q_DECLARE_METATYPE(DeviceEdit)
Q_DECLARE_METATYPE(harlix::input_element)
Q_DECLARE_METATYPE(std::vector<harlix::element_sample>)

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Returns the what() text of an Exception thrown by `call`, or an empty string if nothing was
// thrown. An exception of any other type is not caught, so the test fails on it.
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

// Makes `count` distinct elements: the index runs 0..4095 and the kind steps up every 4096
// entries. For example, 8192 gives kinds 0 and 1 with every index, and 8193 adds kind 2 with index
// 0. The 8193 row expects the count error whatever that extra element is.
std::vector<input_element> buttons(std::size_t count)
{
    std::vector<input_element> elements;
    for (std::size_t i = 0; i < count; ++i)
        elements.push_back({static_cast<element_kind>(i / 4096), static_cast<std::uint16_t>(i % 4096), 0});
    return elements;
}

// A profile whose mode-0 aim reads the gun's two absolute elements.
void aim_at_gun(Rig &rig)
{
    rig.profile.aims.push_back(aim("gun", aim_mode::absolute, absolute(0), absolute(1)));
    rig.install();
}

} // namespace

class tst_live_input_devices : public QObject {
    Q_OBJECT

private slots:
    void validateDevice_data();
    void validateDevice();
    void elementValueValid_data();
    void elementValueValid();
    void addDeviceInitialState_data();
    void addDeviceInitialState();
    void idsStartAtOneAndAreNeverReused();
    void capacityOf64Devices();
    void removeDeviceForgetsThePointer();
    void removeUnknownDeviceDoesNothing();
    void pointerDomain();
    void listingKeepsEveryField();
};

void tst_live_input_devices::validateDevice_data()
{
    QTest::addColumn<DeviceEdit>("edit");
    QTest::addColumn<QString>("message");
    const QString identity = "Invalid device identity";
    const QString element = "Invalid or duplicate device element";
    const auto row = [](const char *name, DeviceEdit edit, const QString &message = {}) {
        QTest::newRow(name) << edit << message;
    };

    row("pad as built", [](device_descriptor &) {});
    row("backend of 64 characters", [](device_descriptor &d) { d.backend = std::string(64, 'b'); });
    row("backend of 65 characters", [](device_descriptor &d) { d.backend = std::string(65, 'b'); }, identity);
    row("empty backend", [](device_descriptor &d) { d.backend.clear(); }, identity);
    row("backend with upper case", [](device_descriptor &d) { d.backend = "XInput"; }, identity);
    row("backend with a space", [](device_descriptor &d) { d.backend = "x input"; }, identity);
    row("key with DEL", [](device_descriptor &d) { d.key = "pad\x7f"; }, identity);
    row("key with a tab", [](device_descriptor &d) { d.key = "pad\t0"; }, identity);
    row("UTF-8 key", [](device_descriptor &d) { d.key = "\xe6\x89\x8b\xe6\x9f\x84"; });
    row("key of 1024 bytes", [](device_descriptor &d) { d.key = std::string(1024, 'k'); });
    row("key of 1025 bytes", [](device_descriptor &d) { d.key = std::string(1025, 'k'); }, identity);
    row("empty key", [](device_descriptor &d) { d.key.clear(); }, identity);
    row("name of 256 bytes", [](device_descriptor &d) { d.name = std::string(256, 'n'); });
    row("name of 257 bytes", [](device_descriptor &d) { d.name = std::string(257, 'n'); }, identity);
    row("name with a newline", [](device_descriptor &d) { d.name = "Pad\n"; }, identity);
    row("empty name", [](device_descriptor &d) { d.name.clear(); }, identity);
    // Kind 5 is the highest accepted kind; 6 and above give the kind error.
    row("kind 5", [](device_descriptor &d) { d.kind = device_kind::midi; });
    row("kind 6", [](device_descriptor &d) { d.kind = static_cast<device_kind>(6); }, "Invalid device kind");
    row("8192 elements", [](device_descriptor &d) { d.elements = buttons(8192); });
    row("8193 elements", [](device_descriptor &d) { d.elements = buttons(8193); }, "Invalid device element count");
    row("no elements", [](device_descriptor &d) { d.elements.clear(); }, "Invalid device element count");
    // Note numbers run 0..127 on channels 0..15, and a key element must have channel 0.
    row("note 127 on channel 15", [](device_descriptor &d) { d.elements = {note(127, 15)}; });
    row("note 128", [](device_descriptor &d) { d.elements = {note(128)}; }, element);
    row("note on channel 16", [](device_descriptor &d) { d.elements = {note(1, 16)}; }, element);
    row("key with channel 1", [](device_descriptor &d) { d.elements = {{element_kind::key, 4, 1}}; }, element);
    row("button 4095", [](device_descriptor &d) { d.elements = {button(4095)}; });
    row("button 4096", [](device_descriptor &d) { d.elements = {button(4096)}; }, element);
    // Pitch bend and channel pressure accept only index 0, on any channel.
    row("pitch bend index 1", [](device_descriptor &d) { d.elements = {{element_kind::pitch_bend, 1, 0}}; }, element);
    row("channel pressure index 1", [](device_descriptor &d) { d.elements = {{element_kind::channel_pressure, 1, 0}}; },
        element);
    row("pitch bend on channel 9", [](device_descriptor &d) { d.elements = {{element_kind::pitch_bend, 0, 9}}; });
    row("kind 12", [](device_descriptor &d) { d.elements = {{static_cast<element_kind>(12), 0, 0}}; }, element);
    // pad() already declares button 3, so pushing it again makes a duplicate. The next row shows
    // that the channel counts in the duplicate check.
    row("same element twice", [](device_descriptor &d) { d.elements.push_back(button(3)); }, element);
    row("same note on two channels", [](device_descriptor &d) { d.elements = {note(60, 0), note(60, 1)}; });
    // The rules are tested in order: the first broken one names the error.
    row("identity before kind", [](device_descriptor &d) { d.backend.clear(); d.kind = static_cast<device_kind>(9); },
        identity);
    row("kind before elements", [](device_descriptor &d) { d.kind = static_cast<device_kind>(9); d.elements.clear(); },
        "Invalid device kind");
}

// The same descriptor must get the same verdict from validate_device and from add_device, and a
// refused add must leave the listing empty.
void tst_live_input_devices::validateDevice()
{
    QFETCH(DeviceEdit, edit);
    QFETCH(QString, message);
    device_descriptor d = pad();
    edit(d);
    QCOMPARE(errorOf<std::invalid_argument>([&] { validate_device(d); }), message);

    LiveInputState state;
    const QString added = errorOf<std::invalid_argument>([&] { state.add_device(d); });
    QCOMPARE(added, message);
    QCOMPARE(state.list_devices().size(), message.isEmpty() ? 1u : 0u);
}

// Going by the rows, on/off kinds take exactly 0 or 1 (negative zero counts as 0), axes and pitch
// bend take -1..1, relative deltas take up to 1e6 in magnitude, and absolute, note, controller and
// pressure values take 0..1. NaN and infinity are always refused, and so is any value on an
// invalid element.
void tst_live_input_devices::elementValueValid_data()
{
    QTest::addColumn<input_element>("element");
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("valid");
    const auto row = [](const char *name, input_element e, float v, bool ok) { QTest::newRow(name) << e << v << ok; };

    row("key pressed", key(4), 1.0f, true);
    row("key released", key(4), 0.0f, true);
    row("key half way", key(4), 0.5f, false);
    row("button 0.5", button(0), 0.5f, false);
    row("button -0", button(0), -0.0f, true);
    row("contact 2", {element_kind::contact, 0, 0}, 2.0f, false);
    row("hat 1", {element_kind::hat, 0, 0}, 1.0f, true);
    row("axis -1", axis(0), -1.0f, true);
    row("axis 1.0001", axis(0), 1.0001f, false);
    row("relative 1e6", relative(0), 1e6f, true);
    row("relative -1e6", relative(0), -1e6f, true);
    // 1000001 is exactly representable as a float, so this row lands just past the 1e6 limit
    // rather than being rounded back onto it.
    row("relative 1000001", relative(0), 1000001.0f, false);
    row("absolute 0", absolute(0), 0.0f, true);
    row("absolute -0.1", absolute(0), -0.1f, false);
    row("note 1", note(60, 3), 1.0f, true);
    row("note 1.5", note(60), 1.5f, false);
    row("cc 0.5", cc(7, 15), 0.5f, true);
    row("pitch bend -1", {element_kind::pitch_bend, 0, 2}, -1.0f, true);
    row("poly pressure -0.1", {element_kind::poly_pressure, 5, 0}, -0.1f, false);
    row("channel pressure 1", {element_kind::channel_pressure, 0, 4}, 1.0f, true);
    row("NaN axis", axis(0), kNaN, false);
    row("infinite relative", relative(0), kInf, false);
    row("valid value on a bad key", {element_kind::key, 0, 3}, 1.0f, false);
    row("note 128", note(128), 1.0f, false);
}

void tst_live_input_devices::elementValueValid()
{
    QFETCH(input_element, element);
    QFETCH(float, value);
    QFETCH(bool, valid);
    QCOMPARE(element_value_valid(element, value), valid);
}

// The initial state is all or nothing: one bad entry refuses the whole device, and a later entry
// for the same element overwrites an earlier one.
void tst_live_input_devices::addDeviceInitialState_data()
{
    QTest::addColumn<std::vector<element_sample>>("initial");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("nonzero");
    QTest::newRow("no initial state") << std::vector<element_sample>{} << true << 0;
    QTest::newRow("button held") << std::vector{sample(button(2), 1.0f)} << true << 1;
    QTest::newRow("button at 0.5") << std::vector{sample(button(2), 0.5f)} << false << 0;
    QTest::newRow("undeclared element") << std::vector{sample(button(9), 1.0f)} << false << 0;
    QTest::newRow("NaN axis") << std::vector{sample(axis(0), kNaN)} << false << 0;
    // axis 1 ends at 0, so no element is left non-zero.
    QTest::newRow("later entry overwrites") << std::vector{sample(axis(1), 0.5f), sample(axis(1), 0.0f)} << true << 0;
    QTest::newRow("one bad entry refuses all") << std::vector{sample(axis(1), 0.5f), sample(axis(2), 2.0f)} << false << 0;
}

void tst_live_input_devices::addDeviceInitialState()
{
    QFETCH(std::vector<element_sample>, initial);
    QFETCH(bool, accepted);
    QFETCH(int, nonzero);
    LiveInputState state;
    QCOMPARE(errorOf<std::invalid_argument>([&] { state.add_device(pad(), initial); }),
             accepted ? QString() : QString("Invalid initial input state"));
    QCOMPARE(state.list_devices().size(), accepted ? 1u : 0u);
    if (!accepted) {
        // A refused device took no id.
        QCOMPARE(state.add_device(pad()), quint64(1));
        return;
    }
    // Sixteen slots are more than any row can fill, so `total` counts every non-zero element.
    std::vector<element_sample> buffer(16);
    std::size_t total = 0;
    state.nonzero_elements(1, buffer, total);
    QCOMPARE(total, std::size_t(nonzero));
}

// A disconnected device frees its slot, but its id stays spent. Here ids 1..3 are all gone by the
// time the fourth add gets 4.
void tst_live_input_devices::idsStartAtOneAndAreNeverReused()
{
    LiveInputState state;
    QCOMPARE(state.add_device(pad()), quint64(1));
    QCOMPARE(state.add_device(mouse()), quint64(2));
    state.disconnect_device(2, 0);
    QCOMPARE(state.add_device(mouse()), quint64(3));
    state.disconnect_device(3, 0);
    state.disconnect_device(1, 0);
    QCOMPARE(state.add_device(mouse()), quint64(4));
    const auto listed = state.list_devices();
    QCOMPARE(listed.size(), 1u);
    QCOMPARE(listed[0].id, quint64(4));
}

// The 65th concurrent device fails with runtime_error, unlike the invalid_argument used for bad
// input. That failed add takes no id: after one disconnect, the next device gets 65.
void tst_live_input_devices::capacityOf64Devices()
{
    LiveInputState state;
    for (int i = 0; i < 64; ++i)
        state.add_device(pad("pad-" + std::to_string(i)));
    QCOMPARE(errorOf<std::runtime_error>([&] { state.add_device(pad("one-too-many")); }),
             QString("Input device capacity exhausted"));
    QCOMPARE(state.list_devices().size(), 64u);
    state.disconnect_device(10, 0);
    QCOMPARE(state.add_device(pad("again")), quint64(65));
}

void tst_live_input_devices::removeDeviceForgetsThePointer()
{
    Rig rig;
    aim_at_gun(rig);
    const std::uint64_t gunId = rig.state.add_device(gun());
    QVERIFY(rig.state.push_event(make_event(gunId, absolute(0), 0.25f, 10)));
    QVERIFY(rig.state.push_event(make_event(gunId, absolute(1), 0.75f, 10)));
    QCOMPARE(rig.output("gun-x"), 0.25f);
    auto aims = rig.state.aim_state();
    QCOMPARE(aims.size(), 1u);
    QCOMPARE(aims[0].valid, std::uint8_t(1));
    // The counters taken here must be unchanged after the removal and the element queries below.
    const runtime_counters before = rig.state.counters();
    rig.drain();

    rig.state.remove_device(gunId);
    // The device stays, its absolute elements keep their values but have none, its aim is gone,
    // and the outputs were evaluated again.
    QCOMPARE(rig.state.list_devices().size(), 1u);
    aims = rig.state.aim_state();
    QCOMPARE(aims[0].valid, std::uint8_t(0));
    // An aim without a valid reading reports x as 0.5.
    QCOMPARE(aims[0].x, 0.5);
    QCOMPARE(rig.output("gun-x"), 0.0f);
    QCOMPARE(rig.drain("gun-x").size(), 1u);
    std::vector<element_sample> buffer(4);
    std::size_t total = 0;
    // The stored readings stay in place: both absolute elements still count as non-zero, and
    // absolute 0 keeps its 0.25.
    QCOMPARE(rig.state.nonzero_elements(gunId, buffer, total), std::size_t(2));
    QCOMPARE(buffer[0].value, 0.25f);
    rig.state.set_captured(true, 20, false);
    // Under capture the same device reports no active elements, even though its stored values are
    // non-zero.
    QCOMPARE(rig.state.active_elements(gunId, buffer, total, 20), std::size_t(0));
    QCOMPARE(rig.state.counters(), before);

    // A new reading brings the aim back.
    rig.state.set_captured(false, 30, false);
    QVERIFY(rig.state.push_event(make_event(gunId, absolute(0), 0.5f, 40)));
    QCOMPARE(rig.state.aim_state()[0].valid, std::uint8_t(0)); // y has no value yet
    QVERIFY(rig.state.push_event(make_event(gunId, absolute(1), 0.5f, 40)));
    QCOMPARE(rig.state.aim_state()[0].valid, std::uint8_t(1));
}

// Removing an id that was never given out, or id 0, writes no ring entry and leaves the registered
// pad alone.
void tst_live_input_devices::removeUnknownDeviceDoesNothing()
{
    Rig rig;
    rig.install();
    rig.state.add_device(pad());
    rig.drain();
    rig.state.remove_device(7);
    rig.state.remove_device(0);
    QCOMPARE(rig.drain().size(), 0u);
    QCOMPARE(rig.state.list_devices().size(), 1u);
}

// The domain range (0..5) is checked before the device is looked up, so an out-of-range value
// throws even for an unknown id. An in-range value for an unknown id is silently ignored. A new
// mouse starts with domain 0, whatever its descriptor held.
void tst_live_input_devices::pointerDomain()
{
    LiveInputState state;
    QCOMPARE(errorOf<std::invalid_argument>([&] { state.set_pointer_domain(99, 6); }), QString("Invalid pointer domain"));
    state.set_pointer_domain(99, 5); // unknown device: nothing happens
    const std::uint64_t id = state.add_device(mouse());
    QCOMPARE(errorOf<std::invalid_argument>([&] { state.set_pointer_domain(id, 6); }), QString("Invalid pointer domain"));
    QCOMPARE(state.list_devices()[0].descriptor.pointer_domain, 0u);
    state.set_pointer_domain(id, 1);
    QCOMPARE(state.list_devices()[0].descriptor.pointer_domain, 1u);
}

// The listing follows id order and gives back the whole descriptor, including the user fields and
// a non-zero pointer domain set before the add.
void tst_live_input_devices::listingKeepsEveryField()
{
    LiveInputState state;
    device_descriptor d = midi();
    d.user_flag = 7;
    d.user_text = "port 3";
    d.user_value = 0xDEADBEEF;
    d.pointer_domain = 4;
    const device_descriptor copy = d;
    const std::uint64_t id = state.add_device(std::move(d));
    state.add_device(pad());
    const auto listed = state.list_devices();
    QCOMPARE(listed.size(), 2u);
    QCOMPARE(listed[0].id, id);
    QVERIFY(listed[0].descriptor == copy);
    QCOMPARE(listed[1].id, id + 1);
}

QTEST_APPLESS_MAIN(tst_live_input_devices)
#include "tst_live_input_devices.moc"
