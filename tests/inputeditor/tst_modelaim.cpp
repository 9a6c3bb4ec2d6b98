// The aim of the player being edited as the binding model presents it: defaults, mappings,
// profiles that aim through two ordinary bindings, the device and button sources, display
// bindings, and the host's display list with its caps. The draft and the live inventory are set
// directly; no core runs.

#include "inputbindingmodel.h"
#include "inputbindingmodelprobe.h"
#include "inputprobes.h"
#include "windowplacement.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvanel;

namespace {

// A draft binding that ties an action to a role id through one element, always on channel 0.
QJsonObject binding(const char *action, const char *role, int kind, int index)
{
    return QJsonObject{{"action", action},
                       {"role", role},
                       {"element", QJsonObject{{"kind", kind}, {"index", index}, {"channel", 0}}}};
}

// A draft role naming a device by backend and key, with manual always false.
QJsonObject role(const char *id, const char *backend, const char *key, int kind)
{
    return QJsonObject{{"id", id}, {"backend", backend}, {"key", key}, {"kind", kind}, {"manual", false}};
}

// A stored aim for player p1 that reads x and y from elements of kind 2 at the given indexes, with
// mode 3, speedX 2.5 and surface "main". The configuration rows expect these values to come back
// unchanged.
QJsonObject aimMapping(const char *role, int xIndex, int yIndex)
{
    return QJsonObject{{"xAction", "p1-x"},
                       {"yAction", "p1-y"},
                       {"role", role},
                       {"x", QJsonObject{{"kind", 2}, {"index", xIndex}, {"channel", 0}}},
                       {"y", QJsonObject{{"kind", 2}, {"index", yIndex}, {"channel", 0}}},
                       {"mode", 3},
                       {"speedX", 2.5},
                       {"surface", "main"}};
}

// The core's aim section: surface "main", surface "side" tied to window 2, and one player p1 with
// a trigger and a reload but no off-screen action.
const QJsonObject kAimSection{
    {"version", 1},
    {"surfaces", QJsonArray{QJsonObject{{"id", "main"}}, QJsonObject{{"id", "side"}, {"window", 2}}}},
    {"players", QJsonArray{QJsonObject{{"id", "p1"},
                                       {"surface", "main"},
                                       {"x", "p1-x"},
                                       {"y", "p1-y"},
                                       {"trigger", "p1-fire"},
                                       {"reload", "p1-reload"}}}}};

// Only p1-fire has a label. coin belongs to group "cabinet", which has no aim player; the p1
// actions belong to group "p1".
const QJsonArray kActions{QJsonObject{{"id", "coin"}, {"group", "cabinet"}},
                          QJsonObject{{"id", "p1-fire"}, {"label", "Trigger"}, {"group", "p1"}},
                          QJsonObject{{"id", "p1-reload"}, {"group", "p1"}},
                          QJsonObject{{"id", "p1-x"}, {"group", "p1"}}, QJsonObject{{"id", "p1-y"}, {"group", "p1"}}};

// A connected sdl3 device of kind 2. Roles with key "pad-1" find it; roles with keys "pad-9" or
// "pad-2" find nothing.
protocol::InputDevice pad(quint64 id, const char *key, const char *name)
{
    protocol::InputDevice device;
    device.set_id(id);
    device.set_backend("sdl3");
    device.set_key(key);
    device.set_kind(2);
    device.set_name(name);
    return device;
}

// A real-core model with aim support whose draft holds the given roles, bindings and aims.
struct AimModel {
    // Configures a core path that is never started and turns aim support on through the probe. It
    // then writes the draft, saved copy, actions and aim section straight into the document and
    // fills the live inventory. Rows are rebuilt only after all of that is in place. The draft's
    // displays entry binds surface "main" to display "stored".
    AimModel(const QJsonArray &roles, const QJsonArray &bindings, const QJsonArray &aims = {},
             const QList<protocol::InputDevice> &devices = {})
    {
        model.configureCore(QStringLiteral("/nowhere"), QString(), QString(), false, QStringLiteral("igspc"), QString());
        CoreInputClientProbe{model.inputSession().client()}.aimSupported() = true;
        InputBindingDocument &document = CoreInputSessionProbe{model.inputSession()}.document();
        document.draft = QJsonObject{{"version", 7}, {"roles", roles}, {"bindings", bindings}, {"aims", aims},
                                     {"displays", QJsonArray{QJsonObject{{"surface", "main"}, {"display", "stored"}}}}};
        document.saved = document.draft;
        document.actions = kActions;
        document.aim = kAimSection;
        protocol::InputCatalog &inventory = LiveInputProbe{model.inputSession().live()}.inventory();
        for (const protocol::InputDevice &device : devices)
            *inventory.add_devices() = device;
        InputBindingModelProbe{model}.rebuildRows();
    }

