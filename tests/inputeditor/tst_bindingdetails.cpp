// The binding model's reading of a draft on a real core: binding labels, device resolution,
// conflicts and the selected action's live value through a binding's tuning. The draft and the
// live inventory are set directly; no core runs.

#include "inputbindingmodel.h"
#include "inputbindingmodelprobe.h"
#include "inputprobes.h"

#include <QJsonArray>
#include <QtTest>

using namespace orvanel;

namespace {

// Builds one draft binding from the action and role ids plus an element object of kind, index and
// channel. Fields already in `extra`, such as tuning values, stay beside these keys; `extra` is
// taken by value, so the caller's object is not changed.
QJsonObject binding(const char *action, const char *role, int kind, int index, int channel = 0,
                    QJsonObject extra = {})
{
    extra.insert("action", action);
    extra.insert("role", role);
    extra.insert("element", QJsonObject{{"kind", kind}, {"index", index}, {"channel", channel}});
    return extra;
}

// One entry of the draft's roles array; a device matches a role by backend, key and kind.
// deviceResolution passes `manual` true for the role that has no assigned device and so resolves
// to none.
QJsonObject role(const char *id, const char *backend, const char *key, int kind, bool manual = false)
{
    return QJsonObject{{"id", id}, {"backend", backend}, {"key", key}, {"kind", kind}, {"manual", manual}};
}

// A model in real-core mode whose session holds the given draft and actions, and whose live
// inventory holds the given devices.
struct DraftModel {
    // configureCore with the path "/nowhere" and the "igspc" family puts the model in real-core
    // mode without starting anything. The draft, saved copy and actions are then written straight
    // into the session's document, and the devices into the live inventory.
    DraftModel(const QJsonArray &roles, const QJsonArray &bindings, const QJsonArray &actions,
               const QList<protocol::InputDevice> &devices = {})
    {
        model.configureCore(QStringLiteral("/nowhere"), QString(), QString(), false, QStringLiteral("igspc"), QString());
        InputBindingDocument &document = CoreInputSessionProbe{model.inputSession()}.document();
        document.draft = QJsonObject{{"version", 7}, {"roles", roles}, {"bindings", bindings}};
        // Saved mirrors the draft, so the tests start from a document with no edits of its own.
        document.saved = document.draft;
        document.actions = actions;
        protocol::InputCatalog &inventory = LiveInputProbe{model.inputSession().live()}.inventory();
        // Each device is copied into the protobuf inventory's repeated devices field, in the order
        // given.
        for (const protocol::InputDevice &device : devices)
            *inventory.add_devices() = device;
        // The rows are derived from the document and inventory set above, so they are rebuilt
        // last; otherwise the model would still show the empty rows from configureCore.
        InputBindingModelProbe{model}.rebuildRows();
    }

    // An index past the end of bindingDetails gives an empty map, because value() falls back to a
    // default QVariant.
    QVariantMap detail(int index) { return model.bindingDetails().value(index).toMap(); }

    InputBindingModel model;
};

// A live device that matches a role when backend, key and kind all agree. Its name is "Device "
// plus the id, e.g. id 5 gives "Device 5", which deviceResolution expects as the deviceName.
protocol::InputDevice device(quint64 id, const char *backend, const char *key, quint32 kind)
{
    protocol::InputDevice result;
    result.set_id(id);
    result.set_backend(backend);
    result.set_key(key);
    result.set_kind(kind);
    result.set_name("Device " + std::to_string(id));
    return result;
}

// Every action is put in group "p1". The numbers the tests pass as kind (0, 1, 4) are compared
// with selectedKind and drive how live readings are treated.
QJsonArray actions(std::initializer_list<std::pair<const char *, int>> list)
{
    QJsonArray result;
    for (const auto &[id, kind] : list)
        result.append(QJsonObject{{"id", id}, {"kind", kind}, {"group", "p1"}});
    return result;
}

} // namespace

class tst_BindingDetails : public QObject
{
    Q_OBJECT

private slots:
    void labels_data();
    void labels();
    void windowRoles_data();
    void windowRoles();
    void deviceResolution();
    void rowsAndKeys();
    void conflictsNeedRoleAndElement();
    void digitalHysteresis();
    void unboundReadings();
};

