#include "inputfixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace inputfixtures {
namespace {

enum ActionKind { Button = 0, Axis = 3 };
enum ElementKind { Key = 0, ElementButton = 1, ElementAxis = 2, Relative = 3, PointerAxis = 4 };
enum DeviceKind { Mouse = 1, Joystick = 3, Other = 4 };
constexpr int kGunDomain = 1; // positions on the desktop, like the system pointer

bool write(const QString &path, const QJsonObject &object)
{
    QSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

QJsonObject action(const QString &id, int kind, const QString &group, const QString &label)
{
    return QJsonObject{{"id", id}, {"kind", kind}, {"group", group}, {"label", label}};
}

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

QJsonObject role(const QString &id, const QString &backend, const QString &key, int kind, bool aggregate)
{
    return QJsonObject{{"id", id}, {"backend", backend}, {"key", key}, {"kind", kind}, {"aggregate", aggregate},
                       {"manual", false}};
}

QJsonObject profile(const QString &game, const QJsonArray &roles, const QJsonArray &bindings)
{
    return QJsonObject{{"version", 7},        {"game", game},          {"roles", roles},
                       {"bindings", bindings}, {"displays", QJsonArray{}}, {"aims", QJsonArray{}},
                       {"positions", QJsonArray{}}};
}

QJsonObject device(int id, const QString &key, const QString &name, int kind, const QList<QPair<int, int>> &elements,
                   int pointerDomain = 0)
{
    QJsonArray list;
    for (const auto &[elementKind, index] : elements)
        list.append(QJsonObject{{"kind", elementKind}, {"index", index}, {"channel", 0}});
    return QJsonObject{{"id", id},           {"backend", "raw"},   {"key", key},          {"name", name},
                       {"kind", kind},       {"reportedType", ""}, {"vendorId", 1},       {"productId", id},
                       {"pointerDomain", pointerDomain}, {"elements", list},   {"connected", true},   {"captured", false},
                       {"mode", 0}};
}

// The one display of the fixture inventories; with a size, it names the screen at the origin.
QJsonObject fixtureDisplay(const QSize &screen)
{
    QJsonObject display{{"id", "display-1"}, {"name", "Fixture screen"}, {"available", true}};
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
    return QDir(package).filePath(QStringLiteral("input/") + game);
}

} // namespace

bool writeWorldCombat(const QString &package, bool secondMouse)
{
    const QJsonArray actions{action("coin", Button, "cabinet", "Coin"),     action("trigger", Button, "p1", "Trigger"),
                             action("p1-x", Axis, "p1", "Gun X"),          action("p1-y", Axis, "p1", "Gun Y"),
                             action("p2-trigger", Button, "p2", "Trigger"), action("p2-x", Axis, "p2", "Gun X"),
                             action("p2-y", Axis, "p2", "Gun Y")};
    const QJsonObject test{{"version", 1}, {"width", 640}, {"height", 480}, {"region", QJsonArray{0, 0, 1, 1}}};
    const QJsonObject aim{
        {"version", 1},
        {"surfaces", QJsonArray{QJsonObject{{"id", "main"}, {"name", "Main screen"}, {"test", test}}}},
        {"players", QJsonArray{QJsonObject{{"id", "p1"}, {"surface", "main"}, {"station", 0}, {"endpoint", 0},
                                           {"slot", 0}, {"x", "p1-x"}, {"y", "p1-y"}, {"trigger", "trigger"}},
                               QJsonObject{{"id", "p2"}, {"surface", "main"}, {"station", 1}, {"endpoint", 1},
                                           {"slot", 1}, {"x", "p2-x"}, {"y", "p2-y"}, {"trigger", "p2-trigger"}}}}};
    const QJsonObject catalogue{{"version", 1},
                                {"actions", actions},
                                {"presentation", QJsonObject{{"version", 1}, {"layout", "gun-cabinet"},
                                                             {"zones", QJsonObject{{"p1", QJsonArray{"trigger"}},
                                                                                   {"p2", QJsonArray{"p2-trigger"}}}},
                                                             {"keypads", QJsonObject{{"cabinet", QJsonArray{"coin"}}}}}},
                                {"aim", aim}};
    // HID usages: "5" for the coin, Z and M for the triggers.
    QJsonArray roles{role("keyboard", "keyboard", "", 0, true), role("window", "viper-window", "main", 1, false)};
    const QString secondAim = secondMouse ? QStringLiteral("mouse-2") : QStringLiteral("window");
    if (secondMouse)
        roles.append(role("mouse-2", "raw", "mouse-2", 1, false));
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

bool writePolice911(const QString &package)
{
    const QJsonArray actions{action("coin", Button, "cabinet", "Coin"),       action("trigger", Button, "p1", "Trigger"),
                             action("p1-x", Axis, "p1", "Gun X"),            action("p1-y", Axis, "p1", "Gun Y"),
                             action("body-lean", 1, "p1", "Lean"),           action("body-crouch", 4, "p1", "Crouch"),
                             action("body-recenter", Button, "p1", "Recenter"), action("p2-trigger", Button, "p2", "Trigger"),
                             action("p2-x", Axis, "p2", "Gun X"),            action("p2-y", Axis, "p2", "Gun Y")};
    const QJsonObject test{{"version", 1}, {"width", 640}, {"height", 480}, {"region", QJsonArray{0, 0, 1, 1}}};
    const QJsonObject aim{
        {"version", 1},
        {"surfaces", QJsonArray{QJsonObject{{"id", "main"}, {"name", "Main screen"}, {"test", test}}}},
        {"players", QJsonArray{QJsonObject{{"id", "p1"}, {"surface", "main"}, {"station", 0}, {"endpoint", 0},
                                           {"slot", 0}, {"x", "p1-x"}, {"y", "p1-y"}, {"trigger", "trigger"}},
                               QJsonObject{{"id", "p2"}, {"surface", "main"}, {"station", 1}, {"endpoint", 1},
                                           {"slot", 1}, {"x", "p2-x"}, {"y", "p2-y"}, {"trigger", "p2-trigger"}}}}};
    const QJsonObject body{{"id", "body-p1"},    {"label", "Body"},         {"group", "p1"},
                           {"x", "body-lean"},   {"y", "body-crouch"},      {"recenter", "body-recenter"}};
    const QJsonObject catalogue{{"version", 1},
                                {"actions", actions},
                                {"presentation", QJsonObject{{"version", 1}, {"layout", "gun-cabinet"},
                                                             {"zones", QJsonObject{{"p1", QJsonArray{"trigger"}},
                                                                                   {"p2", QJsonArray{"p2-trigger"}}}},
                                                             {"keypads", QJsonObject{{"cabinet", QJsonArray{"coin"}}}}}},
                                {"aim", aim},
                                {"position", QJsonObject{{"version", 1}, {"groups", QJsonArray{body}}}}};
    // HID usages: "5" for the coin, Z and M for the triggers; the body sensor starts unbound.
    const QJsonArray roles{role("keyboard", "keyboard", "", 0, true), role("window", "viper-window", "main", 1, false)};
    const QJsonArray bindings{binding("coin", "keyboard", Key, 34),
                              binding("trigger", "keyboard", Key, 29),
                              binding("p1-x", "window", PointerAxis, 0, 3),
                              binding("p1-y", "window", PointerAxis, 1, 3),
                              binding("p2-trigger", "keyboard", Key, 16)};
    const QString game = QStringLiteral("p9112-japan");
    return write(folder(package, game) + QStringLiteral("/actions.json"), catalogue)
           && write(folder(package, game) + QStringLiteral("/defaults.json"), profile(game, roles, bindings));
}

bool writeMiceInventory(const QString &path)
{
    const QList<QPair<int, int>> mouse{{Relative, 0}, {Relative, 1}, {ElementButton, 0}, {ElementButton, 1}, {ElementButton, 2}};
    return write(path, QJsonObject{{"devices", QJsonArray{device(21, "mouse-1", "Desk mouse", Mouse, mouse),
                                                           device(22, "mouse-2", "Second mouse", Mouse, mouse)}}});
}

bool writePrivateInventory(const QString &path)
{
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
    QJsonObject cursor = device(1, "system-cursor", "System cursor", Mouse,
                                QList<QPair<int, int>>{{PointerAxis, 0}, {PointerAxis, 1}} + buttons, kGunDomain);
    QJsonObject pointer = device(2, "pointer-2", "Fixture pointer", Mouse,
                                 QList<QPair<int, int>>{{Relative, 0}, {Relative, 1}} + buttons);
    cursor.insert("backend", "pointer");
    pointer.insert("backend", "pointer");
    pointer.insert("captured", true);
    pointer.insert("control", true);
    const QJsonArray devices{cursor, pointer, device(3, "buttons-3", "Button box", Joystick, buttons)};
    return write(path, QJsonObject{{"devices", devices}, {"displays", QJsonArray{fixtureDisplay(screen)}}});
}

bool writeWindowInventory(const QString &path, const QSize &screen)
{
    QJsonObject window = device(41, "main", "Game window", Mouse,
                                {{PointerAxis, 0}, {PointerAxis, 1}, {ElementButton, 0}, {ElementButton, 1}, {ElementButton, 2}},
                                kGunDomain);
    window.insert("backend", "viper-window");
    return write(path, QJsonObject{{"devices", QJsonArray{window}}, {"displays", QJsonArray{fixtureDisplay(screen)}}});
}

} // namespace inputfixtures