    InputBindingModel model;
};

// Builds a compact JSON array of count entries with ids d0, d1 and so on, and names of nameLength
// 'n' characters. Each added name character adds exactly one byte.
QByteArray displayList(int count, int nameLength)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"id", QStringLiteral("d%1").arg(i)}, {"name", QString(nameLength, QLatin1Char('n'))}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_ModelAim : public QObject
{
    Q_OBJECT

private slots:
    void noAimPlayer();
    void configuration_data();
    void configuration();
    void buttonSources();
    void displayBindings();
    void displays_data();
    void displays();
    void displaysTakePlacementLabels();
};

// With an empty draft, the aim section still yields one player and two surfaces. Group "cabinet"
// has no aim player, so the configuration is empty and both setting and resetting it return false.
// Once aim support is off, even group "p1" offers no players.
void tst_ModelAim::noAimPlayer()
{
    AimModel fixture({}, {});
    InputBindingModel &model = fixture.model;
    QCOMPARE(model.aimPlayers().size(), 1);
    QCOMPARE(model.aimSurfaces().size(), 2);
    model.setGroup("cabinet");
    QCOMPARE(model.group(), QStringLiteral("cabinet"));
    QCOMPARE(model.aimConfiguration(), QVariantMap());
    QVERIFY(!model.setAimConfiguration({{"mode", 0}}));
    QVERIFY(!model.resetAimConfiguration());

    // Without aim support the core's aim section is not offered at all.
    CoreInputClientProbe{model.inputSession().client()}.aimSupported() = false;
    model.setGroup("p1");
    QCOMPARE(model.aimPlayers(), QVariantList());
    QCOMPARE(model.aimConfiguration(), QVariantMap());
}

void tst_ModelAim::configuration_data()
{
    QTest::addColumn<QJsonArray>("roles");
    QTest::addColumn<QJsonArray>("bindings");
    QTest::addColumn<QJsonArray>("aims");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<int>("xIndex");
    QTest::addColumn<int>("yIndex");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<bool>("systemCursor");

    const QJsonArray roles{role("pad", "sdl3", "pad-1", 2), role("window", "viper-window", "main", 1),
                           role("other", "sdl3", "pad-9", 2)};
    // With no aim and no bindings, the aim is unconfigured and legacy, and its indexes default to
    // 0 and 1.
    QTest::newRow("nothing bound") << roles << QJsonArray() << QJsonArray() << false << true << 0 << 1 << ""
                                   << "" << false;
    // Role "pad" has key pad-1, which matches the connected device 11. The model therefore reports
    // deviceId "d:11" and the device's name.
    QTest::newRow("mapping, device connected") << roles << QJsonArray() << QJsonArray{aimMapping("pad", 3, 4)} << true
                                               << false << 3 << 4 << "d:11" << "Light gun" << false;
    // Role "other" has key pad-9, which no device in the inventory has, so the source shows as
    // disconnected.
    QTest::newRow("mapping, device gone") << roles << QJsonArray() << QJsonArray{aimMapping("other", 0, 1)} << true
                                          << false << 0 << 1 << "" << "Disconnected" << false;
    // Role "window" on the viper-window backend reads as the system cursor.
    QTest::newRow("mapping on the window pointer") << roles << QJsonArray() << QJsonArray{aimMapping("window", 0, 1)}
                                                   << true << false << 0 << 1 << "" << "System cursor" << true;
    // Bindings of x and y on one role configure the aim the legacy way, taking their element
    // indexes 5 and 6.
    QTest::newRow("two bindings of one role")
        << roles << QJsonArray{binding("p1-x", "window", 4, 5), binding("p1-y", "window", 4, 6)} << QJsonArray()
        << true << true << 5 << 6 << "" << "System cursor" << true;
    // p1-x is bound twice, and the later binding (pad, index 7) decides the role and the x index.
    QTest::newRow("the last binding of an action counts")
        << roles
        << QJsonArray{binding("p1-x", "other", 2, 1), binding("p1-x", "pad", 2, 7), binding("p1-y", "pad", 2, 8)}
        << QJsonArray() << true << true << 7 << 8 << "d:11" << "Light gun" << false;
    // x and y bound on different roles leave the aim unconfigured, with default indexes.
    QTest::newRow("two bindings of two roles")
        << roles << QJsonArray{binding("p1-x", "pad", 2, 0), binding("p1-y", "window", 4, 1)} << QJsonArray() << false
        << true << 0 << 1 << "" << "" << false;
}