// The channel is zero-based and shown plus one, e.g. 15 gives "CH 16". The button, hat and key
// rows show no channel even when one is given: the hat row's channel 3 still reads "Hat 0". Kind
// 15 falls back to the generic "Input" prefix.
void tst_BindingDetails::labels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("label");
    QTest::newRow("button") << 1 << 73 << 0 << "Button 73";
    QTest::newRow("note") << 6 << 60 << 0 << "Note 60 \u00B7 CH 1";
    QTest::newRow("cc") << 7 << 1 << 15 << "CC 1 \u00B7 CH 16";
    QTest::newRow("hat") << 9 << 0 << 3 << "Hat 0";
    QTest::newRow("poly pressure") << 10 << 5 << 2 << "Poly pressure 5 \u00B7 CH 3";
    QTest::newRow("unknown kind") << 15 << 2 << 0 << "Input 2 \u00B7 CH 1";
    QTest::newRow("key without a key list") << 0 << 4 << 0 << "Key 4";
}

void tst_BindingDetails::labels()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(int, channel);
    QFETCH(QString, label);
    // No devices are passed, so the "pad" role stays unplugged for every row of the table.
    DraftModel draft({role("pad", "sdl3", "pad-1", 2)}, {binding("fire", "pad", kind, index, channel)},
                     actions({{"fire", 0}}));
    const QVariantMap detail = draft.detail(0);
    QCOMPARE(detail.value("label").toString(), label);
    QCOMPARE(detail.value("deviceName").toString(), QStringLiteral("pad")); // unplugged: the role id
    QCOMPARE(detail.value("role").toString(), QStringLiteral("pad"));
    // Only key bindings (kind 0) count as available and keyboard, even though their role is an
    // unplugged pad.
    QCOMPARE(detail.value("available").toBool(), kind == 0);
    QCOMPARE(detail.value("keyboard").toBool(), kind == 0);
    QCOMPARE(detail.value("deviceKind").toInt(), 2);
    // 1.0 and 0.0 are what a binding without tuning values reports for output and scale.
    QCOMPARE(detail.value("output").toDouble(), 1.0);
    QCOMPARE(detail.value("scale").toDouble(), 0.0);
}

// A "viper-window" role's key and the element together choose the label. "main" with kind 4 names
// the aim axes by index. "window-p1" and "window-p2" with button 0 give the left and right mouse
// buttons. Index 1 on "window-p4" and index 7 on "window-p1" both read "Outside window".
void tst_BindingDetails::windowRoles_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("label");
    QTest::newRow("aim x") << "main" << 4 << 0 << "Aim X";
    QTest::newRow("aim y") << "main" << 4 << 1 << "Aim Y";
    QTest::newRow("left button") << "window-p1" << 1 << 0 << "Left mouse button";
    QTest::newRow("right button") << "window-p2" << 1 << 0 << "Right mouse button";
    QTest::newRow("outside") << "window-p4" << 1 << 1 << "Outside window";
    QTest::newRow("past the mouse buttons") << "window-p1" << 1 << 7 << "Outside window";
}

void tst_BindingDetails::windowRoles()
{
    QFETCH(QString, key);
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(QString, label);
    // role() leaves the key empty, so the tested key is put in afterwards.
    QJsonObject window = role("window", "viper-window", "", 1);
    window.insert("key", key);
    DraftModel draft({window}, {binding("fire", "window", kind, index)}, actions({{"fire", 0}}));
    const QVariantMap detail = draft.detail(0);
    QCOMPARE(detail.value("label").toString(), label);
    // Every window row names the system cursor as its device and is marked as a virtual window.
    QCOMPARE(detail.value("deviceName").toString(), QStringLiteral("System cursor"));
    QCOMPARE(detail.value("virtualWindow").toBool(), true);
}

