/*
 * Checks the orvanel::InputNames naming helpers with data-driven Qt Test cases. Each *_data slot
 * fills a table of rows, and QTest runs its paired slot once per row, which fetches the columns
 * and compares the result of one call. elementLabel is checked for glyph keys and labels on
 * keyboard, gamepad and mouse element maps. gamepadButtonName is checked for a semantic under a
 * ControllerLayout, elementKindLabel for protobuf InputElements, and elementKey for its key
 * strings. Anonymous-namespace helpers build short inputs, seeding a "caller" or "LB" label so
 * each row shows whether the function replaced that label or kept it.
 */
#include "inputnames.h"
#include "orvanel_protocol.pb.h"

#include <QtTest>

namespace InputNames = orvanel::InputNames;
using InputNames::ControllerLayout;

// QTest::addColumn<ControllerLayout> and QFETCH store the layout in a QVariant, which needs this
// metatype declaration.
Q_DECLARE_METATYPE(ControllerLayout)

namespace {

// Fills only id, glyphFamily and diagram. Rows below give the same id with different diagrams
// (joycon-right vs joycon-right-vertical), and the expected names change with the diagram.
ControllerLayout layout(const char *id, const char *glyphFamily, const char *diagram)
{
    ControllerLayout result;
    result.id = QLatin1String(id);
    result.glyphFamily = QLatin1String(glyphFamily);
    result.diagram = QLatin1String(diagram);
    return result;
}

// The three uint fields pass straight into the protobuf message, so the 0xFFFFFFFF rows reach the
// top of the 32-bit range.
orvanel::protocol::InputElement element(quint32 kind, quint32 index, quint32 channel)
{
    orvanel::protocol::InputElement result;
    result.set_kind(kind);
    result.set_index(index);
    result.set_channel(channel);
    return result;
}

// Keyboard map: the usage goes in as elementIndex, and the default "caller" label lets a row tell
// a generated name from a kept one.
QVariantMap key(int usage, const QString &label = QStringLiteral("caller"))
{
    return {{"keyboard", true}, {"elementIndex", usage}, {"label", label}};
}

// extra is taken by value and merged. insert overwrites existing entries, so these four fixed keys
// win over an extra of the same name. Every mouse row carries deviceKind 1.
QVariantMap mouse(int kind, int index, QVariantMap extra = {})
{
    extra.insert("deviceKind", 1);
    extra.insert("elementKind", kind);
    extra.insert("elementIndex", index);
    extra.insert("label", QStringLiteral("caller"));
    return extra;
}

// Gamepad map with elementKind 1. Its "LB" label shows up as glyphLabel only for the glyph types
// that copy the label.
QVariantMap pad(const char *semantic, const char *family = "xbox")
{
    return {{"elementKind", 1}, {"semantic", semantic}, {"family", family}, {"label", QStringLiteral("LB")}};
}

} // namespace

// Each *_data slot feeds the slot of the same name without the suffix. labelKeepsOtherKeys and
// elementKeys take no table.
class tst_InputNames : public QObject {
    Q_OBJECT

private slots:
    void glyphs_data();
    void glyphs();
    void labelKeepsOtherKeys();
    void gamepadNames_data();
    void gamepadNames();
    void kindLabels_data();
    void kindLabels();
    void elementKeys();
};

