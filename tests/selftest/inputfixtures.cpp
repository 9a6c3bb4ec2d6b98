/*
 * Builds JSON input fixtures for test packages and device inventories, and writes each through
 * `write`. For a game, an `actions.json` catalogue of actions (with an optional presentation, aim
 * or position block) and a `defaults.json` profile of roles and bindings go under `input/<game>`
 * in the package folder. Small builders make the action, binding, role, profile and device
 * objects. The per-game writers collect actions and bindings in step, then store them with
 * `writeCabinetGame` or two direct `write` calls. Every public function returns false as soon as a
 * directory, open or commit fails, and the chains of `&&` stop at that first failure.
 */
#include "inputfixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>

namespace inputfixtures {
namespace {

// Names for the integers stored in the `kind` and `mode` fields; only these listed values are
// written by the builders below.
enum ActionKind { Button = 0, Steering = 1, Axis = 3, Pedal = 4 };
enum BindingMode { Digital = 0, ContinuousButton = 5 };
enum ElementKind { Key = 0, ElementButton = 1, ElementAxis = 2, Relative = 3, PointerAxis = 4 };
enum DeviceKind { Mouse = 1, Joystick = 3, Other = 4 };
// Passed as `pointerDomain` to the devices whose pointer axes report positions; other devices keep
// the builder's default of 0.
constexpr int kGunDomain = 1; // positions on the desktop, like the system pointer

bool write(const QString &path, const QJsonObject &object)
{
    // `QSaveFile` writes to a temporary file and only replaces `path` on `commit`, so a failed
    // write leaves no half-written JSON behind.
    QSaveFile file(path);
    // The parent folder is created first because `input/<game>` does not exist in a fresh package;
    // the short-circuit skips `open` when `mkpath` fails.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // The result is `commit`'s, so a failure to flush or rename is reported as false, just like a
    // failed open.
    return file.commit();
}

QJsonObject action(const QString &id, int kind, const QString &group, const QString &label)
{
    // The `kind` is one of the `ActionKind` values; `group` places the action under a player
    // (`p1`, `p2`) or the `cabinet`.
    return QJsonObject{{"id", id}, {"kind", kind}, {"group", group}, {"label", label}};
}

// Every binding shares these neutral settings: scale 1, no deadzone, press at 0.5 and release at
// 0.25, no pulse, calibration off over -1..1, and output 1. Only `action`, `role`, element
// `kind`/`index` and `mode` vary, and the element channel is always 0.
QJsonObject binding(const QString &action, const QString &role, int kind, int index, int mode = 0)
{
    return QJsonObject{{"action", action},
                       {"role", role},
                       {"element", QJsonObject{{"kind", kind}, {"index", index}, {"channel", 0}}},
                       {"mode", mode},
                       {"scale", 1.0},
                       {"deadzone", 0.0},
                       {"press", 0.5},
                       {"release", 0.25},
                       {"pulse_us", 0},
                       {"calibration", QJsonObject{{"enabled", false}, {"unipolar", false}, {"minimum", -1},
                                                   {"center", 0}, {"maximum", 1}}},
                       {"output", 1.0}};
}

// A key of the keyboard role; a continuous one moves its action towards the given output.
QJsonObject keyBinding(const QString &action, int usage, int mode = Digital, double output = 1.0)
{
    // The `index` of a `Key` element is the HID keyboard usage, for example 34 for "5".
    QJsonObject entry = binding(action, QStringLiteral("keyboard"), Key, usage, mode);
    // The default output of 1.0 overwrites the same value; `-1.0` is how steering keys push
    // towards the left.
    entry.insert("output", output);
    return entry;
}

QJsonObject role(const QString &id, const QString &backend, const QString &key, int kind, bool aggregate)
{
    // `manual` is always false here. `aggregate` is true only for the keyboard roles the writers
    // create.
    return QJsonObject{{"id", id}, {"backend", backend}, {"key", key}, {"kind", kind}, {"aggregate", aggregate},
                       {"manual", false}};
}

QJsonObject profile(const QString &game, const QJsonArray &roles, const QJsonArray &bindings)
{
    // The displays, aims and positions lists of every defaults profile start empty; only roles and
    // bindings are filled.
    return QJsonObject{{"version", 7},        {"game", game},          {"roles", roles},
                       {"bindings", bindings}, {"displays", QJsonArray{}}, {"aims", QJsonArray{}},
                       {"positions", QJsonArray{}}};
}

QJsonObject device(int id, const QString &key, const QString &name, int kind, const QList<QPair<int, int>> &elements,
                   int pointerDomain = 0)
{
    // Each `(kind, index)` pair becomes one element, all on channel 0, in the order given.
    QJsonArray list;
    for (const auto &[elementKind, index] : elements)
        list.append(QJsonObject{{"kind", elementKind}, {"index", index}, {"channel", 0}});
    // `productId` repeats the device `id` while `vendorId` is always 1. The backend starts as
    // `raw` and the device is connected but not captured; callers overwrite `backend`, `captured`
    // and add `control` where a fixture needs it.
    return QJsonObject{{"id", id},           {"backend", "raw"},   {"key", key},          {"name", name},
                       {"kind", kind},       {"reportedType", ""}, {"vendorId", 1},       {"productId", id},
                       {"pointerDomain", pointerDomain}, {"elements", list},   {"connected", true},   {"captured", false},
                       {"mode", 0}};
}

// The one display of the fixture inventories; with a size, it names the screen at the origin.
QJsonObject fixtureDisplay(const QSize &screen)
{
    // The display id `display-1` is the same for every inventory that calls this.
    QJsonObject display{{"id", "display-1"}, {"name", "Fixture screen"}, {"available", true}};
    // An invalid size, such as a default-constructed `QSize` with negative sides, leaves the
    // display without geometry. A 0 x 0 size is valid and still adds it.
    if (screen.isValid()) {
        display.insert("x", 0);
        display.insert("y", 0);
        display.insert("width", screen.width());
        display.insert("height", screen.height());
    }
    return display;
}

QString folder(const QString &package, const QString &game)
{
    // For example, package `/p` and game `wcombat` give `/p/input/wcombat`; both files of a game
    // are written there.
    return QDir(package).filePath(QStringLiteral("input/") + game);
}

// One game of the keypad cabinets: its catalogue with the presentation (layout, zones per group,
// keypads per group) and its defaults on the keyboard alone.
bool writeCabinetGame(const QString &package, const QString &game, const QJsonArray &actions,
                      const QJsonObject &presentation, const QJsonArray &bindings)
{
    // The catalogue is written before the defaults; if it fails, the `&&` skips the defaults file.
    const QJsonObject catalogue{{"version", 1}, {"actions", actions}, {"presentation", presentation}};
    // Cabinet games have a single aggregate keyboard role, so every binding passed in must use
    // role `keyboard`, as `keyBinding` does.
    const QJsonArray roles{role("keyboard", "keyboard", "", 0, true)};
    return write(folder(package, game) + QStringLiteral("/actions.json"), catalogue)
           && write(folder(package, game) + QStringLiteral("/defaults.json"), profile(game, roles, bindings));
}

// The cabinet keys every game has: coin, service and test on 5, 6 and 7.
void addCabinetKeys(QJsonArray &actions, QJsonArray &bindings)
{
    // Usages 34, 35 and 36 are the keys "5", "6" and "7"; the labels are the ids in upper case,
    // such as "COIN".
    int usage = 34;
    for (const char *id : {"coin", "service", "test"}) {
        // The actions go in the `cabinet` group, which is separate from the player groups.
        actions.append(action(QLatin1String(id), Button, "cabinet", QString::fromLatin1(id).toUpper()));
        bindings.append(keyBinding(QLatin1String(id), usage++));
    }
}

// Both arrays are indexed by the same key position 0 to 11, in the order of a phone-style keypad.
// One gives the id suffix, the other the printed name.
const char *const kKeypadKeys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "star", "0", "hash"};
const char *const kKeypadNames[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};

QString keypadLabel(int key)
{
    // For example, key 9 gives "Keypad · *" and key 11 gives "Keypad · #".
    return QStringLiteral("Keypad \u00B7 ") + QLatin1String(kKeypadNames[key]);
}

// PM3: six drum zones and a numeric keypad for each player; player 1 plays on letters and the
// number pad, player 2's keypad is unbound.
bool writePercussionMaster3(const QString &package)
{
    // Drum order is the zone order stored for each player in `zones`.
    static const char *const drums[] = {"red1", "red2", "blue1", "blue2", "rim1", "rim2"};
    QJsonArray actions;
    QJsonArray bindings;
    addCabinetKeys(actions, bindings);
    QJsonObject zones;
    QJsonObject keypads;
    // One counter runs across both players: player 1's drums take A to F (4 to 9) and player 2's
    // take G to L (10 to 15).
    int usage = 4; // A
    for (const QString &player : {QStringLiteral("p1"), QStringLiteral("p2")}) {
        // Player 1's ids have no prefix; player 2's start with `p2-`, for example `p2-red1`.
        const QString prefix = player == u"p1" ? QString() : QStringLiteral("p2-");
        QJsonArray drumIds;
        for (const char *drum : drums) {
            const QString id = prefix + QLatin1String(drum);
            actions.append(action(id, Button, player, QString::fromLatin1(drum).toUpper()));
            bindings.append(keyBinding(id, usage++));
            drumIds.append(id);
        }
        QJsonArray keyIds;
        // The keypad actions of both players are declared here but left unbound. Only the
        // unprefixed ones get bindings after the loop.
        for (int key = 0; key < 12; ++key) {
            const QString id = prefix + QStringLiteral("keypad-") + QLatin1String(kKeypadKeys[key]);
            actions.append(action(id, Button, player, keypadLabel(key)));
            keyIds.append(id);
        }
        // The `zones` and `keypads` presentation maps are keyed by player group, each listing that
        // player's action ids in order.
        zones.insert(player, drumIds);
        keypads.insert(player, keyIds);
    }
    // The number pad's 1 to 9 and 0 for player 1's keypad.
    for (int key = 0; key < 9; ++key)
        bindings.append(keyBinding(QStringLiteral("keypad-%1").arg(key + 1), 89 + key));
    // Keypad 1 to 9 take usages 89 to 97 and keypad 0 takes 98. `keypad-star` and `keypad-hash`
    // stay unbound.
    bindings.append(keyBinding(QStringLiteral("keypad-0"), 98));
    // With layout `pm3`, the presentation carries both drum zones and keypads per player.
    const QJsonObject presentation{{"version", 1}, {"layout", "pm3"}, {"zones", zones}, {"keypads", keypads}};
    return writeCabinetGame(package, QStringLiteral("pm3_m100cn"), actions, presentation, bindings);
}

// WEDO2: one player group for the whole cabinet, whose keypad keys are the cabinet's own buttons
// (named by the key they sit on); nothing for player 2.
bool writeWedo2(const QString &package)
{
    // Position n is keypad key n. For example, position 0 is `start1`, labelled "Keypad · 1", and
    // position 9 is `keypad-star`. The ids with a `p2-` prefix are still actions of group `p1`.
    static const char *const keypadIds[] = {"start1",  "p2-blue3", "blue4",       "start2", "p2-red2", "p2-blue1",
                                            "p2-pedal", "p2-blue4", "p2-red1", "keypad-star", "pedal",   "p2-blue2"};
    static const char *const panel[] = {"blue1", "blue2", "blue3", "red1", "red2"};
    QJsonArray actions;
    QJsonArray bindings;
    addCabinetKeys(actions, bindings);
    QJsonArray keyIds;
    // Keypad keys take A to L (4 to 15), and the five panel zones continue with M to Q (16 to 20).
    int usage = 4; // A
    for (int key = 0; key < 12; ++key) {
        const QString id = QLatin1String(keypadIds[key]);
        actions.append(action(id, Button, "p1", keypadLabel(key)));
        bindings.append(keyBinding(id, usage++));
        keyIds.append(id);
    }
    QJsonArray zoneIds;
    for (const char *zone : panel) {
        const QString id = QLatin1String(zone);
        actions.append(action(id, Button, "p1", id.toUpper()));
        bindings.append(keyBinding(id, usage++));
        zoneIds.append(id);
    }
    // Only a `p1` entry exists in the zones and keypads; the keypad list holds the cabinet button
    // ids in keypad order.
    const QJsonObject presentation{{"version", 1}, {"layout", "wedo2"}, {"zones", QJsonObject{{"p1", zoneIds}}},
                                   {"keypads", QJsonObject{{"p1", keyIds}}}};
    return writeCabinetGame(package, QStringLiteral("wedo2_m208tw"), actions, presentation, bindings);
}

// A driving cabinet: steering (one continuous action, steered by keys towards -1 and 1), gas and
// brake pedals and the wheel's buttons; zone n of the "sd3" artwork is entry n - 1 of the zones.
// HID usages: the arrows (79 to 82), A and D for a second pair of steering keys, Space and Q to T.
bool writeDrivingGame(const QString &package, const QString &game, const QString &layout, bool menuButtons)
{
    // Each action gets at least one keyboard binding: steering from two or four keys, the pedals
    // from the up and down arrows, and every button from one key.
    QJsonArray actions;
    QJsonArray bindings;
    addCabinetKeys(actions, bindings);
    actions.append(action("steering", Steering, "p1", "Steering"));
    actions.append(action("gas", Pedal, "p1", "Gas"));
    actions.append(action("brake", Pedal, "p1", "Brake"));
    // Left arrow (80) steers towards -1 and right arrow (79) towards 1. Continuous mode moves the
    // action towards that output while the key is held.
    bindings.append(keyBinding("steering", 80, ContinuousButton, -1.0));
    // Without menu buttons, A and D give a second pair of steering keys. With them, only the
    // arrows steer.
    if (!menuButtons)
        bindings.append(keyBinding("steering", 4, ContinuousButton, -1.0));
    bindings.append(keyBinding("steering", 79, ContinuousButton, 1.0));
    if (!menuButtons)
        bindings.append(keyBinding("steering", 7, ContinuousButton, 1.0));
    bindings.append(keyBinding("gas", 82, ContinuousButton));
    bindings.append(keyBinding("brake", 81, ContinuousButton));
    // The order of this list decides which usage each button after `boost` receives.
    QStringList buttons{QStringLiteral("boost"), QStringLiteral("gear-up"), QStringLiteral("gear-down")};
    if (menuButtons)
        buttons << QStringLiteral("menu-up") << QStringLiteral("menu-down") << QStringLiteral("menu-left")
                << QStringLiteral("menu-right");
    buttons << QStringLiteral("start") << QStringLiteral("view");
    // `boost` always takes Space (44) and does not advance the counter. Without menu buttons,
    // gear-up, gear-down, start and view take Q to T (20 to 23). With them, the menu buttons come
    // between the gears and start, and the usages run from Q to X (20 to 27).
    int usage = 20; // Q
    for (const QString &id : std::as_const(buttons)) {
        actions.append(action(id, Button, "p1", id.toUpper()));
        bindings.append(keyBinding(id, id == u"boost" ? 44 : usage++));
    }
    // When a game has no menu buttons, their zone entries become empty strings, so later zones
    // keep their positions in the list.
    const auto menu = [menuButtons](const char *id) { return menuButtons ? QString::fromLatin1(id) : QString(); };
    // There are fifteen zone positions in the order of the artwork: three for steering, two for
    // boost, the gears, four menu places, start, view, brake and gas.
    const QJsonArray zones{"steering",       "steering",        "steering",         "boost", "boost", "gear-up",
                           "gear-down",      menu("menu-up"),   menu("menu-down"),  menu("menu-left"),
                           menu("menu-right"), "start",         "view",             "brake", "gas"};
    // `driving` marks the presentation as a wheel cabinet; the keypads map is empty.
    const QJsonObject presentation{{"version", 1}, {"layout", layout}, {"driving", true},
                                   {"zones", QJsonObject{{"p1", zones}}}, {"keypads", QJsonObject{}}};
    return writeCabinetGame(package, game, actions, presentation, bindings);
}

// The aim of a two-gun cabinet on one game screen: each player's gun (X, Y and trigger) on a
// station of its own, tested on the whole 640 x 480 screen.
QJsonObject twoGunAim(const QString &screen)
{
    // The test target covers the whole surface: region 0, 0, 1, 1 on a 640 x 480 screen.
    const QJsonObject test{{"version", 1}, {"width", 640}, {"height", 480}, {"region", QJsonArray{0, 0, 1, 1}}};
    // Player index 0 or 1 becomes id `p1` or `p2` and serves as station, endpoint and slot alike.
    // The axis ids `p1-x`/`p1-y` must match the action ids of the gun games.
    const auto player = [&screen](int index, const char *trigger) {
        const QString id = QStringLiteral("p%1").arg(index + 1);
        return QJsonObject{{"id", id},         {"surface", screen}, {"station", index},
                           {"endpoint", index}, {"slot", index},     {"x", id + QStringLiteral("-x")},
                           {"y", id + QStringLiteral("-y")},        {"trigger", trigger}};
    };
    // The single surface takes its id from the argument, which both players name as theirs.
    return QJsonObject{{"version", 1},
                       {"surfaces", QJsonArray{QJsonObject{{"id", screen}, {"name", "Main screen"}, {"test", test}}}},
                       {"players", QJsonArray{player(0, "trigger"), player(1, "p2-trigger")}}};
}

// The gun cabinet's diagram: each player's trigger, the coin on the cabinet's keypad.
QJsonObject gunCabinetPresentation()
{
    // The trigger ids `trigger` and `p2-trigger` must exist as actions in every game that uses
    // this presentation.
    return QJsonObject{{"version", 1},
                       {"layout", "gun-cabinet"},
                       {"zones", QJsonObject{{"p1", QJsonArray{"trigger"}}, {"p2", QJsonArray{"p2-trigger"}}}},
                       {"keypads", QJsonObject{{"cabinet", QJsonArray{"coin"}}}}};
}

} // namespace