void tst_ModelAim::configuration()
{
    QFETCH(QJsonArray, roles);
    QFETCH(QJsonArray, bindings);
    QFETCH(QJsonArray, aims);
    QFETCH(bool, configured);
    QFETCH(bool, legacy);
    QFETCH(int, xIndex);
    QFETCH(int, yIndex);
    QFETCH(QString, deviceId);
    QFETCH(QString, sourceName);
    QFETCH(bool, systemCursor);
    AimModel fixture(roles, bindings, aims, {pad(11, "pad-1", "Light gun")});
    const QVariantMap aim = fixture.model.aimConfiguration();
    QCOMPARE(aim.value("configured").toBool(), configured);
    QCOMPARE(aim.value("legacy").toBool(), legacy);
    QCOMPARE(aim.value("xIndex").toInt(), xIndex);
    QCOMPARE(aim.value("yIndex").toInt(), yIndex);
    QCOMPARE(aim.value("deviceId").toString(), deviceId);
    QCOMPARE(aim.value("sourceName").toString(), sourceName);
    QCOMPARE(aim.value("systemCursor").toBool(), systemCursor);
    QCOMPARE(aim.value("player").toMap().value("id").toString(), QStringLiteral("p1"));
    // With no stored mapping, the model fills in defaults: no display, the player's own surface
    // "main", and no role key.
    if (aims.isEmpty()) {
        // The thirteen defaults, the surface the player aims at by default among them.
        QCOMPARE(aim.value("mode").toInt(), 0);
        QCOMPARE(aim.value("sensitivityX").toDouble(), 0.0025);
        QCOMPARE(aim.value("speedY").toInt(), 1);
        QCOMPARE(aim.value("deadzone").toDouble(), 0.12);
        QCOMPARE(aim.value("exponent").toInt(), 1);
        QCOMPARE(aim.value("reverseY").toBool(), false);
        QCOMPARE(aim.value("display").toString(), QString());
        QCOMPARE(aim.value("surface").toString(), QStringLiteral("main"));
        QVERIFY(!aim.contains("role"));
    } else {
        // The stored mapping passes through as it is.
        QCOMPARE(aim.value("mode").toInt(), 3);
        QCOMPARE(aim.value("speedX").toDouble(), 2.5);
        QCOMPARE(aim.value("x").toMap().value("index").toInt(), xIndex);
        // A stored mapping without a display key has none added.
        QVERIFY(!aim.contains("display"));
    }
}

// The trigger is bound five times over four roles.
void tst_ModelAim::buttonSources()
{
    const QJsonArray roles{role("keyboard", "keyboard", "", 0), role("window", "viper-window", "main", 1),
                           role("pad", "sdl3", "pad-1", 2), role("gone", "sdl3", "pad-2", 2)};
    const QJsonArray bindings{binding("p1-fire", "keyboard", 0, 4), binding("p1-fire", "window", 1, 0),
                              binding("p1-fire", "keyboard", 0, 5), binding("p1-fire", "pad", 1, 3),
                              binding("p1-fire", "gone", 1, 3)};
    AimModel fixture(roles, bindings, {}, {pad(11, "pad-1", "Light gun")});
    const QVariantList buttons = fixture.model.aimConfiguration().value("buttons").toList();
    // The player has no off-screen action: two entries.
    QCOMPARE(buttons.size(), 2);
    const QVariantMap trigger = buttons[0].toMap();
    QCOMPARE(trigger.value("action").toString(), QStringLiteral("p1-fire"));
    QCOMPARE(trigger.value("label").toString(), QStringLiteral("Trigger"));
    // The sources follow binding order with duplicates dropped: keyboard, window, keyboard again
    // (dropped), pad, then the role whose key matches no device.
    QCOMPARE(trigger.value("sources").toString(), QStringLiteral("Keyboard / System cursor / Light gun / Disconnected"));
    const QVariantMap reload = buttons[1].toMap();
    // Reload has no label, so its action id is shown; with no bindings its sources read "Not
    // assigned".
    QCOMPARE(reload.value("label").toString(), QStringLiteral("p1-reload"));
    QCOMPARE(reload.value("sources").toString(), QStringLiteral("Not assigned"));
}