void tst_InputNames::glyphs_data()
{
    QTest::addColumn<QVariantMap>("element");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("glyphLabel");
    QTest::addColumn<QString>("label"); // the map's "label" afterwards

    const QString caller = QStringLiteral("caller");
    // Usage 4 gives A and 29 gives Z, so usage 7 gives D and usage 5 gives B in the index rows
    // further down.
    QTest::newRow("key A") << key(4) << "key" << "" << "A" << caller;
    QTest::newRow("key Z") << key(29) << "key" << "" << "Z" << caller;
    QTest::newRow("key 1") << key(30) << "key" << "" << "1" << caller;
    QTest::newRow("key 0") << key(39) << "key" << "" << "0" << caller;
    QTest::newRow("F1") << key(58) << "key" << "" << "F1" << caller;
    QTest::newRow("F12") << key(69) << "key" << "" << "F12" << caller;
    QTest::newRow("F13") << key(104) << "key" << "" << "F13" << caller;
    QTest::newRow("F24") << key(115) << "key" << "" << "F24" << caller;
    // Keypad keys get code "numpad" and a "Num " prefix. Main Enter keeps only its code, and
    // keypad Enter keeps the text "Num".
    QTest::newRow("Num 1") << key(89) << "key" << "numpad" << "Num 1" << caller;
    QTest::newRow("Num 0") << key(98) << "key" << "numpad" << "Num 0" << caller;
    QTest::newRow("Enter drops the text") << key(40) << "key" << "enter" << "" << caller;
    QTest::newRow("keypad Enter") << key(88) << "key" << "numpad-enter" << "Num" << caller;
    QTest::newRow("right arrow") << key(79) << "key" << "arrow-right" << "" << caller;
    QTest::newRow("up arrow") << key(82) << "key" << "arrow-up" << "" << caller;
    QTest::newRow("keypad divide") << key(84) << "key" << "numpad" << "Num \u00F7" << caller;
    QTest::newRow("keypad minus") << key(86) << "key" << "numpad" << "Num \u2212" << caller;
    QTest::newRow("keypad point") << key(99) << "key" << "numpad" << "Num ." << caller;
    QTest::newRow("Num Lock has no code") << key(83) << "key" << "" << "Num" << caller;
    QTest::newRow("Esc") << key(41) << "key" << "" << "Esc" << caller;
    QTest::newRow("backslash") << key(49) << "key" << "" << "\\" << caller;
    QTest::newRow("R Win") << key(231) << "key" << "" << "R Win" << caller;
    // A key glyph with no built-in name falls back to the map's own label, here "caller", for its
    // glyphLabel.
    QTest::newRow("unnamed usage keeps the label") << key(100) << "key" << "" << "caller" << caller;
    QTest::newRow("usage 50 keeps the label") << key(50) << "key" << "" << "caller" << caller;
    // With both keys present, elementIndex 7 (D) is used rather than index 5 (B). The map has no
    // label, so the expected label is empty.
    QTest::newRow("elementIndex wins over index")
        << QVariantMap{{"keyboard", true}, {"index", 5}, {"elementIndex", 7}} << "key" << "" << "D" << "";
    QTest::newRow("index as fallback") << QVariantMap{{"keyboard", true}, {"index", 5}} << "key" << "" << "B" << "";
    QTest::newRow("no index keeps the label")
        << QVariantMap{{"keyboard", true}, {"label", caller}} << "key" << "" << "caller" << caller;
    // elementKind 0 alone selects keyboard naming, with no "keyboard" flag, even though family and
    // semantic are also set.
    QTest::newRow("kind 0 beats the gamepad rules")
        << QVariantMap{{"elementKind", 0}, {"elementIndex", 4}, {"family", "xbox"}, {"semantic", "south"}} << "key"
        << "" << "A" << "";

    // Face glyphs carry the semantic as code with no text. Shoulder, trigger and guide copy the
    // label as glyphLabel. Stick glyphs get L or R plus an axis or press code.
    QTest::newRow("face") << pad("south") << "face" << "south" << "" << "LB";
    QTest::newRow("shoulder") << pad("leftshoulder") << "shoulder" << "" << "LB" << "LB";
    QTest::newRow("trigger") << pad("righttrigger") << "trigger" << "" << "LB" << "LB";
    QTest::newRow("left stick x") << pad("leftx") << "stick" << "horizontal" << "L" << "LB";
    QTest::newRow("right stick y") << pad("righty") << "stick" << "vertical" << "R" << "LB";
    QTest::newRow("right stick press") << pad("rightstick") << "stick" << "press" << "R" << "LB";
    QTest::newRow("d-pad left") << pad("dpleft") << "dpad" << "arrow-left" << "" << "LB";
    QTest::newRow("guide") << pad("guide", "playstation") << "button" << "" << "LB" << "LB";
    // An unnamed semantic, family "none" or a missing family leaves all three glyph values empty
    // while the label stays untouched.
    QTest::newRow("paddle has no glyph") << pad("paddle1") << "" << "" << "" << "LB";
    QTest::newRow("family none") << pad("south", "none") << "" << "" << "" << "LB";
    QTest::newRow("family absent")
        << QVariantMap{{"semantic", "south"}, {"deviceKind", 2}, {"label", caller}} << "" << "" << "" << caller;

    // Mouse kind 1 buttons, index 0 through 4, get a glyph and replace the label. Index 5 has no
    // glyph and keeps "caller".
    QTest::newRow("left button") << mouse(1, 0) << "mouse" << "left" << "" << "Left mouse button";
    QTest::newRow("button 5") << mouse(1, 4) << "mouse" << "forward" << "" << "Mouse button 5";
    QTest::newRow("button past 5") << mouse(1, 5) << "" << "" << "" << caller;
    // With virtualWindow set, button index 1 maps to "outside". rightWindowButton turns index 0
    // into the right button, but only together with virtualWindow.
    QTest::newRow("window pointer leaves")
        << mouse(1, 1, {{"virtualWindow", true}}) << "mouse" << "outside" << "" << caller;
    QTest::newRow("window pointer as right button")
        << mouse(1, 0, {{"virtualWindow", true}, {"rightWindowButton", true}}) << "mouse" << "right" << ""
        << "Right mouse button";
    QTest::newRow("right button flag needs the window pointer")
        << mouse(1, 0, {{"rightWindowButton", true}}) << "mouse" << "left" << "" << "Left mouse button";
    // Kind 3 index 2 is the vertical wheel and index 3 the horizontal one. Under mode 4 or 5, a
    // negative scale means down; a missing scale, or 0, counts as the up or right side. Mode 1, or
    // no mode, gives the plain wheel.
    QTest::newRow("wheel down") << mouse(3, 2, {{"mode", 4}, {"scale", -1.0}}) << "mouse" << "wheel-down" << ""
                                << "Wheel down";
    QTest::newRow("wheel up by default scale") << mouse(3, 2, {{"mode", 5}}) << "mouse" << "wheel-up" << ""
                                               << "Wheel up";
    QTest::newRow("horizontal wheel, scale 0 counts as right")
        << mouse(3, 3, {{"mode", 5}, {"scale", 0.0}}) << "mouse" << "wheel-horizontal-right" << "" << "Wheel right";
    QTest::newRow("plain wheel") << mouse(3, 2, {{"mode", 1}}) << "mouse" << "wheel" << "" << "Mouse wheel";
    QTest::newRow("plain horizontal wheel")
        << mouse(3, 3) << "mouse" << "wheel-horizontal" << "" << "Horizontal mouse wheel";
    // Kind 3 or 4 with index 0 or 1 gives move-x or move-y and keeps the label. Kind 4 index 2
    // gets no glyph.
    QTest::newRow("relative x") << mouse(3, 0) << "mouse" << "move-x" << "" << caller;
    QTest::newRow("absolute y") << mouse(4, 1) << "mouse" << "move-y" << "" << caller;
    QTest::newRow("absolute other axis") << mouse(4, 2) << "" << "" << "" << caller;
    // Even an empty map gets the three glyph keys, all empty, and no label.
    QTest::newRow("empty map") << QVariantMap() << "" << "" << "" << "";
}