bool writePercussionMaster2008(const QString &package)
{
    // The zone order differs from PM3's: rims sit third and sixth.
    static const char *const drums[] = {"red1", "red2", "rim-left", "blue1", "blue2", "rim-right"};
    // HID usages of player 1's drums: Z, X, C, F (for "blue1"), V and B; player 2 starts unbound.
    static const int keys[] = {29, 27, 6, 9, 25, 5};
    QJsonArray actions;
    QJsonArray bindings;
    addCabinetKeys(actions, bindings);
    QJsonObject zones;
    for (const QString &player : {QStringLiteral("p1"), QStringLiteral("p2")}) {
        // As in PM3, only player 2's ids carry the `p2-` prefix.
        const QString prefix = player == u"p1" ? QString() : QStringLiteral("p2-");
        QJsonArray ids;
        for (int zone = 0; zone < 6; ++zone) {
            const QString id = prefix + QLatin1String(drums[zone]);
            actions.append(action(id, Button, player, QString::fromLatin1(drums[zone]).toUpper()));
            if (prefix.isEmpty())
                bindings.append(keyBinding(id, keys[zone]));
            ids.append(id);
        }
        zones.insert(player, ids);
    }
    // PM2008 draws no keypads, so that map is empty.
    const QJsonObject presentation{{"version", 1}, {"layout", "pm2008"}, {"zones", zones}, {"keypads", QJsonObject{}}};
    return writeCabinetGame(package, QStringLiteral("pm2008_m203cn"), actions, presentation, bindings);
}

