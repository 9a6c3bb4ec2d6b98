/*
 * Builds the element and device lists the binding editor shows from the live protocol inventory.
 * elementControls walks a device's elements once, giving each a key, a kind, a fallback label and,
 * on an sdl3 game controller, a semantic taken from the fixed button and axis order.
 * elementBindable decides per element whether the selected action kind may use it. deviceControls
 * layers the device's layout, names and glyphs on top and hands each map to elementLabel last.
 * deviceEntries reads the same inventory to list devices and MIDI ports, hiding devices already
 * represented by a MIDI port and dropping repeated ids.
 */
#include "inputnames.h"

#include "liveinput.h"
#include "orvanel_protocol.pb.h"

#include <QCoreApplication>
#include <QSet>

#include <array>

namespace orvanel::InputNames {

namespace {

// The button numbers of an "sdl3" game controller, in the backend's order.
const std::array<QString, 26> &gamepadButtons()
{
    // Indexed directly by a button element's index, so entry 0 is button 0; moving an entry
    // renames every later button. Indices of 26 and above get no semantic and keep their kind
    // label.
    static const std::array<QString, 26> names = {
        QStringLiteral("south"),        QStringLiteral("east"),          QStringLiteral("west"),
        QStringLiteral("north"),        QStringLiteral("back"),          QStringLiteral("guide"),
        QStringLiteral("start"),        QStringLiteral("leftstick"),     QStringLiteral("rightstick"),
        QStringLiteral("leftshoulder"), QStringLiteral("rightshoulder"), QStringLiteral("dpup"),
        QStringLiteral("dpdown"),       QStringLiteral("dpleft"),        QStringLiteral("dpright"),
        QStringLiteral("misc1"),        QStringLiteral("paddle1"),       QStringLiteral("paddle2"),
        QStringLiteral("paddle3"),      QStringLiteral("paddle4"),       QStringLiteral("touchpad"),
        QStringLiteral("misc2"),        QStringLiteral("misc3"),         QStringLiteral("misc4"),
        QStringLiteral("misc5"),        QStringLiteral("misc6"),
    };
    return names;
}

// Buttons, axes and every MIDI kind drive digital and analog actions alike.
bool digitalOrAnalog(quint32 kind)
{
    // Kinds 1, 2 and 6 to 11, which elementKindLabel names Button, Axis, Note, CC, Pitch, Hat,
    // Poly pressure and Channel pressure; Key (0), Relative (3), Absolute (4), Contact (5) and
    // anything above 11 are excluded.
    return kind == 1 || kind == 2 || (kind >= 6 && kind <= 11);
}

QString decimal(quint64 value)
{
    return QString::number(value);
}

QString text(const std::string &bytes)
{
    return QString::fromStdString(bytes);
}

} // namespace

// Action kind 0 accepts the digital-or-analog kinds plus Relative, 1 and 4 accept only the
// digital-or-analog kinds, 2 only Relative (3) and 3 only Absolute (4). Any other value, including
// the -1 used when no action is selected, makes every element unbindable.
bool elementBindable(const protocol::InputDevice &device, const protocol::InputElement &element, int actionKind)
{
    const quint32 kind = element.kind();
    switch (actionKind) {
    case 0:
        // A mouse's own motion would make a digital action fire whenever the pointer moves.
        if (kind == 3)
            return !(device.kind() == 1 && element.index() <= 1);
        return digitalOrAnalog(kind);
    case 1:
    case 4:
        return digitalOrAnalog(kind);
    case 2:
        return kind == 3;
    case 3:
        return kind == 4;
    default:
        return false;
    }
}

QVariantList elementControls(const protocol::InputDevice *device, int actionKind)
{
    QVariantList controls;
    // A null device and a MIDI device (kind 5) both yield an empty list, so deviceControls has
    // nothing to complete for them.
    if (!device || device->kind() == 5)
        return controls;
    // Semantics are assigned only on a kind 2 device served by the sdl3 backend; elements of any
    // other device keep their kind label and an empty semantic, which later keeps elementLabel
    // away from the gamepad glyph rules.
    const bool gamepad = device->kind() == 2 && device->backend() == "sdl3";
    // Axis order for the same controllers; indices 4 and 5 are reported with kind "trigger"
    // instead of "axis".
    static const QString axes[] = {QStringLiteral("leftx"), QStringLiteral("lefty"), QStringLiteral("rightx"),
                                   QStringLiteral("righty"), QStringLiteral("lefttrigger"),
                                   QStringLiteral("righttrigger")};
    controls.reserve(device->elements_size());
    for (const protocol::InputElement &element : device->elements()) {
        QString kind = QStringLiteral("axis");
        QString label = elementKindLabel(element);
        QString semantic;
        // Button, Note and Hat elements count as buttons; every other kind, keys and relative
        // motion included, is reported as an axis unless an sdl3 trigger overrides it.
        if (element.kind() == 1 || element.kind() == 6 || element.kind() == 9)
            kind = QStringLiteral("button");
        if (gamepad) {
            if (element.kind() == 1 && element.index() < gamepadButtons().size()) {
                semantic = gamepadButtons()[element.index()];
            } else if (element.kind() == 2 && element.index() < 6) {
                semantic = axes[element.index()];
                if (element.index() >= 4)
                    kind = QStringLiteral("trigger");
            }
        }
        // An empty label marks the element as named by its semantic: deviceControls fills it from
        // gamepadButtonName, so button 1 ("east") on a Switch layout ends up as "A" instead of
        // "Button 1".
        if (!semantic.isEmpty())
            label.clear();
        controls.append(QVariantMap{
            {QStringLiteral("id"), elementKey(element)},
            {QStringLiteral("semantic"), semantic},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("label"), label},
            {QStringLiteral("bindable"), elementBindable(*device, element, actionKind)},
            {QStringLiteral("elementKind"), element.kind()},
            {QStringLiteral("index"), element.index()},
            {QStringLiteral("channel"), element.channel()},
        });
    }
    return controls;
}