void tst_InputNames::glyphs()
{
    QFETCH(QVariantMap, element);
    QFETCH(QString, type);
    QFETCH(QString, code);
    QFETCH(QString, glyphLabel);
    QFETCH(QString, label);

    // The result is the input map with glyph keys set and possibly a new label. The columns
    // compare it through value(), so an absent key reads as an empty string.
    const QVariantMap result = InputNames::elementLabel(element);
    QCOMPARE(result.value("glyphType").toString(), type);
    QCOMPARE(result.value("glyphCode").toString(), code);
    QCOMPARE(result.value("glyphLabel").toString(), glyphLabel);
    QCOMPARE(result.value("label").toString(), label);
    // The three glyph keys are always there, even when nothing applies.
    QVERIFY(result.contains("glyphType") && result.contains("glyphCode") && result.contains("glyphLabel"));
}

// Keys the function does not own pass through unchanged, and a stale glyphType in the input is
// overwritten.
void tst_InputNames::labelKeepsOtherKeys()
{
    const QVariantMap in{{"keyboard", true}, {"elementIndex", 4}, {"action", "coin"}, {"glyphType", "stale"}};
    const QVariantMap out = InputNames::elementLabel(in);
    QCOMPARE(out.value("action").toString(), QStringLiteral("coin"));
    QCOMPARE(out.value("glyphType").toString(), QStringLiteral("key"));
    // Four keys go in and six come out. glyphType is replaced in place and glyphCode and
    // glyphLabel are added, so no "label" key is inserted for this unlabelled keyboard element.
    QCOMPARE(out.size(), in.size() + 2);
}