void tst_BindingDetails::deviceResolution()
{
    // "pad" matches only device 5. "twin" matches devices 6 and 7 alike. "manual" is a manual role
    // with no assignment. "keys" is a keyboard role. The last binding names a role that is not in
    // this list at all.
    const QJsonArray roles{role("pad", "sdl3", "pad-1", 2), role("twin", "hid", "same", 3),
                           role("manual", "hid", "m", 3, true), role("keys", "keyboard", "", 0)};
    const QJsonArray bindings{binding("fire", "pad", 1, 0), binding("fire", "twin", 1, 1),
                              binding("fire", "manual", 1, 2), binding("fire", "keys", 0, 4),
                              binding("fire", "missing", 1, 0)};
    DraftModel draft(roles, bindings, actions({{"fire", 0}}),
                     {device(5, "sdl3", "pad-1", 2), device(6, "hid", "same", 3), device(7, "hid", "same", 3)});
    InputBindingModelProbe probe{draft.model};
    // Device 5 is the only device with backend "sdl3", key "pad-1" and kind 2.
    QCOMPARE(probe.bindingDeviceId(bindings[0].toObject()), quint64(5));
    // Two identical devices on one automatic role: neither is its device.
    QCOMPARE(probe.bindingDeviceId(bindings[1].toObject()), quint64(0));
    // A manual role without an assignment, a keyboard role and an unknown role have none.
    QCOMPARE(probe.bindingDeviceId(bindings[2].toObject()), quint64(0));
    // Keyboard role: 0 even though the role is present.
    QCOMPARE(probe.bindingDeviceId(bindings[3].toObject()), quint64(0));
    // A role id absent from the roles array resolves to 0 rather than failing.
    QCOMPARE(probe.bindingDeviceId(bindings[4].toObject()), quint64(0));
    QCOMPARE(draft.detail(0).value("deviceName").toString(), QStringLiteral("Device 5"));
    // A present device names the binding's pad too.
    QCOMPARE(draft.detail(0).value("role").toString(), QStringLiteral("pad"));
    // Resolving to a device makes the pad binding available; the ambiguous twin binding is not.
    QCOMPARE(draft.detail(0).value("available").toBool(), true);
    QCOMPARE(draft.detail(1).value("available").toBool(), false);
    // With no role behind the binding, no device kind can be reported, so the key is left out of
    // the map rather than set to a default.
    QVERIFY(!draft.detail(4).contains("deviceKind"));
}

void tst_BindingDetails::rowsAndKeys()
{
    // Three actions: coin and steer in "p1", and start, which has no group.
    QJsonArray list = actions({{"coin", 0}, {"steer", 1}});
    list.append(QJsonObject{{"id", "start"}, {"kind", 0}}); // no group: player one
    const QJsonArray bindings{binding("steer", "pad", 2, 0), binding("coin", "keys", 0, 34),
                              binding("coin", "keys", 0, 35), binding("nobody", "keys", 0, 36),
                              binding("steer", "keys", 0, 4)};
    DraftModel draft({role("keys", "keyboard", "", 0), role("pad", "sdl3", "p", 2)}, bindings, list);
    InputBindingModel &model = draft.model;
    // The first action in the list is selected when the rows are built.
    QCOMPARE(model.selectedId(), QStringLiteral("coin"));
    // Binding ids are "core/" plus the index in the draft's bindings array: coin's two key
    // bindings sit at 1 and 2.
    QCOMPARE(model.selectedBindings(), QStringList({"core/1", "core/2"}));
    // Of coin's two keys, 34 and 35, the first is shown.
    QCOMPARE(model.selectedKey(), QStringLiteral("Key 34"));
    model.select("steer");
    // Steer has the pad binding at 0 and a key at 4; the "nobody" binding at 3 belongs to no row.
    QCOMPARE(model.selectedBindings(), QStringList({"core/0", "core/4"}));
    // The key binding is chosen as the selected key even though the pad binding comes first.
    QCOMPARE(model.selectedKey(), QStringLiteral("Key 4"));
    QCOMPARE(model.selectedKind(), 1);
    // Coin, steer and start form the rows; the binding to the unknown action "nobody" adds none.
    QCOMPARE(model.rows().size(), 3);
    // Start has no group but is treated as player one, so only the "p1" group exists.
    QCOMPARE(model.availableGroups().size(), 1);
    // Steer has two bindings, so index 1 is in range and accepted.
    model.setBindingIndex(1);
    QCOMPARE(model.bindingIndex(), 1);
    // Not running: nothing may be set or learned.
    QVERIFY(!model.canSetKey());
    // Without a running core, binding and key learning both refuse.
    QVERIFY(!model.beginBinding(-1, 1.0f));
    QVERIFY(!model.setPhysicalKey(4));
}

