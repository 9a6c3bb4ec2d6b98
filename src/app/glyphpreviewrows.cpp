/*
 * Builds fixed sample bindings for the glyph preview. key, mouse and controller each assemble the
 * map a binding of that device kind carries and pass it through InputNames::elementLabel, which
 * completes it with glyph fields. plain builds a bare map without that call. row pairs a title
 * with its bindings, and glyphPreviewRows returns eleven such rows in a fixed order.
 */
#include "glyphpreviewrows.h"

#include "inputnames.h"

#include <QCoreApplication>

namespace orvanel::startup {

namespace {

// The element index is the usage number given. directional defaults to false and output to 1;
// Steering passes -1 for A and Left and 1 for D and Right.
QVariantMap key(const char *name, int usage, bool directional = false, int output = 1)
{
    // Keyboard bindings carry a keyboard flag and element kind 0 instead of a device kind.
    return InputNames::elementLabel({{QStringLiteral("keyboard"), true},
                                     {QStringLiteral("elementKind"), 0},
                                     {QStringLiteral("elementIndex"), usage},
                                     {QStringLiteral("label"), QString::fromLatin1(name)},
                                     {QStringLiteral("available"), true},
                                     {QStringLiteral("directional"), directional},
                                     {QStringLiteral("output"), output}});
}

// Device kind 1 with the given element kind, index, mode and scale. The Mouse wheel row pairs
// scales 1.0 and -1.0 on the same element for its two directions.
QVariantMap mouse(int elementKind, int elementIndex, int mode, double scale)
{
    // Each mouse binding carries the same device name, alias and label, so the bindings of a row
    // differ only in their element fields.
    return InputNames::elementLabel({{QStringLiteral("deviceKind"), 1},
                                     {QStringLiteral("elementKind"), elementKind},
                                     {QStringLiteral("elementIndex"), elementIndex},
                                     {QStringLiteral("mode"), mode},
                                     {QStringLiteral("scale"), scale},
                                     {QStringLiteral("deviceName"), QStringLiteral("Mouse")},
                                     {QStringLiteral("deviceAlias"), QStringLiteral("Mouse")},
                                     {QStringLiteral("label"), QStringLiteral("Mouse input")},
                                     {QStringLiteral("available"), true}});
}

// The device name serves as both name and alias, and semantic names the control within the family.
QVariantMap controller(const char *family, const char *device, const char *semantic, const QString &label)
{
    return InputNames::elementLabel({{QStringLiteral("family"), QString::fromLatin1(family)},
                                     {QStringLiteral("deviceName"), QString::fromLatin1(device)},
                                     {QStringLiteral("deviceAlias"), QString::fromLatin1(device)},
                                     {QStringLiteral("semantic"), QString::fromLatin1(semantic)},
                                     {QStringLiteral("label"), label},
                                     {QStringLiteral("available"), true}});
}

// Not passed through elementLabel, so these bindings carry no glyph fields. The custom controller
// passes false, so the preview includes an unavailable binding.
QVariantMap plain(const char *device, const QString &label, bool available)
{
    return {{QStringLiteral("deviceName"), QString::fromLatin1(device)},
            {QStringLiteral("label"), label},
            {QStringLiteral("available"), available}};
}

QVariantMap row(const char *label, QVariantList bindings)
{
    // The bindings list is stored as given, in the order of the call.
    return {{QStringLiteral("label"), QString::fromLatin1(label)}, {QStringLiteral("bindings"), bindings}};
}

} // namespace

QVariantList glyphPreviewRows()
{
    // The titles and the names the badges show are translated where they are drawn; marked here
    // so that they reach the catalogue.
    static const char *const shownTexts[] = {
        QT_TRANSLATE_NOOP("Orvanel", "Start button"), QT_TRANSLATE_NOOP("Orvanel", "Steering"),
        QT_TRANSLATE_NOOP("Orvanel", "Accelerator"),  QT_TRANSLATE_NOOP("Orvanel", "Brake"),
        QT_TRANSLATE_NOOP("Orvanel", "Keyboard"),     QT_TRANSLATE_NOOP("Orvanel", "Mouse"),
        QT_TRANSLATE_NOOP("Orvanel", "Mouse wheel"),  QT_TRANSLATE_NOOP("Orvanel", "Other inputs"),
        QT_TRANSLATE_NOOP("Orvanel", "Custom controller"),
        QT_TRANSLATE_NOOP("Orvanel", "Button 17"),    QT_TRANSLATE_NOOP("Orvanel", "Left stick · horizontal"),
    };
    // The array exists only for the translation markers; Q_UNUSED keeps the compiler from warning
    // about it.
    Q_UNUSED(shownTexts);

    // Spaced separator for two-part labels, as in "Note 38 · CH 10".
    const QString middleDot = QStringLiteral(" \u00b7 ");
    // Controller rows reuse one device per family, so a family's badges can be compared side by
    // side.
    return {
        row("Start button", {key("Return", 40), key("Digit1", 30), key("NumpadEnter", 88),
                             controller("xbox", "Elite 2", "start", QStringLiteral("Menu"))}),
        row("Steering", {key("A", 4, true, -1), key("Left", 80, true, -1), key("D", 7, true, 1), key("Right", 79, true, 1),
                         controller("xbox", "Elite 2", "leftx", QStringLiteral("Left stick") + middleDot + QStringLiteral("horizontal"))}),
        row("Accelerator", {key("W", 26), key("Up", 82), controller("xbox", "Elite 2", "righttrigger", QStringLiteral("RT"))}),
        row("Brake", {key("S", 22), key("Down", 81), controller("xbox", "Elite 2", "lefttrigger", QStringLiteral("LT"))}),
        row("Keyboard", {key("LeftControl", 224), key("RightControl", 228), key("Space", 44), key("Numpad1", 89), key("F1", 58)}),
        row("Mouse", {mouse(1, 0, 0, 1.0), mouse(1, 1, 0, 1.0), mouse(1, 2, 0, 1.0), mouse(1, 3, 0, 1.0), mouse(1, 4, 0, 1.0)}),
        row("Mouse wheel", {mouse(3, 2, 4, 1.0), mouse(3, 2, 4, -1.0), mouse(3, 3, 4, -1.0), mouse(3, 3, 4, 1.0)}),
        row("Xbox", {controller("xbox", "Elite 2", "south", QStringLiteral("A")),
                     controller("xbox", "Elite 2", "leftshoulder", QStringLiteral("LB")),
                     controller("xbox", "Elite 2", "rightshoulder", QStringLiteral("RB"))}),
        row("PlayStation", {controller("playstation", "DS4", "west", QStringLiteral("Square")),
                            controller("playstation", "DS4", "leftshoulder", QStringLiteral("L1")),
                            controller("playstation", "DS4", "righttrigger", QStringLiteral("R2"))}),
        row("Switch", {controller("switch", "Switch Pro", "east", QStringLiteral("A")),
                       controller("switch", "Switch Pro", "leftshoulder", QStringLiteral("L")),
                       controller("switch", "Switch Pro", "righttrigger", QStringLiteral("ZR"))}),
        row("Other inputs", {plain("Custom controller", QStringLiteral("Button 17"), false),
                             plain("MIDI", QStringLiteral("Note 38") + middleDot + QStringLiteral("CH 10"), true)}),
    };
}

} // namespace orvanel::startup