// Columns: the layout, the semantic string, and the expected display name.
void tst_InputNames::gamepadNames_data()
{
    QTest::addColumn<ControllerLayout>("layout");
    QTest::addColumn<QString>("semantic");
    QTest::addColumn<QString>("name");

    const auto switchPro = layout("switch-pro", "switch", "switch");
    const auto joyconRight = layout("joycon-right", "switch", "joycon-right");
    const auto joyconRightUpright = layout("joycon-right", "switch", "joycon-right-vertical");
    const auto joyconLeft = layout("joycon-left", "switch", "joycon-left");
    const auto ds3 = layout("ds3", "playstation", "playstation");
    const auto ds4 = layout("ds4", "playstation", "playstation");
    const auto dualsense = layout("dualsense", "playstation", "playstation");
    const auto edge = layout("dualsense-edge", "playstation", "playstation");
    const auto xbox360 = layout("xbox360", "xbox", "xbox");
    const auto xboxOne = layout("xbox-one", "xbox", "xbox");
    const auto series = layout("xbox-series", "xbox", "xbox");
    const auto elite = layout("elite2", "xbox", "xbox");
    const auto deck = layout("steam-deck", "xbox", "steam-deck");
    const auto gamecube = layout("gamecube", "gamecube", "gamecube");
    const auto standard = layout("standard", "xbox", "xbox");
    // A default-constructed layout has empty fields. Its rows expect the same names as "standard"
    // (A, LB, Auxiliary button 1).
    const ControllerLayout unmapped;

    // The south name depends on the layout: B on Switch Pro, A on a sideways right Joy-Con, B when
    // it is upright, and an arrow on the left Joy-Con.
    QTest::newRow("south, Switch Pro") << switchPro << "south" << "B";
    QTest::newRow("south, sideways right Joy-Con") << joyconRight << "south" << "A";
    QTest::newRow("east, sideways right Joy-Con") << joyconRight << "east" << "X";
    QTest::newRow("south, upright right Joy-Con") << joyconRightUpright << "south" << "B";
    QTest::newRow("south, left Joy-Con") << joyconLeft << "south" << "\u2193";
    QTest::newRow("north, upright left Joy-Con")
        << layout("joycon-left", "switch", "joycon-left-vertical") << "north" << "\u2191";
    QTest::newRow("south, DS4") << ds4 << "south" << "\u00D7";
    QTest::newRow("north, DS4") << ds4 << "north" << "\u25B3";
    QTest::newRow("east, GameCube") << gamecube << "east" << "X";
    QTest::newRow("south, standard") << standard << "south" << "A";
    QTest::newRow("south, unmapped") << unmapped << "south" << "A";

    // back, start and misc1 names vary by id even within one glyphFamily. DS3, DS4 and DualSense
    // all use "playstation" yet give Select, Share and Create.
    QTest::newRow("back, DS3") << ds3 << "back" << "Select";
    QTest::newRow("back, DS4") << ds4 << "back" << "Share";
    QTest::newRow("back, DualSense") << dualsense << "back" << "Create";
    QTest::newRow("start, DS3") << ds3 << "start" << "Start";
    QTest::newRow("start, DualSense") << dualsense << "start" << "Options";
    QTest::newRow("start, Xbox 360") << xbox360 << "start" << "Start";
    QTest::newRow("back, Xbox 360") << xbox360 << "back" << "Back";
    QTest::newRow("start, Xbox One") << xboxOne << "start" << "Menu";
    QTest::newRow("misc1, DualSense") << dualsense << "misc1" << "Microphone mute";
    QTest::newRow("misc1, DS4 keeps the default") << ds4 << "misc1" << "Auxiliary button 1";
    QTest::newRow("misc1, Xbox Series") << series << "misc1" << "Share";
    QTest::newRow("lefttrigger, DS4") << ds4 << "lefttrigger" << "L2";

    // Paddle names follow id and diagram: Elite swaps paddle2 and paddle3 (P3 and P2), while a
    // sideways Joy-Con gives "L" where the upright one gives "Left SL".
    QTest::newRow("paddle2, Elite") << elite << "paddle2" << "P3";
    QTest::newRow("paddle3, Elite") << elite << "paddle3" << "P2";
    QTest::newRow("paddle2, DualSense Edge") << edge << "paddle2" << "LB";
    QTest::newRow("paddle2, Steam Deck") << deck << "paddle2" << "L4";
    QTest::newRow("paddle2, Switch Pro") << switchPro << "paddle2" << "Left SL";
    QTest::newRow("paddle2, sideways Joy-Con") << joyconRight << "paddle2" << "L";
    QTest::newRow("paddle2, upright Joy-Con") << joyconRightUpright << "paddle2" << "Left SL";
    QTest::newRow("start, sideways left Joy-Con") << joyconLeft << "start" << "\u2212";
    QTest::newRow("guide, sideways left Joy-Con") << joyconLeft << "guide" << "Capture";
    QTest::newRow("guide, sideways right Joy-Con") << joyconRight << "guide" << "Home";
    QTest::newRow("back, Switch Pro") << switchPro << "back" << "\u2212";
    QTest::newRow("righty, GameCube") << gamecube << "righty" << "C stick \u00B7 vertical";
    QTest::newRow("rightshoulder, GameCube") << gamecube << "rightshoulder" << "Z";
    QTest::newRow("guide, Steam Deck") << deck << "guide" << "Steam";
    QTest::newRow("touchpad, Steam Deck") << deck << "touchpad" << "Right trackpad click";

    QTest::newRow("leftshoulder, unmapped") << unmapped << "leftshoulder" << "LB";
    QTest::newRow("misc1, unmapped") << unmapped << "misc1" << "Auxiliary button 1";
    QTest::newRow("leftx, standard") << standard << "leftx" << "Left stick \u00B7 horizontal";
    // A semantic with no match comes back unchanged, and matching is case-sensitive, so "South" is
    // not treated as "south".
    QTest::newRow("unknown semantic comes back") << standard << "misc9" << "misc9";
    QTest::newRow("case-sensitive semantic") << standard << "South" << "South";
}