void tst_BindingDetails::conflictsNeedRoleAndElement()
{
    // Only a matching role and element together conflict. a and b share button 3 but not the role.
    // a and c share pad1 with both button 3 and button 4. d's button 5 is shared with no one.
    const QJsonArray bindings{binding("a", "pad1", 1, 3), binding("b", "pad2", 1, 3), binding("c", "pad1", 1, 3),
                              binding("a", "pad1", 1, 4), binding("c", "pad1", 1, 4), binding("d", "pad1", 1, 5)};
    DraftModel draft({role("pad1", "sdl3", "1", 2), role("pad2", "sdl3", "2", 2)}, bindings,
                     actions({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}}));
    QCOMPARE(draft.model.selectedId(), QStringLiteral("a"));
    // c shares two elements with a but is listed once; b is not listed, because its role differs.
    QCOMPARE(draft.model.conflicts(), QStringList({"c"}));
}

void tst_BindingDetails::digitalHysteresis()
{
    // A digital button binding without tuning values presses at 0.5 and releases at 0.25.
    DraftModel draft({role("pad", "sdl3", "pad-1", 2)}, {binding("fire", "pad", 1, 0)}, actions({{"fire", 0}}),
                     {device(5, "sdl3", "pad-1", 2)});
    // Device 5 is made the live device, so the binding's resolved device is the one being read.
    LiveInputProbe{draft.model.inputSession().live()}.selectedDevice() = 5;
    InputBindingModelProbe probe{draft.model};
    protocol::InputElement button;
    button.set_kind(1);
    // Each pair is a reading and the expected value. 0.2 gives 0, since it is below the 0.5 press
    // point. 0.5 presses and gives 1. 0.3 stays held, since it is above the 0.25 release point.
    // 0.25 releases and gives 0. 0.4 stays released, since it is below 0.5. 1.0 presses again. The
    // order matters because each value depends on the state left by the one before.
    const QList<std::pair<double, double>> readings{{0.2, 0}, {0.5, 1}, {0.3, 1}, {0.25, 0}, {0.4, 0}, {1.0, 1}};
    for (const auto &[reading, value] : readings)
        QCOMPARE(probe.liveBindingValue(button, reading, false), value);
}

// No roles or bindings exist, so every reading goes through the unbound path. The deviceDetails
// entry is what marks device 5 as a known gamepad.
void tst_BindingDetails::unboundReadings()
{
    protocol::InputDevice pad = device(5, "sdl3", "pad-1", 2);
    DraftModel draft({}, {}, actions({{"fire", 4}}), {pad});
    LiveInputProbe live{draft.model.inputSession().live()};
    live.selectedDevice() = 5;
    live.deviceDetails().insert(5, pad);
    InputBindingModelProbe probe{draft.model};
    protocol::InputElement element;
    element.set_kind(1);
    // Kind 1 stands for a button here: with no binding, the raw reading comes back unchanged.
    QCOMPARE(probe.liveBindingValue(element, 0.7, false), 0.7); // an unbound button reads raw
    // Kind 2 readings are shaped, so a small deflection reads 0 and full deflection reads just
    // under or at 1.
    element.set_kind(2);
    QCOMPARE(probe.liveBindingValue(element, 0.05, false), 0.0); // inside the stick's dead zone
    QVERIFY(probe.liveBindingValue(element, 1.0, false) > 0.99);
    // Index 4 of kind 2 is read as a trigger, so a negative reading cannot go below 0.
    element.set_index(4);
    QVERIFY(probe.liveBindingValue(element, -1.0, false) <= 0.0); // a trigger reads 0..1
    // Without the device's details the stick reading is dropped entirely, even at full deflection.
    live.deviceDetails().clear();
    QCOMPARE(probe.liveBindingValue(element, 1.0, false), 0.0); // not a known gamepad
}

QTEST_MAIN(tst_BindingDetails)
#include "tst_bindingdetails.moc"
