#pragma once

#include "orvanel_protocol.pb.h"

#include <QVariantMap>

#include <vector>

namespace orvanel {

// Fifteen synthetic game controllers, one per controller family the controller naming code knows
// (several Xbox One and DualSense models among them), as a core's input service would report them.
// The controller-profiles self-test shows each in the input pages without any device attached.
// Controls follow SDL 3's gamepad numbering: buttons 0 to 25, then axes 0 to 5; a single Joy-Con
// has its own eleven buttons and one stick.
std::vector<protocol::InputDevice> previewControllerFixtures();

// What the controller profile page is handed for one device: "id", "alias", "family" and "layout"
// of its controller layout (family id, label, glyph set, drawing) and "controls", its controls
// as the binding editor lists them for a button action.
QVariantMap controllerProfileRecord(const protocol::InputDevice &device);

} // namespace orvanel