void tst_InputNames::gamepadNames()
{
    QFETCH(ControllerLayout, layout);
    QFETCH(QString, semantic);
    QFETCH(QString, name);
    QCOMPARE(InputNames::gamepadButtonName(layout, semantic), name);
}

// kind, index and channel feed element(), and label is the expected elementKindLabel text.
void tst_InputNames::kindLabels_data()
{
    QTest::addColumn<uint>("kind");
    QTest::addColumn<uint>("index");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QString>("label");

    QTest::newRow("key") << 0u << 4u << 7u << "Key 4";
    QTest::newRow("button") << 1u << 73u << 0u << "Button 73";
    QTest::newRow("contact has no channel") << 5u << 1u << 2u << "Contact 1";
    // Channels are shown one-based: 0 gives CH 1 and 15 gives CH 16. The key, button, contact and
    // hat rows drop the channel entirely.
    QTest::newRow("note") << 6u << 60u << 0u << "Note 60 \u00B7 CH 1";
    QTest::newRow("control change") << 7u << 1u << 15u << "CC 1 \u00B7 CH 16";
    QTest::newRow("hat has no channel") << 9u << 0u << 3u << "Hat 0";
    QTest::newRow("channel pressure") << 11u << 0u << 0u << "Channel pressure 0 \u00B7 CH 1";
    QTest::newRow("unknown kind") << 14u << 2u << 3u << "Input 2 \u00B7 CH 4";
    // Unknown kinds, 14 here, fall back to "Input". Channel 0xFFFFFFFF plus one is expected as
    // 4294967296, so the sum must not wrap to 32 bits.
    QTest::newRow("largest numbers") << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu
                                     << "Input 4294967295 \u00B7 CH 4294967296";
}

// The protobuf element is built in place from the row's three numbers and passed straight to
// elementKindLabel.
void tst_InputNames::kindLabels()
{
    QFETCH(uint, kind);
    QFETCH(uint, index);
    QFETCH(uint, channel);
    QFETCH(QString, label);
    QCOMPARE(InputNames::elementKindLabel(element(kind, index, channel)), label);
}

void tst_InputNames::elementKeys()
{
    // The key is "e:" followed by kind, index and channel in decimal, separated by colons.
    // 0xFFFFFFFF prints as 4294967295 with no sign.
    QCOMPARE(InputNames::elementKey(element(1, 3, 0)), QStringLiteral("e:1:3:0"));
    QCOMPARE(InputNames::elementKey(element(7, 0xFFFFFFFFu, 15)), QStringLiteral("e:7:4294967295:15"));
    // The channel is part of the key: two MIDI channels never share one.
    QVERIFY(InputNames::elementKey(element(6, 60, 0)) != InputNames::elementKey(element(6, 60, 1)));
}

// QTEST_GUILESS_MAIN supplies main() with a core application, and the .moc include provides the
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(tst_InputNames)
#include "tst_inputnames.moc"
