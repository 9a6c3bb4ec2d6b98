/*
 * Tests InputNames, which turns protocol InputDevice messages into QVariant lists and maps for
 * display and binding. makeDevice builds a device from (element kind, index, channel) triples, and
 * xboxPad adds the gamepad details that drive semantic names. The slots cover elementBindable
 * across device, element and action kinds, the basic and full control lists of one gamepad, null
 * and empty inputs, and deviceEntries. deviceEntries reads the inventory of a LiveInput through
 * LiveInputProbe and merges devices, MIDI ports and MIDI endpoints into one list.
 */
#include "coreinputclient.h"
#include "inputnames.h"
#include "inputprobes.h"
#include "liveinput.h"
#include "orvanel_protocol.pb.h"

#include <QtTest>

namespace InputNames = orvanel::InputNames;
using orvanel::protocol::InputDevice;

namespace {

// Each triple becomes one element in the same order, so element i is the i-th triple. The name is
// "Device " plus the id (id 7 gives "Device 7") until a caller renames it.
InputDevice makeDevice(quint64 id, quint32 kind, const char *backend, const QList<std::array<quint32, 3>> &elements)
{
    InputDevice result;
    result.set_id(id);
    result.set_kind(kind);
    result.set_backend(backend);
    result.set_name("Device " + std::to_string(id));
    for (const auto &[elementKind, index, channel] : elements) {
        auto *element = result.add_elements();
        element->set_kind(elementKind);
        element->set_index(index);
        element->set_channel(channel);
    }
    return result;
}

// Builds an sdl3 device with standard mapping and reported type xboxone, with six elements. The
// tests expect only elements 0, 2 and 3 to get semantics.
InputDevice xboxPad()
{
    InputDevice pad = makeDevice(7, 2, "sdl3", {{1, 0, 0}, {1, 30, 0}, {2, 4, 0}, {2, 1, 0}, {9, 0, 0}, {6, 60, 0}});
    pad.set_reported_type("xboxone");
    pad.set_standard_mapping(true);
    pad.set_name("Xbox Wireless Controller");
    return pad;
}

// Reads one key from each map as text, so a missing key shows up as an empty string in its
// position.
QStringList column(const QVariantList &maps, const char *key)
{
    QStringList values;
    for (const QVariant &map : maps)
        values << map.toMap().value(QLatin1String(key)).toString();
    return values;
}

} // namespace

