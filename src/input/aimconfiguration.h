#pragma once

#include "inputbindingdocument.h"

// Turns the aiming dialog's configuration into one light-gun player's aim mapping of the draft:
// the aiming device's role, the aim's axes, response, calibration and game screen, the screens'
// display bindings, and optionally the player's mouse trigger. Works on a decoded copy and stores
// it only when it encodes, so a refusal leaves the document as it was.
namespace orvanel::inputedits {

bool setAimConfiguration(InputBindingDocument &document, const QString &xAction, const QString &yAction,
                         const protocol::InputDevice &device, const QJsonObject &values, bool duplicateDevice,
                         const RoleAssignments &manualAssignments, QString &manualRole, QString &error);

} // namespace orvanel::inputedits