bool writePercussionMaster2(const QString &package)
{
    // The same six drums as PM2008 but in a different order, which is also the order of the zones.
    static const char *const drums[] = {"blue1", "blue2", "red1", "red2", "rim-left", "rim-right"};
    QJsonArray actions;
    QJsonArray bindings;
    addCabinetKeys(actions, bindings);
    QJsonObject zones;
    // Player 1 takes usages 4 to 9 (A to F) and player 2 takes 10 to 15 (G to L).
    int usage = 4; // A, B, C, ... in zone order, player 1 first
    for (const QString &player : {QStringLiteral("p1"), QStringLiteral("p2")}) {
        QJsonArray ids;
        for (const char *drum : drums) {
            // Unlike the other drum games, both players' ids carry their group, for example
            // `p1-blue1`, and the label is the id in upper case, `P1-BLUE1`.
            const QString id = player + QLatin1Char('-') + QLatin1String(drum);
            actions.append(action(id, Button, player, id.toUpper()));
            bindings.append(keyBinding(id, usage++));
            ids.append(id);
        }
        zones.insert(player, ids);
    }
    // This game reuses the `pm2008` layout with its own zone order.
    const QJsonObject presentation{{"version", 1}, {"layout", "pm2008"}, {"zones", zones}, {"keypads", QJsonObject{}}};
    return writeCabinetGame(package, QStringLiteral("pm2_m103cn"), actions, presentation, bindings);
}

