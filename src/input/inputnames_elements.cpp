/*
 * Completes element descriptor maps with glyph information for the editor and produces the plain
 * kind labels and keys of protocol elements. elementLabel reads the map's kind, index, semantic,
 * family and device kind, then picks at most one of three rule sets: keyboard, gamepad or mouse,
 * in that order of precedence. Each rule set returns a Glyph whose type, code and label are
 * written back as three keys; only the mouse rules also rewrite the map's "label". When no rule
 * set applies, the three keys are written as empty strings.
 */
#include "inputnames.h"

#include "orvanel_protocol.pb.h"

#include <QHash>

namespace orvanel::InputNames {

namespace {

// A true minus sign rather than a hyphen, shared by the minus key and the keypad minus.
const QString kMinus = QStringLiteral("\u2212");

// Keyboard usages whose name is not computed from a range. Built once; a static local is
// initialised thread-safely.
const QHash<int, QString> &keyNames()
{
    // Consulted only when keyboardGlyph's numeric ranges miss; entries 84 to 87 and 99 then also
    // get a "Num " prefix, while 83 stays plain "Num".
    static const QHash<int, QString> names = {
        {41, QStringLiteral("Esc")},     {42, QStringLiteral("Backspace")}, {43, QStringLiteral("Tab")},
        {44, QStringLiteral("Space")},   {45, kMinus},                      {46, QStringLiteral("=")},
        {47, QStringLiteral("[")},       {48, QStringLiteral("]")},         {49, QStringLiteral("\\")},
        {51, QStringLiteral(";")},       {52, QStringLiteral("'")},         {53, QStringLiteral("`")},
        {54, QStringLiteral(",")},       {55, QStringLiteral(".")},         {56, QStringLiteral("/")},
        {57, QStringLiteral("Caps")},    {70, QStringLiteral("PrtSc")},     {71, QStringLiteral("Scroll")},
        {72, QStringLiteral("Pause")},   {73, QStringLiteral("Ins")},       {74, QStringLiteral("Home")},
        {75, QStringLiteral("PgUp")},    {76, QStringLiteral("Del")},       {77, QStringLiteral("End")},
        {78, QStringLiteral("PgDn")},    {83, QStringLiteral("Num")},       {84, QStringLiteral("\u00F7")},
        {85, QStringLiteral("\u00D7")},  {86, kMinus},                      {87, QStringLiteral("+")},
        {99, QStringLiteral(".")},       {224, QStringLiteral("L Ctrl")},   {225, QStringLiteral("L Shift")},
        {226, QStringLiteral("L Alt")},  {227, QStringLiteral("L Win")},    {228, QStringLiteral("R Ctrl")},
        {229, QStringLiteral("R Shift")}, {230, QStringLiteral("R Alt")},   {231, QStringLiteral("R Win")},
    };
    return names;
}

// The values elementLabel stores as glyphType, glyphCode and glyphLabel; a default Glyph leaves
// all three empty.
struct Glyph {
    QString type;
    QString code;
    QString label;
};

// Starts from the caller's label, so an unknown usage keeps its kind label with type "key". Usages
// 4 to 29 become letters by adding 61, so 4 gives 'A' and 29 gives 'Z'; 30 to 38 give digits 1 to
// 9 and 39 gives 0.
Glyph keyboardGlyph(int usage, const QString &label)
{
    Glyph glyph{QStringLiteral("key"), {}, label};
    if (usage >= 4 && usage <= 29) {
        glyph.label = QString(QChar(usage + 61));
    } else if (usage >= 30 && usage <= 39) {
        glyph.label = usage == 39 ? QStringLiteral("0") : QString::number(usage - 29);
    } else if (usage >= 58 && usage <= 69) {
        // Two function-key runs: 58 to 69 are F1 to F12 and 104 to 115 are F13 to F24.
        glyph.label = QStringLiteral("F%1").arg(usage - 57);
    } else if (usage >= 104 && usage <= 115) {
        glyph.label = QStringLiteral("F%1").arg(usage - 91);
    } else if (usage >= 89 && usage <= 98) {
        glyph.label = QStringLiteral("Num %1").arg(usage == 98 ? 0 : usage - 88);
        glyph.code = QStringLiteral("numpad");
    } else {
        const auto named = keyNames().constFind(usage);
        if (named != keyNames().constEnd())
            glyph.label = *named;
        // These cases run after the table lookup and override its label; Enter and the arrows are
        // drawn from their code alone, so their label is cleared.
        if (usage == 40) {
            glyph.code = QStringLiteral("enter");
            glyph.label.clear();
        } else if (usage == 88) {
            glyph.code = QStringLiteral("numpad-enter");
            glyph.label = QStringLiteral("Num");
        } else if (usage >= 79 && usage <= 82) {
            static const char *const arrows[] = {"arrow-right", "arrow-left", "arrow-down", "arrow-up"};
            glyph.code = QLatin1String(arrows[usage - 79]);
            glyph.label.clear();
        } else if (usage >= 84 && usage <= 99) {
            glyph.code = QStringLiteral("numpad");
            glyph.label.prepend(QStringLiteral("Num "));
        }
    }
    return glyph;
}

// Face buttons carry their semantic as the code and no label, leaving the letter to the face glyph
// set; shoulders, triggers and start, back and guide keep the caller's label. Paddles, misc
// buttons and the touchpad match nothing and get an empty glyph.
Glyph gamepadGlyph(const QString &semantic, const QString &label)
{
    if (faceButtonIndex(semantic) >= 0)
        return {QStringLiteral("face"), semantic, {}};
    if (semantic == QLatin1String("leftshoulder") || semantic == QLatin1String("rightshoulder")
        || semantic == QLatin1String("lefttrigger") || semantic == QLatin1String("righttrigger")) {
        const bool trigger = semantic.endsWith(QLatin1String("trigger"));
        return {trigger ? QStringLiteral("trigger") : QStringLiteral("shoulder"), {}, label};
    }
    static const QStringList sticks = {QStringLiteral("leftx"),  QStringLiteral("rightx"),
                                       QStringLiteral("lefty"),  QStringLiteral("righty"),
                                       QStringLiteral("leftstick"), QStringLiteral("rightstick")};
    if (sticks.contains(semantic)) {
        // The side comes from the prefix and the code from the last letter: "righty" gives stick R
        // vertical, "leftstick" gives L press.
        const QString side = semantic.startsWith(QLatin1String("left")) ? QStringLiteral("L") : QStringLiteral("R");
        const QString code = semantic.endsWith(QLatin1Char('x'))   ? QStringLiteral("horizontal")
                             : semantic.endsWith(QLatin1Char('y')) ? QStringLiteral("vertical")
                                                                   : QStringLiteral("press");
        return {QStringLiteral("stick"), code, side};
    }
    if (semantic == QLatin1String("dpup") || semantic == QLatin1String("dpdown") || semantic == QLatin1String("dpleft")
        || semantic == QLatin1String("dpright"))
        return {QStringLiteral("dpad"), QStringLiteral("arrow-") + semantic.mid(2), {}};
    if (semantic == QLatin1String("start") || semantic == QLatin1String("back") || semantic == QLatin1String("guide"))
        return {QStringLiteral("button"), {}, label};
    return {};
}

// Mouse rules; may rewrite the map's "label".
Glyph mouseGlyph(QVariantMap &element, int kind, int index)
{
    static const char *const buttonCodes[] = {"left", "right", "middle", "back", "forward"};
    static const char *const buttonLabels[] = {"Left mouse button", "Right mouse button", "Middle mouse button",
                                               "Mouse button 4", "Mouse button 5"};
    const bool virtualWindow = element.value(QStringLiteral("virtualWindow")).toBool();
    // On a virtual window, button 1 is drawn as a click outside with its label unchanged; this
    // test has to precede the button table, which would otherwise call it the right button.
    if (kind == 1 && index == 1 && virtualWindow)
        return {QStringLiteral("mouse"), QStringLiteral("outside"), {}};
    if (kind == 1) {
        if (index < 0 || index > 4)
            return {};
        Glyph glyph{QStringLiteral("mouse"), QLatin1String(buttonCodes[index]), {}};
        element.insert(QStringLiteral("label"), QLatin1String(buttonLabels[index]));
        // A window set to use the right button shows button 0 as the right button, in both code
        // and label.
        if (index == 0 && virtualWindow && element.value(QStringLiteral("rightWindowButton")).toBool()) {
            glyph.code = QStringLiteral("right");
            element.insert(QStringLiteral("label"), QStringLiteral("Right mouse button"));
        }
        return glyph;
    }
    if (kind == 3 && (index == 2 || index == 3)) {
        const bool vertical = index == 2;
        const double scale = element.value(QStringLiteral("scale"), 1.0).toDouble();
        const int mode = element.value(QStringLiteral("mode"), 0).toInt();
        Glyph glyph{QStringLiteral("mouse"), vertical ? QStringLiteral("wheel") : QStringLiteral("wheel-horizontal"), {}};
        // Modes 4 and 5 split the wheel into one direction chosen by the sign of scale: a vertical
        // wheel with scale -1 gives code "wheel-down" and label "Wheel down", while scale 0 or
        // above gives up or right.
        if (mode == 4 || mode == 5) {
            const QString direction = scale < 0 ? (vertical ? QStringLiteral("down") : QStringLiteral("left"))
                                                : (vertical ? QStringLiteral("up") : QStringLiteral("right"));
            glyph.code += QLatin1Char('-') + direction;
            element.insert(QStringLiteral("label"), QStringLiteral("Wheel %1").arg(direction));
        } else {
            element.insert(QStringLiteral("label"),
                           vertical ? QStringLiteral("Mouse wheel") : QStringLiteral("Horizontal mouse wheel"));
        }
        return glyph;
    }
    // Checked after the wheel branch, so Relative indices 2 and 3 never reach it; indices 0 and 1
    // of Relative or Absolute elements become move-x and move-y.
    if ((kind == 3 || kind == 4) && (index == 0 || index == 1))
        return {QStringLiteral("mouse"), index == 0 ? QStringLiteral("move-x") : QStringLiteral("move-y"), {}};
    return {};
}

} // namespace

QVariantMap elementLabel(QVariantMap element)
{
    const int kind = element.value(QStringLiteral("elementKind"), -1).toInt();
    // "elementIndex" wins over "index" when both are present; a missing index is -1, which matches
    // none of the keyboard or mouse ranges.
    const int index = element.value(QStringLiteral("elementIndex"), element.value(QStringLiteral("index"), -1)).toInt();
    const QString semantic = element.value(QStringLiteral("semantic")).toString();
    const QString family = element.value(QStringLiteral("family"), QStringLiteral("none")).toString();
    const QString label = element.value(QStringLiteral("label")).toString();

    Glyph glyph;
    // A keyboard flag or element kind 0 takes precedence over any family, so a key never gets
    // gamepad glyphs; the gamepad rules need a real family and a semantic, and the mouse rules
    // need deviceKind 1.
    if (element.value(QStringLiteral("keyboard")).toBool() || kind == 0)
        glyph = keyboardGlyph(index, label);
    else if (family != QLatin1String("none") && !family.isEmpty() && !semantic.isEmpty())
        glyph = gamepadGlyph(semantic, label);
    else if (element.value(QStringLiteral("deviceKind"), -1).toInt() == 1)
        glyph = mouseGlyph(element, kind, index);

    // All three keys are always written, empty when no rule set matched.
    element.insert(QStringLiteral("glyphType"), glyph.type);
    element.insert(QStringLiteral("glyphCode"), glyph.code);
    element.insert(QStringLiteral("glyphLabel"), glyph.label);
    return element;
}

// Kinds past the table show as "Input". Kinds above 5 other than Hat (9), unnamed ones included,
// append a one-based channel, so Note 60 on channel 0 reads "Note 60 · CH 1".
QString elementKindLabel(const protocol::InputElement &element)
{
    static const char *const kindNames[] = {"Key",     "Button", "Axis",  "Relative", "Absolute",      "Contact",
                                            "Note",    "CC",     "Pitch", "Hat",      "Poly pressure", "Channel pressure"};
    const std::uint32_t kind = element.kind();
    const QString name = kind < std::size(kindNames) ? QLatin1String(kindNames[kind]) : QStringLiteral("Input");
    QString text = QStringLiteral("%1 %2").arg(name).arg(element.index());
    if (kind > 5 && kind != 9)
        text += QStringLiteral(" \u00B7 CH %1").arg(quint64(element.channel()) + 1);
    return text;
}

// Button 3 on channel 0 gives "e:1:3:0"; elementControls uses it as the control id, so the format
// has to stay stable for live values and selections.
QString elementKey(const protocol::InputElement &element)
{
    return QStringLiteral("e:%1:%2:%3").arg(element.kind()).arg(element.index()).arg(element.channel());
}

} // namespace orvanel::InputNames