class TestDeviceControls : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a device kind, element kind, index and action kind. On device kind 1 with
    // element kind 3 and action kind 0, indexes 0 and 1 are refused but index 2 is accepted, and
    // index 0 becomes bindable with action kind 2. Action kinds -1 and 5 are refused here.
    void bindable_data()
    {
        QTest::addColumn<int>("deviceKind");
        QTest::addColumn<int>("elementKind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("actionKind");
        QTest::addColumn<bool>("bindable");
        QTest::newRow("button, digital") << 2 << 1 << 0 << 0 << true;
        QTest::newRow("note, digital") << 5 << 6 << 60 << 0 << true;
        QTest::newRow("channel pressure, analog") << 5 << 11 << 0 << 1 << true;
        QTest::newRow("key never") << 0 << 0 << 4 << 0 << false;
        QTest::newRow("contact never") << 4 << 5 << 0 << 1 << false;
        QTest::newRow("mouse x, digital") << 1 << 3 << 0 << 0 << false;
        QTest::newRow("mouse y, digital") << 1 << 3 << 1 << 0 << false;
        QTest::newRow("mouse wheel, digital") << 1 << 3 << 2 << 0 << true;
        QTest::newRow("mouse x, relative") << 1 << 3 << 0 << 2 << true;
        QTest::newRow("joystick relative, digital") << 3 << 3 << 0 << 0 << true;
        QTest::newRow("relative, analog") << 3 << 3 << 2 << 1 << false;
        QTest::newRow("absolute, absolute") << 4 << 4 << 0 << 3 << true;
        QTest::newRow("absolute, relative") << 4 << 4 << 0 << 2 << false;
        QTest::newRow("axis, kind 4") << 2 << 2 << 0 << 4 << true;
        QTest::newRow("no action") << 2 << 1 << 0 << -1 << false;
        QTest::newRow("unknown action") << 2 << 1 << 0 << 5 << false;
    }

    void bindable()
    {
        QFETCH(int, deviceKind);
        QFETCH(int, elementKind);
        QFETCH(int, index);
        QFETCH(int, actionKind);
        QFETCH(bool, bindable);
        const InputDevice device =
            makeDevice(1, quint32(deviceKind), "any", {{quint32(elementKind), quint32(index), 0}});
        // The whole device is passed along with the element, so the decision can use the device
        // kind as well.
        QCOMPARE(InputNames::elementBindable(device, device.elements(0), actionKind), bindable);
    }

    void gamepadSemantics()
    {
        const InputDevice pad = xboxPad();
        const QVariantList basic = InputNames::elementControls(&pad, 0);
        // Element 1 is button index 30, and elements 4 and 5 have kinds 9 and 6. All three come
        // back with an empty semantic, and elements 4 and 5 are still listed as buttons.
        QCOMPARE(column(basic, "semantic"), QStringList({"south", "", "lefttrigger", "lefty", "", ""}));
        QCOMPARE(column(basic, "kind"), QStringList({"button", "button", "trigger", "axis", "button", "button"}));
        // A control with a semantic has an empty label in the basic list. One without a semantic
        // gets a fallback label such as "Button 30". Each basic map has eight keys.
        QCOMPARE(basic[0].toMap().value("label").toString(), QString());
        QCOMPARE(basic[1].toMap().value("label").toString(), QStringLiteral("Button 30"));
        QCOMPARE(basic[0].toMap().size(), 8);
        QCOMPARE(basic[0].toMap().value("id").toString(), QStringLiteral("e:1:0:0"));

        // The full list supplies the layout-specific name for semantic controls and adds deviceId
        // (d: plus the device id), family, diagram, deviceKind and glyphType.
        const QVariantList full = InputNames::deviceControls(&pad, 0);
        QCOMPARE(full.size(), 6);
        const QVariantMap south = full[0].toMap();
        QCOMPARE(south.value("label").toString(),
                 InputNames::gamepadButtonName(InputNames::layoutOf(&pad), QStringLiteral("south")));
        QCOMPARE(south.value("deviceId").toString(), QStringLiteral("d:7"));
        QCOMPARE(south.value("family").toString(), QStringLiteral("xbox"));
        QCOMPARE(south.value("diagram").toBool(), true);
        QCOMPARE(south.value("deviceKind").toInt(), 2);
        QVERIFY(south.contains("glyphType"));
        QCOMPARE(full[1].toMap().value("label").toString(), QStringLiteral("Button 30"));

        // Changing only the backend clears every semantic, so the reported type alone does not
        // produce them.
        InputDevice other = pad;
        other.set_backend("hid");
        QCOMPARE(column(InputNames::elementControls(&other, 0), "semantic"), QStringList(6, QString()));
    }

    // Null devices give empty lists, and a MIDI device with one note element gives no device
    // controls. With -1 as the second argument, every control reports bindable as false.
    void emptyLists()
    {
        QVERIFY(InputNames::elementControls(nullptr, 0).isEmpty());
        QVERIFY(InputNames::deviceControls(nullptr, 0).isEmpty());
        const InputDevice midi = makeDevice(3, 5, "midi", {{6, 60, 0}});
        QVERIFY(InputNames::deviceControls(&midi, 0).isEmpty());
        const InputDevice pad = xboxPad();
        for (const QVariant &map : InputNames::elementControls(&pad, -1))
            QVERIFY(!map.toMap().value("bindable").toBool());
    }

    void deviceEntries()
    {
        orvanel::CoreInputClient client;
        orvanel::LiveInput live(&client, [] { return false; });
        // inventory() yields a reference into the LiveInput, so the devices and ports added below
        // are what deviceEntries later reads.
        auto &catalog = orvanel::LiveInputProbe{live}.inventory();
        *catalog.add_devices() = makeDevice(1, 0, "kbd", {});
        *catalog.add_devices() = makeDevice(2, 1, "pointer", {});
        // Device 2 carries this name, and its entry is expected to be marked diagnostic.
        catalog.mutable_devices(1)->set_name("Virtual core XTEST pointer");
        *catalog.add_devices() = makeDevice(40, 5, "midi", {});
        *catalog.add_devices() = makeDevice(9, 1, "viper-window", {});
        // Device 9 gets a key. Its entry is expected under the name System cursor, with diagnostic
        // false.
        catalog.mutable_devices(3)->set_key("window-p1");
        auto addPort = [](google::protobuf::RepeatedPtrField<orvanel::protocol::MidiPort> *ports,
                          const std::string &key, quint64 token, bool open, quint64 endpoint) {
            auto *port = ports->Add();
            port->set_key(key);
            port->set_name("Port " + key);
            port->set_device_id(token);
            port->set_open(open);
            port->set_endpoint_id(endpoint);
        };
        // The key is three raw bytes that are not plain text. The entry built from it is expected
        // to have the id p:_wFr.
        addPort(catalog.mutable_midi_ports(), std::string("\xff\x01k", 3), 0, false, 0);
        addPort(catalog.mutable_midi_ports(), "open", 0, true, 0);
        addPort(catalog.mutable_midi_ports(), "orphan", 0, true, 0);
        addPort(catalog.mutable_midi_endpoints(), "open", 40, false, 11);
        addPort(catalog.mutable_midi_endpoints(), "open", 0, false, 12);
        // Marks the port keyed "open" as virtual. That flag is expected on the entry for endpoint
        // 11, which shares the same key.
        catalog.mutable_midi_ports(1)->set_is_virtual(true);
        // Repeated reports are listed once, as first reported.
        *catalog.add_devices() = makeDevice(2, 1, "pointer", {});
        addPort(catalog.mutable_midi_ports(), std::string("\xff\x01k", 3), 0, false, 0);
        // Endpoint 11 is reported again, this time with token 0. The first report, with token 40,
        // must be the one kept.
        addPort(catalog.mutable_midi_endpoints(), "open", 0, false, 11);

        const QVariantList entries = InputNames::deviceEntries(live);
        // Of the devices, only 2 and 9 are listed, so the kind 0 keyboard and the kind 5 MIDI
        // device get no d: entry. The open ports appear only through their endpoints, as m:
        // entries named by endpoint id. The repeated device, port and endpoint each appear once.
        QCOMPARE(column(entries, "id"), QStringList({"d:2", "d:9", "p:_wFr", "m:11", "m:12"}));
        // Device entries have eleven keys and port entries nine. A port without an endpoint
        // reports its endpoint as the text 0.
        QCOMPARE(entries[0].toMap().size(), 11);
        QCOMPARE(entries[0].toMap().value("diagnostic").toBool(), true);
        QCOMPARE(entries[1].toMap().value("name").toString(), QStringLiteral("System cursor"));
        QCOMPARE(entries[1].toMap().value("diagnostic").toBool(), false);
        QCOMPARE(entries[2].toMap().size(), 9);
        QCOMPARE(entries[2].toMap().value("endpoint").toString(), QStringLiteral("0"));
        QCOMPARE(entries[3].toMap().value("token").toString(), QStringLiteral("40"));
        QCOMPARE(entries[3].toMap().value("virtual").toBool(), true);
        QCOMPARE(entries[3].toMap().value("endpoint").toString(), QStringLiteral("11"));
        QCOMPARE(entries[4].toMap().value("kind").toInt(), 5);
    }
};

QTEST_GUILESS_MAIN(TestDeviceControls)
#include "tst_devicecontrols.moc"