// SD1: two players, each at a wheel of their own (steering towards -1 and 1 on two keys, gas and
// brake pedals, two gears, the two buttons beside the wheel and a start button), and a coin slot
// each on the cabinet. The zones are given where the "sd3" artwork has them: the buttons beside
// the wheel on its menu-left and menu-right places, which the "sd1" drawing moves onto the boost
// and view buttons.
bool writeSpeedDriver1(const QString &package)
{
    // There are two coins, one per player, instead of the single coin `addCabinetKeys` gives.
    QJsonArray actions{action("coin", Button, "cabinet", "P1 Coin"), action("p2-coin", Button, "cabinet", "P2 Coin"),
                       action("service", Button, "cabinet", "SERVICE"), action("test", Button, "cabinet", "TEST")};
    QJsonArray bindings;
    // The four cabinet actions are bound in list order to usages 34 to 37: coin on "5", p2-coin on
    // "6", service on "7" and test on "8".
    int cabinetKey = 34; // 5 to 8
    for (const QJsonValue &entry : std::as_const(actions))
        bindings.append(keyBinding(entry.toObject().value("id").toString(), cabinetKey++));
    // HID usages: the arrows and Q, W, E, R, 1 for player 1; A and D, J to O and 2 for player 2.
    struct Player {
        const char *group;
        QString prefix;
        QString start;
        int left, right, gas, brake, buttons[4], startKey;
    };
    // Player 1 steers on the arrows, with gas on up and brake on down, gears and menu buttons on
    // Q, W, E and R, and start on "1" (30). Player 2 steers on A (4) and D (7), with gas on J,
    // brake on K, buttons on L to O and start on "2" (31).
    const Player players[] = {{"p1", QString(), QStringLiteral("start1"), 80, 79, 82, 81, {20, 26, 8, 21}, 30},
                              {"p2", QStringLiteral("p2-"), QStringLiteral("start2"), 4, 7, 13, 14, {15, 16, 17, 18}, 31}};
    static const char *const buttons[] = {"gear-up", "gear-down", "menu-left", "menu-right"};
    static const char *const buttonLabels[] = {"Gear up", "Gear down", "Menu left", "Menu right"};
    QJsonObject zones;
    for (const Player &player : players) {
        const QString group = QLatin1String(player.group);
        // Player 2's ids get the `p2-` prefix, except the start ids, which are named
        // `start1`/`start2` in full.
        const auto id = [&player](const char *name) { return player.prefix + QLatin1String(name); };
        actions.append(action(id("steering"), Steering, group, "Steering"));
        actions.append(action(id("gas"), Pedal, group, "Gas"));
        actions.append(action(id("brake"), Pedal, group, "Brake"));
        bindings.append(keyBinding(id("steering"), player.left, ContinuousButton, -1.0));
        bindings.append(keyBinding(id("steering"), player.right, ContinuousButton, 1.0));
        bindings.append(keyBinding(id("gas"), player.gas, ContinuousButton));
        bindings.append(keyBinding(id("brake"), player.brake, ContinuousButton));
        // `buttons[i]`, `buttonLabels[i]` and `player.buttons[i]` are read together, so all three
        // lists must keep the same order.
        for (int i = 0; i < 4; ++i) {
            actions.append(action(id(buttons[i]), Button, group, QLatin1String(buttonLabels[i])));
            bindings.append(keyBinding(id(buttons[i]), player.buttons[i]));
        }
        actions.append(action(player.start, Button, group, "Start"));
        bindings.append(keyBinding(player.start, player.startKey));
        // These are the same fifteen positions as the `sd3` zones. The boost, menu-up, menu-down
        // and view places are empty, and the wheel-side buttons stand on the menu-left and
        // menu-right places, positions 9 and 10.
        zones.insert(group, QJsonArray{id("steering"), id("steering"), id("steering"), "", "", id("gear-up"),
                                       id("gear-down"), "", "", id("menu-left"), id("menu-right"), player.start, "",
                                       id("brake"), id("gas")});
    }
    // Layout `sd1` with a zones entry for each of `p1` and `p2`.
    const QJsonObject presentation{{"version", 1}, {"layout", "sd1"}, {"driving", true}, {"zones", zones},
                                   {"keypads", QJsonObject{}}};
    return writeCabinetGame(package, QStringLiteral("sd1_m112cn"), actions, presentation, bindings);
}