QVariantList deviceControls(const protocol::InputDevice *device, int actionKind)
{
    QVariantList controls;
    if (!device)
        return controls;
    const ControllerLayout layout = layoutOf(device);
    const QString name = text(device->name());
    // An identified layout supplies its family label; otherwise the alias falls back to the short
    // model name derived from the reported name.
    const QString alias = layout.identified ? layout.label : controllerModel(name);
    QString glyphFamily = layout.glyphFamily;
    // A single Joy-Con held sideways shows its own face glyphs; the right one borrows the
    // GameCube set, whose lettering matches its buttons.
    if (layout.diagram == QLatin1String("joycon-left"))
        glyphFamily = QStringLiteral("joycon-left");
    else if (layout.diagram == QLatin1String("joycon-right"))
        glyphFamily = QStringLiteral("gamecube");
    // The same "d:<id>" form deviceEntries gives this device, so a control can be matched back to
    // its entry.
    const QString deviceId = QStringLiteral("d:") + decimal(device->id());
    const QVariantList basic = elementControls(device, actionKind);
    controls.reserve(basic.size());
    for (const QVariant &entry : basic) {
        QVariantMap control = entry.toMap();
        const QString semantic = control.value(QStringLiteral("semantic")).toString();
        // Only labels cleared by elementControls are empty, so kind labels such as "Button 30"
        // survive untouched.
        if (control.value(QStringLiteral("label")).toString().isEmpty())
            control.insert(QStringLiteral("label"), gamepadButtonName(layout, semantic));
        // "family" keeps the layout's own glyph set while "glyphFamily" carries the Joy-Con
        // substitution; elementLabel tests only "family" against "none" to choose the gamepad
        // rules, so an unmapped device with its default "none" falls through to the mouse rules.
        control.insert(QStringLiteral("family"), layout.glyphFamily);
        control.insert(QStringLiteral("deviceId"), deviceId);
        control.insert(QStringLiteral("deviceName"), name);
        control.insert(QStringLiteral("deviceAlias"), alias);
        control.insert(QStringLiteral("profile"), layout.id);
        control.insert(QStringLiteral("position"), paddlePosition(layout, semantic));
        control.insert(QStringLiteral("glyphFamily"), glyphFamily);
        control.insert(QStringLiteral("diagram"), familyHasElement(layout, semantic));
        control.insert(QStringLiteral("available"), true);
        // deviceKind has to be in the map before elementLabel runs, because a value of 1 there is
        // what selects the mouse glyphs and label rewrites.
        control.insert(QStringLiteral("deviceKind"), device->kind());
        // elementLabel goes last because it reads the keys set above and may overwrite "label" for
        // mouse buttons and wheels.
        controls.append(elementLabel(std::move(control)));
    }
    return controls;
}

