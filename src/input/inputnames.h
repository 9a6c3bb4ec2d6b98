#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>

namespace orvanel {
class LiveInput;
} // namespace orvanel

namespace orvanel::protocol {
class InputDevice;
class InputElement;
} // namespace orvanel::protocol

// The words and glyphs the binding editor shows for controllers and their elements. Stateless:
// every function is re-entrant and the tables behind them are constant.
namespace orvanel::InputNames {

// One controller family: its id, display label, the gamepad type the input backend reports for
// it, its face-button glyphs and its drawing.
struct ControllerFamily {
    const char *id;
    const char *label;
    const char *mappingType;
    const char *glyphFamily;
    const char *diagram;
};

// How one device is drawn and named: its family, the family's label, the set of face-button
// glyphs and the drawing used for it.
struct ControllerLayout {
    QString id = QStringLiteral("unmapped");
    QString label;
    QString glyphFamily = QStringLiteral("none");
    QString diagram = QStringLiteral("none");
    bool identified = false;
};

// The family of a device: by its USB ids first, then by the gamepad type the backend reports.
// Anything that is not an "sdl3" game controller is "unmapped".
ControllerLayout layoutOf(const protocol::InputDevice *device);

// The layout of one family row; a single Joy-Con held upright gets the "-vertical" drawing.
ControllerLayout layoutFromFamily(const ControllerFamily &family, const protocol::InputDevice &device);

// A short model label ("Elite 2", "DualSense") for a name a controller reports, or the name itself.
QString controllerModel(const QString &name);

// Where a back button sits ("rear-left-upper", "front-right" ...); empty unless "paddle1" to "paddle4".
QString paddlePosition(const ControllerLayout &layout, const QString &semantic);

// Whether the family's drawing has a place for this element.
bool familyHasElement(const ControllerLayout &layout, const QString &semantic);

// The stored form of a chosen device: "backend", "key", "kind" and "midi" of its device entry.
QVariantMap deviceIdentity(const QVariantMap &device);

// Finds a stored device again among the current device entries: by a unique identity, else by
// its token (0 for none); empty when no device qualifies or the identity is the keyboard.
QString resolveDeviceId(const QVariantList &devices, const QVariantMap &identity, std::uint64_t token);

// Completes an element descriptor map with "glyphType", "glyphCode" and "glyphLabel" (always all
// three) and, for mouse buttons and wheels, rewrites "label". Absent keys take their defaults.
QVariantMap elementLabel(QVariantMap element);

// The place of a face button among "south", "east", "west" and "north" (0 to 3), -1 for any other
// semantic.
int faceButtonIndex(const QString &semantic);

// The name of a gamepad element ("south", "leftshoulder", "paddle2" ...) on this layout's family;
// a semantic without a name comes back unchanged.
QString gamepadButtonName(const ControllerLayout &layout, const QString &semantic);

// "Button 3", "Note 60 · CH 1": the kind name and index, with the channel for MIDI kinds.
QString elementKindLabel(const protocol::InputElement &element);

// "e:<kind>:<index>:<channel>": names one element of a device in live values and selections.
QString elementKey(const protocol::InputElement &element);

// The basic description of every element of a device ("id", "semantic", "kind", "label",
// "bindable", "elementKind", "index", "channel"), in element order; empty for no device or MIDI.
// The action kind is the selected action's kind, -1 when none is selected.
QVariantList elementControls(const protocol::InputDevice *device, int actionKind);

// Whether an element of this device can drive an action of the given kind.
bool elementBindable(const protocol::InputDevice &device, const protocol::InputElement &element, int actionKind);

// The element descriptions completed with the device's names, family, drawing place and glyphs.
QVariantList deviceControls(const protocol::InputDevice *device, int actionKind);

// The device list of the live inventory: input devices ("d:<id>", keyboards left out) followed by
// MIDI ports, an open port once per endpoint ("m:<endpoint>"), a closed one by its key ("p:...").
QVariantList deviceEntries(const LiveInput &liveInput);

} // namespace orvanel::InputNames