bool writeKeypadCabinets(const QString &package)
{
    // The games are written in order and the chain stops at the first failure, leaving the files
    // of the games before it in place. The first driving game has menu buttons (`sd3`), the second
    // does not (`sd2`).
    return writePercussionMaster3(package) && writeWedo2(package)
           && writeDrivingGame(package, QStringLiteral("sd3_m109cn"), QStringLiteral("sd3"), true)
           && writeDrivingGame(package, QStringLiteral("sd2_m207cnc"), QStringLiteral("sd2"), false);
}

bool writeWorldCombat(const QString &package, bool secondMouse)
{
    // The gun actions per player are a trigger button and X and Y axes. Their ids match the ones
    // `twoGunAim` refers to.
    const QJsonArray actions{action("coin", Button, "cabinet", "Coin"),     action("trigger", Button, "p1", "Trigger"),
                             action("p1-x", Axis, "p1", "Gun X"),          action("p1-y", Axis, "p1", "Gun Y"),
                             action("p2-trigger", Button, "p2", "Trigger"), action("p2-x", Axis, "p2", "Gun X"),
                             action("p2-y", Axis, "p2", "Gun Y")};
    // The game screen is "screen-0", the surface the window-mouse aim of the aim input run names.
    const QJsonObject catalogue{{"version", 1},
                                {"actions", actions},
                                {"presentation", gunCabinetPresentation()},
                                {"aim", twoGunAim(QStringLiteral("screen-0"))}};
    // HID usages: "5" for the coin, Z and M for the triggers.
    QJsonArray roles{role("keyboard", "keyboard", "", 0, true), role("window", "viper-window", "main", 1, false)};
    // With a second mouse, player 2's gun axes bind to the raw `mouse-2` role, whose key matches
    // the second device of `writeMiceInventory`. Otherwise both guns follow the game window.
    const QString secondAim = secondMouse ? QStringLiteral("mouse-2") : QStringLiteral("window");
    if (secondMouse)
        roles.append(role("mouse-2", "raw", "mouse-2", 1, false));
    // Key bindings use mode 0. The pointer-axis bindings take element index 0 for X and 1 for Y,
    // with mode 3.
    const QJsonArray bindings{binding("coin", "keyboard", Key, 34),
                              binding("trigger", "keyboard", Key, 29),
                              binding("p1-x", "window", PointerAxis, 0, 3),
                              binding("p1-y", "window", PointerAxis, 1, 3),
                              binding("p2-trigger", "keyboard", Key, 16),
                              binding("p2-x", secondAim, PointerAxis, 0, 3),
                              binding("p2-y", secondAim, PointerAxis, 1, 3)};
    const QString game = QStringLiteral("wcombat");
    return write(folder(package, game) + QStringLiteral("/actions.json"), catalogue)
           && write(folder(package, game) + QStringLiteral("/defaults.json"), profile(game, roles, bindings));
}