// Without a window placement, the draft's stored display list comes back as it is. With a
// placement, the list holds only surface "side", which is tied to window 2, with the display the
// placement gives this game's window 2.
void tst_ModelAim::displayBindings()
{
    AimModel fixture({}, {});
    InputBindingModel &model = fixture.model;
    const QVariantList stored{QVariantMap{{"surface", "main"}, {"display", "stored"}}};
    QCOMPARE(model.aimConfiguration().value("displays").toList(), stored);

    // With a window placement the screens that are windows take the placement's display.
    QTemporaryDir folder;
    WindowPlacement placement(nullptr, folder.filePath("orvanel.db"));
    model.setWindowPlacement(&placement);
    const QVariantList placed{
        QVariantMap{{"surface", "side"}, {"display", placement.effectiveDisplay(model.gameId(), 2)}}};
    QCOMPARE(model.aimConfiguration().value("displays").toList(), placed);
}

// Up to 32 entries are accepted; 33 yield no displays at all rather than the first 32. The byte
// cap is checked the same way. A top-level object or broken JSON also yields none.
void tst_ModelAim::displays_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("count");
    QTest::newRow("32 entries") << displayList(32, 4) << 32;
    QTest::newRow("33 entries") << displayList(33, 4) << 0;
    // 65,536 bytes exactly, then one more.
    const int base = displayList(1, 0).size();
    QTest::newRow("at the byte cap") << displayList(1, 65536 - base) << 1;
    QTest::newRow("over the byte cap") << displayList(1, 65537 - base) << 0;
    QTest::newRow("an object") << QByteArray(R"({"id":"d0"})") << 0;
    QTest::newRow("not JSON") << QByteArray("[{") << 0;
}

// Puts the raw JSON into the inventory's displays string and counts the entries the model offers.
void tst_ModelAim::displays()
{
    QFETCH(QByteArray, json);
    QFETCH(int, count);
    AimModel fixture({}, {});
    LiveInputProbe{fixture.model.inputSession().live()}.inventory().set_displays(json.toStdString());
    QCOMPARE(fixture.model.aimDisplays().size(), count);
}

// Labels are numbered by position, and a name trimmed of spaces follows a middle dot; a blank name
// leaves just the number. x passes through. Once a placement is set, the entry whose id the
// placement knows takes the placement's number and label, while the blank entry keeps number 2.
void tst_ModelAim::displaysTakePlacementLabels()
{
    AimModel fixture({}, {});
    InputBindingModel &model = fixture.model;
    QTemporaryDir folder;
    WindowPlacement placement(nullptr, folder.filePath("orvanel.db"));
    // At least one display must be known to the placement, so that its id can be put into the
    // list.
    QVERIFY(!placement.displays().isEmpty());
    const QVariantMap known = placement.displays().first().toMap();
    const QJsonArray list{QJsonObject{{"id", "left"}, {"name", "  Studio monitor "}, {"x", -1920}},
                          QJsonObject{{"id", "blank"}, {"name", "   "}},
                          QJsonObject{{"id", known.value("id").toString()}, {"name", "Ignored"}}};
    LiveInputProbe{model.inputSession().live()}.inventory().set_displays(
        QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString());

    QVariantList displays = model.aimDisplays();
    QCOMPARE(displays.size(), 3);
    QCOMPARE(displays[0].toMap().value("label").toString(), QStringLiteral("Display 1 \u00B7 Studio monitor"));
    QCOMPARE(displays[0].toMap().value("x").toInt(), -1920);
    QCOMPARE(displays[1].toMap().value("label").toString(), QStringLiteral("Display 2"));
    QCOMPARE(displays[2].toMap().value("label").toString(), QStringLiteral("Display 3 \u00B7 Ignored"));

    model.setWindowPlacement(&placement);
    displays = model.aimDisplays();
    QCOMPARE(displays[2].toMap().value("number"), known.value("number"));
    QCOMPARE(displays[2].toMap().value("label"), known.value("label"));
    QCOMPARE(displays[1].toMap().value("number").toInt(), 2);
}

QTEST_MAIN(tst_ModelAim)
#include "tst_modelaim.moc"
