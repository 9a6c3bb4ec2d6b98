/*
 * Turns a gamepad element's semantic into the name printed for it on a given controller layout.
 * Face buttons are looked up by position in a glyph row picked from the layout's id, drawing and
 * glyph family. Every other semantic starts from a generic table, rebuilt on each call, which
 * applyOverrides rewrites first per glyph family and then per model id, so the last matching step
 * decides the name. A semantic absent from the final table is returned as given.
 */
#include "inputnames.h"

#include <QHash>

namespace orvanel::InputNames {

namespace {

using Names = QHash<QString, QString>;

const QString kMinus = QStringLiteral("\u2212");

// position has to be 0 to 3, as faceButtonIndex returns it. The layout is tested in a fixed order:
// a left Joy-Con by id, a right one by drawing, then the glyph family, with GameCube sharing the
// right Joy-Con row; a Switch layout thus gives "A" for east.
QString faceName(const ControllerLayout &layout, int position)
{
    static const char *const rows[][4] = {
        {"\u2193", "\u2192", "\u2190", "\u2191"}, // a left Joy-Con: its face buttons are the arrows
        {"A", "X", "B", "Y"},                     // a right Joy-Con held sideways, and GameCube
        {"\u00D7", "\u25CB", "\u25A1", "\u25B3"}, // PlayStation
        {"B", "A", "Y", "X"},                     // Switch
        {"A", "B", "X", "Y"},                     // everything else
    };
    int row = 4;
    if (layout.id == QLatin1String("joycon-left"))
        row = 0;
    else if (layout.diagram == QLatin1String("joycon-right"))
        row = 1;
    else if (layout.glyphFamily == QLatin1String("playstation"))
        row = 2;
    else if (layout.glyphFamily == QLatin1String("switch"))
        row = 3;
    else if (layout.glyphFamily == QLatin1String("gamecube"))
        row = 1;
    return QString::fromUtf8(rows[row][position]);
}

// Returned by value, so each call gets a fresh copy that applyOverrides can change without
// affecting later lookups.
Names standardNames()
{
    return {
        {QStringLiteral("leftstick"), QStringLiteral("L3")},
        {QStringLiteral("rightstick"), QStringLiteral("R3")},
        {QStringLiteral("leftshoulder"), QStringLiteral("LB")},
        {QStringLiteral("rightshoulder"), QStringLiteral("RB")},
        {QStringLiteral("lefttrigger"), QStringLiteral("LT")},
        {QStringLiteral("righttrigger"), QStringLiteral("RT")},
        {QStringLiteral("back"), QStringLiteral("View")},
        {QStringLiteral("start"), QStringLiteral("Menu")},
        {QStringLiteral("guide"), QStringLiteral("Guide")},
        {QStringLiteral("dpup"), QStringLiteral("\u2191")},
        {QStringLiteral("dpdown"), QStringLiteral("\u2193")},
        {QStringLiteral("dpleft"), QStringLiteral("\u2190")},
        {QStringLiteral("dpright"), QStringLiteral("\u2192")},
        {QStringLiteral("leftx"), QStringLiteral("Left stick \u00B7 horizontal")},
        {QStringLiteral("lefty"), QStringLiteral("Left stick \u00B7 vertical")},
        {QStringLiteral("rightx"), QStringLiteral("Right stick \u00B7 horizontal")},
        {QStringLiteral("righty"), QStringLiteral("Right stick \u00B7 vertical")},
        {QStringLiteral("misc1"), QStringLiteral("Auxiliary button 1")},
        {QStringLiteral("misc2"), QStringLiteral("Auxiliary button 2")},
        {QStringLiteral("misc3"), QStringLiteral("Auxiliary button 3")},
        {QStringLiteral("misc4"), QStringLiteral("Auxiliary button 4")},
        {QStringLiteral("misc5"), QStringLiteral("Auxiliary button 5")},
        {QStringLiteral("misc6"), QStringLiteral("Auxiliary button 6")},
        {QStringLiteral("paddle1"), QStringLiteral("Right upper back button")},
        {QStringLiteral("paddle2"), QStringLiteral("Left upper back button")},
        {QStringLiteral("paddle3"), QStringLiteral("Right lower back button")},
        {QStringLiteral("paddle4"), QStringLiteral("Left lower back button")},
        {QStringLiteral("touchpad"), QStringLiteral("Touchpad click")},
    };
}

// insert replaces an existing entry, which is what lets later override steps win.
void set(Names &names, std::initializer_list<std::pair<const char *, QString>> entries)
{
    for (const auto &[semantic, name] : entries)
        names.insert(QLatin1String(semantic), name);
}

// Family and model overrides, in order: a later step overwrites an earlier one.
void applyOverrides(Names &names, const ControllerLayout &layout)
{
    const QString &id = layout.id;
    auto is = [&](const char *value) { return id == QLatin1String(value); };
    // PlayStation back and start depend on the model: ds3 gets Select and Start, ds4 Share and
    // Options, any other PlayStation id Create and Options.
    if (layout.glyphFamily == QLatin1String("playstation")) {
        set(names, {{"leftshoulder", QStringLiteral("L1")},
                    {"rightshoulder", QStringLiteral("R1")},
                    {"lefttrigger", QStringLiteral("L2")},
                    {"righttrigger", QStringLiteral("R2")},
                    {"guide", QStringLiteral("PS")},
                    {"back", is("ds3") ? QStringLiteral("Select") : is("ds4") ? QStringLiteral("Share") : QStringLiteral("Create")},
                    {"start", is("ds3") ? QStringLiteral("Start") : QStringLiteral("Options")}});
        if (is("dualsense") || is("dualsense-edge"))
            set(names, {{"misc1", QStringLiteral("Microphone mute")}});
    }
    if (layout.glyphFamily == QLatin1String("switch")) {
        set(names, {{"leftshoulder", QStringLiteral("L")},      {"rightshoulder", QStringLiteral("R")},
                    {"lefttrigger", QStringLiteral("ZL")},      {"righttrigger", QStringLiteral("ZR")},
                    {"back", kMinus},                           {"start", QStringLiteral("+")},
                    {"guide", QStringLiteral("Home")},          {"misc1", QStringLiteral("Capture")},
                    {"paddle1", QStringLiteral("Right SR")},    {"paddle2", QStringLiteral("Left SL")},
                    {"paddle3", QStringLiteral("Right SL")},    {"paddle4", QStringLiteral("Left SR")}});
        // A single Joy-Con held sideways: its rail buttons become the shoulders.
        if (layout.diagram == QLatin1String("joycon-left") || layout.diagram == QLatin1String("joycon-right")) {
            // Which Joy-Con this is comes from the layout id, while the branch itself tests the
            // drawing; a right Joy-Con's start and guide become + and Home.
            const bool left = is("joycon-left");
            set(names, {{"leftshoulder", QStringLiteral("SL")},
                        {"rightshoulder", QStringLiteral("SR")},
                        {"start", left ? kMinus : QStringLiteral("+")},
                        {"guide", left ? QStringLiteral("Capture") : QStringLiteral("Home")},
                        {"paddle1", QStringLiteral("R")},
                        {"paddle2", QStringLiteral("L")},
                        {"paddle3", QStringLiteral("ZR")},
                        {"paddle4", QStringLiteral("ZL")}});
        }
    }
    if (layout.glyphFamily == QLatin1String("gamecube")) {
        set(names, {{"lefttrigger", QStringLiteral("L")},
                    {"righttrigger", QStringLiteral("R")},
                    {"rightshoulder", QStringLiteral("Z")},
                    {"start", QStringLiteral("Start / Pause")},
                    {"rightx", QStringLiteral("C stick \u00B7 horizontal")},
                    {"righty", QStringLiteral("C stick \u00B7 vertical")},
                    {"misc3", QStringLiteral("L click")},
                    {"misc4", QStringLiteral("R click")}});
    }
    // Model steps run after all family steps, so an Elite, DualSense Edge or Steam Deck name
    // replaces any family default for the same semantic.
    if (is("xbox360"))
        set(names, {{"back", QStringLiteral("Back")}, {"start", QStringLiteral("Start")}});
    if (is("xbox-series"))
        set(names, {{"misc1", QStringLiteral("Share")}});
    if (is("elite1") || is("elite2")) {
        // The Elite's own paddle numbering crosses the upper/lower order of the back buttons.
        set(names, {{"paddle1", QStringLiteral("P1")},
                    {"paddle2", QStringLiteral("P3")},
                    {"paddle3", QStringLiteral("P2")},
                    {"paddle4", QStringLiteral("P4")}});
    }
    if (is("dualsense-edge")) {
        set(names, {{"paddle1", QStringLiteral("RB")},
                    {"paddle2", QStringLiteral("LB")},
                    {"paddle3", QStringLiteral("Right Fn")},
                    {"paddle4", QStringLiteral("Left Fn")}});
    }
    if (is("steam-deck")) {
        set(names, {{"guide", QStringLiteral("Steam")},
                    {"misc1", QStringLiteral("Quick access")},
                    {"leftshoulder", QStringLiteral("L1")},
                    {"rightshoulder", QStringLiteral("R1")},
                    {"lefttrigger", QStringLiteral("L2")},
                    {"righttrigger", QStringLiteral("R2")},
                    {"paddle1", QStringLiteral("R4")},
                    {"paddle2", QStringLiteral("L4")},
                    {"paddle3", QStringLiteral("R5")},
                    {"paddle4", QStringLiteral("L5")},
                    {"touchpad", QStringLiteral("Right trackpad click")},
                    {"misc2", QStringLiteral("Left trackpad click")},
                    {"misc3", QStringLiteral("Left stick touch")},
                    {"misc4", QStringLiteral("Right stick touch")}});
    }
}

} // namespace

int faceButtonIndex(const QString &semantic)
{
    static const QStringList faces = {QStringLiteral("south"), QStringLiteral("east"), QStringLiteral("west"),
                                      QStringLiteral("north")};
    // indexOf gives -1 for any other string, including an empty one; the position also serves as
    // the column in faceName's rows.
    return int(faces.indexOf(semantic));
}

QString gamepadButtonName(const ControllerLayout &layout, const QString &semantic)
{
    // Face buttons bypass the table entirely, so an override for south to north would have no
    // effect.
    const int face = faceButtonIndex(semantic);
    if (face >= 0)
        return faceName(layout, face);
    // The whole table is built and overridden on each call; "paddle2" on an Elite layout comes out
    // as "P3", and an unknown semantic such as "misc7" comes back as "misc7".
    Names names = standardNames();
    applyOverrides(names, layout);
    return names.value(semantic, semantic);
}

} // namespace orvanel::InputNames