// Writes a racing catalogue with no presentation for `players` players; a count of 0 or less
// leaves only the coin.
bool writeLinkedRacing(const QString &package, const QString &game, int players)
{
    QJsonArray actions{action("coin", Button, "cabinet", "Coin")};
    // HID usages: "5" for the coin, "1" to "4" for the starts.
    QJsonArray bindings{keyBinding("coin", 34)};
    for (int player = 1; player <= players; ++player) {
        const QString group = QStringLiteral("p%1").arg(player);
        // Player 1's ids have no prefix, player 2's start with `p2-`, and so on, while each group
        // is `p1`, `p2`, and so on.
        const QString prefix = player == 1 ? QString() : group + QLatin1Char('-');
        actions.append(action(prefix + QStringLiteral("start"), Button, group, QStringLiteral("Start")));
        actions.append(action(prefix + QStringLiteral("gas"), Pedal, group, QStringLiteral("Gas")));
        // Player n's start takes usage 29 + n, so player 1 gets "1" (30) and player 4 gets "4"
        // (33). The gas pedals stay unbound.
        bindings.append(keyBinding(prefix + QStringLiteral("start"), 29 + player));
    }
    const QJsonObject catalogue{{"version", 1}, {"actions", actions}};
    const QJsonArray roles{role("keyboard", "keyboard", "", 0, true)};
    return write(folder(package, game) + QStringLiteral("/actions.json"), catalogue)
           && write(folder(package, game) + QStringLiteral("/defaults.json"), profile(game, roles, bindings));
}

