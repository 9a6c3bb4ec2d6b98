// The head position of the current group and the window pointer as the binding model presents
// them. The draft, the live inventory and the observation are set directly; no core runs.

#include "inputbindingmodel.h"
#include "inputbindingmodelprobe.h"
#include "inputprobes.h"

#include <QtTest>

using namespace orvanel;

namespace {

// Copies extra, such as mode, speed or reverse, into the mapping, then sets action, role and an
// element of kind 2, channel 0 at the given index. Keys with those names in extra are overwritten.
QJsonObject mapping(const char *action, const char *role, int index, QJsonObject extra)
{
    extra.insert("action", action);
    extra.insert("role", role);
    extra.insert("element", QJsonObject{{"kind", 2}, {"index", index}, {"channel", 0}});
    return extra;
}

// The position document's only group, p1, naming its x, y and recenter actions. The expected
// configurations embed it whole under "group"; cabinet has no entry here.
const QJsonObject kHead{{"group", "p1"}, {"x", "p1-lean"}, {"y", "p1-crouch"}, {"recenter", "p1-recenter"}};

// Device on backend sdl3 with kind 2. Device 5 in windowPointer gets pointer domain 1, which makes
// it the window pointer; device 6 keeps 0.
protocol::InputDevice device(quint64 id, const char *key, const char *name, quint32 pointerDomain = 0)
{
    protocol::InputDevice result;
    result.set_id(id);
    result.set_backend("sdl3");
    result.set_key(key);
    result.set_kind(2);
    result.set_name(name);
    result.set_pointer_domain(pointerDomain);
    return result;
}

// A real-core model with position and aim support over the given draft positions; the devices
// are connected and their details known.
struct PositionModel {
    // Role "pad" uses key pad-1, which matches the test device, while "gone" uses pad-9, which no
    // test device has. saved equals draft, so the model starts clean. Devices go into both the
    // live inventory and the details map. rows are rebuilt last so that they reflect all the state
    // set directly above.
    explicit PositionModel(const QJsonArray &positions, const QList<protocol::InputDevice> &devices = {})
    {
        model.configureCore(QStringLiteral("/nowhere"), QString(), QString(), false, QStringLiteral("igspc"), QString());
        CoreInputClientProbe client{model.inputSession().client()};
        client.positionSupported() = true;
        client.aimSupported() = true;
        InputBindingDocument &document = CoreInputSessionProbe{model.inputSession()}.document();
        const QJsonArray roles{QJsonObject{{"id", "pad"}, {"backend", "sdl3"}, {"key", "pad-1"}, {"kind", 2}},
                               QJsonObject{{"id", "gone"}, {"backend", "sdl3"}, {"key", "pad-9"}, {"kind", 2}}};
        document.draft = QJsonObject{{"version", 7}, {"roles", roles}, {"bindings", QJsonArray()}, {"positions", positions}};
        document.saved = document.draft;
        document.actions = QJsonArray{QJsonObject{{"id", "coin"}, {"group", "cabinet"}},
                                      QJsonObject{{"id", "p1-lean"}, {"group", "p1"}}};
        document.position = QJsonObject{{"version", 1}, {"groups", QJsonArray{kHead}}};
        LiveInputProbe live{model.inputSession().live()};
        for (const protocol::InputDevice &entry : devices) {
            *live.inventory().add_devices() = entry;
            live.deviceDetails().insert(entry.id(), entry);
        }
        InputBindingModelProbe{model}.rebuildRows();
    }

    InputBindingModel model;
};

// Absolute value of element kind 4. In windowPointer, index 0 feeds x and index 1 feeds y.
protocol::InputValue absolute(int index, float value)
{
    protocol::InputValue result;
    result.mutable_element()->set_kind(4);
    result.mutable_element()->set_index(index);
    result.set_value(value);
    return result;
}

} // namespace

class tst_ModelPositions : public QObject
{
    Q_OBJECT

private slots:
    void noPositionGroup();
    void configuration_data();
    void configuration();
    void windowPointer_data();
    void windowPointer();
};

// Group p1 without mappings yields only the group. Cabinet, having no head entry, yields an empty
// map and refuses set and reset. Turning position support off empties p1's configuration too.
void tst_ModelPositions::noPositionGroup()
{
    PositionModel fixture({});
    InputBindingModel &model = fixture.model;
    // An entry without mappings shows only the group.
    QCOMPARE(model.positionConfiguration(), (QVariantMap{{"group", kHead.toVariantMap()}}));
    model.setGroup("cabinet");
    QCOMPARE(model.positionConfiguration(), QVariantMap());
    QVERIFY(!model.setPositionConfiguration({{"deviceId", "d:1"}}));
    QVERIFY(!model.resetPositionConfiguration());
    model.setGroup("p1");
    CoreInputClientProbe{model.inputSession().client()}.positionSupported() = false;
    QCOMPARE(model.positionConfiguration(), QVariantMap());
    QVERIFY(!model.resetPositionConfiguration());
}