QVariantList deviceEntries(const LiveInput &liveInput)
{
    const protocol::InputCatalog &catalog = liveInput.inventory();
    // MIDI entries are built first because the device ids they reference fill tokens, which the
    // device loop below needs in order to skip the matching input devices.
    QSet<quint64> tokens;
    QVariantList midi;
    for (const protocol::MidiPort &port : catalog.midi_ports()) {
        if (port.open()) {
            // An open port is listed through its endpoints; one matching none is not listed.
            for (const protocol::MidiPort &endpoint : catalog.midi_endpoints()) {
                if (endpoint.key() != port.key())
                    continue;
                // A zero device id is never recorded, so a port or endpoint without a linked
                // device cannot hide a real device.
                if (endpoint.device_id() != 0)
                    tokens.insert(endpoint.device_id());
                // Each matching endpoint gets "m:<endpoint id>"; its token is the linked device id
                // as text, "0" when there is none.
                midi.append(QVariantMap{
                    {QStringLiteral("id"), QStringLiteral("m:") + decimal(endpoint.endpoint_id())},
                    {QStringLiteral("name"), text(endpoint.name())},
                    {QStringLiteral("token"), decimal(endpoint.device_id())},
                    {QStringLiteral("key"), text(endpoint.key())},
                    {QStringLiteral("endpoint"), decimal(endpoint.endpoint_id())},
                    {QStringLiteral("midi"), true},
                    {QStringLiteral("virtual"), port.is_virtual()},
                    {QStringLiteral("error"), text(endpoint.error())},
                    {QStringLiteral("kind"), 5},
                });
            }
            continue;
        }
        // A closed port is listed once from its own fields, with endpoint "0".
        if (port.device_id() != 0)
            tokens.insert(port.device_id());
        // The key is the system's port name in whatever bytes it has: base64url keeps the id
        // printable and free of the separators the pages split on.
        const QByteArray key = QByteArray::fromStdString(port.key());
        midi.append(QVariantMap{
            {QStringLiteral("id"),
             QStringLiteral("p:")
                 + QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))},
            {QStringLiteral("name"), text(port.name())},
            {QStringLiteral("token"), decimal(port.device_id())},
            {QStringLiteral("key"), text(port.key())},
            {QStringLiteral("endpoint"), QStringLiteral("0")},
            {QStringLiteral("midi"), true},
            {QStringLiteral("virtual"), port.is_virtual()},
            {QStringLiteral("error"), text(port.error())},
            {QStringLiteral("kind"), 5},
        });
    }

    QVariantList entries;
    for (const protocol::InputDevice &device : catalog.devices()) {
        // The keyboard is the editor's own first entry; a MIDI device is shown by its port.
        if (device.kind() == 0 || tokens.contains(device.id()))
            continue;
        const QString name = text(device.name());
        // The window backend's first-player cursor is shown under a translated name instead of the
        // name it reports.
        const bool systemCursor = device.backend() == "viper-window" && device.key() == "window-p1";
        // Flags pointer-backend devices whose name contains XTEST or is exactly "Xvfb mouse"; they
        // stay in the list and only carry "diagnostic" true.
        const bool diagnostic = device.backend() == "pointer"
            && (name.contains(QLatin1String("XTEST")) || name == QLatin1String("Xvfb mouse"));
        entries.append(QVariantMap{
            {QStringLiteral("id"), QStringLiteral("d:") + decimal(device.id())},
            {QStringLiteral("name"), systemCursor ? QCoreApplication::translate("Orvanel", "System cursor") : name},
            {QStringLiteral("backend"), text(device.backend())},
            {QStringLiteral("pointerDomain"), int(device.pointer_domain())},
            {QStringLiteral("token"), decimal(device.id())},
            {QStringLiteral("key"), text(device.key())},
            {QStringLiteral("endpoint"), QStringLiteral("0")},
            {QStringLiteral("midi"), device.kind() == 5},
            {QStringLiteral("diagnostic"), diagnostic},
            {QStringLiteral("error"), QString()},
            {QStringLiteral("kind"), int(device.kind())},
        });
    }
    // Input devices come before MIDI entries in the result, and the first occurrence of an id wins
    // below.
    entries.append(midi);
    // A service may report a device, port or endpoint twice; the pages address entries by id, so
    // each is listed once, as first reported.
    QSet<QString> listed;
    QVariantList unique;
    // For example, an endpoint reported twice under endpoint id 7 produces "m:7" twice; only the
    // first map, with its name and error, is kept.
    for (const QVariant &entry : std::as_const(entries)) {
        const QString id = entry.toMap().value(QStringLiteral("id")).toString();
        if (listed.contains(id))
            continue;
        listed.insert(id);
        unique.append(entry);
    }
    return unique;
}

} // namespace orvanel::InputNames