bool writePolice911(const QString &package)
{
    // The literal kinds 1 and 4 of the body actions equal `Steering` and `Pedal` in the enum
    // above.
    const QJsonArray actions{action("coin", Button, "cabinet", "Coin"),       action("trigger", Button, "p1", "Trigger"),
                             action("p1-x", Axis, "p1", "Gun X"),            action("p1-y", Axis, "p1", "Gun Y"),
                             action("body-lean", 1, "p1", "Lean"),           action("body-crouch", 4, "p1", "Crouch"),
                             action("body-recenter", Button, "p1", "Recenter"), action("p2-trigger", Button, "p2", "Trigger"),
                             action("p2-x", Axis, "p2", "Gun X"),            action("p2-y", Axis, "p2", "Gun Y")};
    // One position group for player 1 maps its X and Y onto the lean and crouch actions, with a
    // recenter button.
    const QJsonObject body{{"id", "body-p1"},    {"label", "Body"},         {"group", "p1"},
                           {"x", "body-lean"},   {"y", "body-crouch"},      {"recenter", "body-recenter"}};
    const QJsonObject catalogue{{"version", 1},
                                {"actions", actions},
                                {"presentation", gunCabinetPresentation()},
                                {"aim", twoGunAim(QStringLiteral("main"))},
                                {"position", QJsonObject{{"version", 1}, {"groups", QJsonArray{body}}}}};
    // HID usages: "5" for the coin, Z and M for the triggers; the body sensor starts unbound.
    const QJsonArray roles{role("keyboard", "keyboard", "", 0, true), role("window", "viper-window", "main", 1, false)};
    // Player 2's trigger is bound but its gun axes are not; the body actions start unbound too.
    const QJsonArray bindings{binding("coin", "keyboard", Key, 34),
                              binding("trigger", "keyboard", Key, 29),
                              binding("p1-x", "window", PointerAxis, 0, 3),
                              binding("p1-y", "window", PointerAxis, 1, 3),
                              binding("p2-trigger", "keyboard", Key, 16)};
    // `writeSoloPolice911` writes to the same game folder, so on one package the later of the two
    // calls leaves its files.
    const QString game = QStringLiteral("p9112-japan");
    return write(folder(package, game) + QStringLiteral("/actions.json"), catalogue)
           && write(folder(package, game) + QStringLiteral("/defaults.json"), profile(game, roles, bindings));
}