void tst_ModelPositions::configuration_data()
{
    QTest::addColumn<QJsonArray>("positions");
    QTest::addColumn<QVariantMap>("expected");
    // Worked through: lean at index 3 gives xIndex 3, speedX 2.5, reverseX true, and sensitivityX
    // 0 because lean has none. Crouch at index 4 gives yIndex 4, sensitivityY 0.01, and 0 speed
    // and false reverse. mode, deadzone and exponent come from whichever head mapping is listed
    // last.
    const QJsonObject lean{{"mode", 1}, {"speed", 2.5}, {"deadzone", 0.1}, {"exponent", 1.5}, {"reverse", true}};
    const QJsonObject crouch{{"mode", 2}, {"sensitivity", 0.01}, {"deadzone", 0.2}, {"exponent", 2.0}};
    const QVariantMap group{{"group", kHead.toVariantMap()}};
    QVariantMap both = group;
    both.insert({{"xIndex", 3}, {"speedX", 2.5}, {"sensitivityX", 0.0}, {"reverseX", true},
                 {"yIndex", 4}, {"speedY", 0.0}, {"sensitivityY", 0.01}, {"reverseY", false},
                 {"deviceId", "d:11"}, {"sourceName", "Head tracker"}});
    QVariantMap crouchLast = both;
    crouchLast.insert({{"mode", 2}, {"deadzone", 0.2}, {"exponent", 2.0}});
    QTest::newRow("the crouch mapping last")
        << QJsonArray{mapping("p1-lean", "pad", 3, lean), mapping("p1-crouch", "pad", 4, crouch)} << crouchLast;
    QVariantMap leanLast = both;
    leanLast.insert({{"mode", 1}, {"deadzone", 0.1}, {"exponent", 1.5}});
    // Lean is listed last here, so mode 1, deadzone 0.1 and exponent 1.5 win; the "other" action,
    // not named by the head group, is ignored.
    QTest::newRow("the lean mapping last")
        << QJsonArray{mapping("p1-crouch", "pad", 4, crouch), mapping("p1-lean", "pad", 3, lean),
                      mapping("other", "pad", 9, {})}
        << leanLast;
    // Role "gone" has no connected device, so deviceId is empty and sourceName falls back to the
    // role's key pad-9. No y entries appear because only lean is mapped.
    QVariantMap gone = group;
    gone.insert({{"xIndex", 3}, {"speedX", 2.5}, {"sensitivityX", 0.0}, {"reverseX", true}, {"mode", 1},
                 {"deadzone", 0.1}, {"exponent", 1.5}, {"deviceId", ""}, {"sourceName", "pad-9"}});
    QTest::newRow("a disconnected device") << QJsonArray{mapping("p1-lean", "gone", 3, lean)} << gone;
}

void tst_ModelPositions::configuration()
{
    QFETCH(QJsonArray, positions);
    QFETCH(QVariantMap, expected);
    // Device 11 carries key pad-1, so it backs role "pad"; it gives deviceId "d:11" and sourceName
    // "Head tracker".
    PositionModel fixture(positions, {device(11, "pad-1", "Head tracker")});
    QCOMPARE(fixture.model.positionConfiguration(), expected);
}

void tst_ModelPositions::windowPointer_data()
{
    QTest::addColumn<quint64>("selected");
    QTest::addColumn<quint64>("observed");
    QTest::addColumn<bool>("captured");
    QTest::addColumn<int>("axes");
    QTest::addColumn<bool>("pointerSelected");
    QTest::addColumn<QVariantMap>("position");
    // An axis without a value stays at 0.5. A valid position needs both axes from the selected
    // pointer device, observed and captured; every other row gives the invalid centre.
    const QVariantMap centre{{"valid", false}, {"x", 0.5}, {"y", 0.5}};
    QTest::newRow("both axes") << quint64(5) << quint64(5) << true << 2 << true
                               << QVariantMap{{"valid", true}, {"x", 0.25}, {"y", 0.75}};
    // With only index 0 observed, x takes 0.25 and y stays 0.5, and the position is not valid.
    QTest::newRow("only the horizontal axis") << quint64(5) << quint64(5) << true << 1 << true
                                              << QVariantMap{{"valid", false}, {"x", 0.25}, {"y", 0.5}};
    QTest::newRow("not captured") << quint64(5) << quint64(5) << false << 2 << true << centre;
    QTest::newRow("another device observed") << quint64(5) << quint64(6) << true << 2 << true << centre;
    QTest::newRow("a gamepad selected") << quint64(6) << quint64(6) << true << 2 << false << centre;
}

void tst_ModelPositions::windowPointer()
{
    QFETCH(quint64, selected);
    QFETCH(quint64, observed);
    QFETCH(bool, captured);
    QFETCH(int, axes);
    QFETCH(bool, pointerSelected);
    QFETCH(QVariantMap, position);
    PositionModel fixture({}, {device(5, "window", "Window", 1), device(6, "pad-1", "Pad")});
    LiveInputProbe live{fixture.model.inputSession().live()};
    live.selectedDevice() = selected;
    protocol::InputMonitor &monitor = live.currentObservation();
    monitor.set_device_id(observed);
    monitor.set_connected(true);
    monitor.set_captured(captured);
    *monitor.add_values() = absolute(0, 0.25f);
    if (axes > 1)
        *monitor.add_values() = absolute(1, 0.75f);
    // pointerSelected depends only on the selection: device 5, with pointer domain 1, yields true,
    // and pad 6 yields false.
    QCOMPARE(fixture.model.windowPointerSelected(), pointerSelected);
    QCOMPARE(fixture.model.windowPointerPosition(), position);
}

QTEST_MAIN(tst_ModelPositions)
#include "tst_modelpositions.moc"