bool writeSoloPolice911(const QString &package)
{
    QJsonArray actions;
    QJsonArray bindings;
    // Unlike `writePolice911`, this writer adds service and test through the shared cabinet keys,
    // and declares no axes, aim or position.
    addCabinetKeys(actions, bindings);
    actions.append(action(QStringLiteral("trigger"), Button, QStringLiteral("p1"), QStringLiteral("Trigger")));
    actions.append(action(QStringLiteral("start"), Button, QStringLiteral("p1"), QStringLiteral("Start")));
    // HID usages: Z for the trigger, 1 for start.
    bindings.append(keyBinding(QStringLiteral("trigger"), 29));
    bindings.append(keyBinding(QStringLiteral("start"), 30));
    const QJsonObject presentation{{"version", 1},
                                   {"layout", "gun-cabinet"},
                                   {"zones", QJsonObject{{"p1", QJsonArray{"trigger"}}}},
                                   {"keypads", QJsonObject{{"cabinet", QJsonArray{"coin"}}}}};
    // The presentation lists only player 1's trigger, on the gun-cabinet layout.
    return writeCabinetGame(package, QStringLiteral("p9112-japan"), actions, presentation, bindings);
}

bool writeMiceInventory(const QString &path)
{
    // Each mouse has two relative axes and three buttons, listed in that element order.
    const QList<QPair<int, int>> mouse{{Relative, 0}, {Relative, 1}, {ElementButton, 0}, {ElementButton, 1}, {ElementButton, 2}};
    // The device keys `mouse-1` and `mouse-2` are what raw roles refer to, as the second-mouse
    // role of `writeWorldCombat` does.
    return write(path, QJsonObject{{"devices", QJsonArray{device(21, "mouse-1", "Desk mouse", Mouse, mouse),
                                                           device(22, "mouse-2", "Second mouse", Mouse, mouse)}}});
}

bool writePrivateInventory(const QString &path)
{
    // The gun reports pointer axes in the gun domain. The position device is a joystick with two
    // absolute axes, two relative axes and a button.
    const QJsonArray devices{
        device(31, "private-gun", "Orvanel private gun", Other,
               {{PointerAxis, 0}, {PointerAxis, 1}, {ElementButton, 0}, {ElementButton, 1}}, kGunDomain),
        device(32, "private-position", "Orvanel private position", Joystick,
               {{ElementAxis, 0}, {ElementAxis, 1}, {Relative, 0}, {Relative, 1}, {ElementButton, 0}})};
    return write(path, QJsonObject{{"devices", devices}});
}

bool writeTuningInventory(const QString &path, const QSize &screen)
{
    const QList<QPair<int, int>> buttons{{ElementButton, 0}, {ElementButton, 1}, {ElementButton, 2}};
    // The cursor's pointer axes report desktop positions, while the second pointer moves by
    // relative steps; both have the same three buttons.
    QJsonObject cursor = device(1, "system-cursor", "System cursor", Mouse,
                                QList<QPair<int, int>>{{PointerAxis, 0}, {PointerAxis, 1}} + buttons, kGunDomain);
    QJsonObject pointer = device(2, "pointer-2", "Fixture pointer", Mouse,
                                 QList<QPair<int, int>>{{Relative, 0}, {Relative, 1}} + buttons);
    // Both pointing devices move from the builder's `raw` backend to `pointer`; the button box
    // stays `raw`.
    cursor.insert("backend", "pointer");
    pointer.insert("backend", "pointer");
    // Only the second pointer is marked captured and given the `control` flag.
    pointer.insert("captured", true);
    pointer.insert("control", true);
    const QJsonArray devices{cursor, pointer, device(3, "buttons-3", "Button box", Joystick, buttons)};
    // Unlike the other inventories, this one also lists the fixture display, with geometry only
    // when `screen` is valid.
    return write(path, QJsonObject{{"devices", devices}, {"displays", QJsonArray{fixtureDisplay(screen)}}});
}

bool writeWindowInventory(const QString &path, const QSize &screen)
{
    // The key `main` and the backend `viper-window` set below match the `window` role of the gun
    // games.
    QJsonObject window = device(41, "main", "Game window", Mouse,
                                {{PointerAxis, 0}, {PointerAxis, 1}, {ElementButton, 0}, {ElementButton, 1}, {ElementButton, 2}},
                                kGunDomain);
    window.insert("backend", "viper-window");
    // The core follows the window's pointer while the game window has it: its readings count.
    window.insert("captured", true);
    // The inventory holds the window device and the fixture display.
    return write(path, QJsonObject{{"devices", QJsonArray{window}}, {"displays", QJsonArray{fixtureDisplay(screen)}}});
}

} // namespace inputfixtures
