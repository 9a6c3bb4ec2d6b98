#pragma once

#include "inputbindingdocument.h"

// Head position: one group of the catalogue's "position" section (a lean and a crouch action with
// their recenter action) fed from two axes of one device, written into the draft as two position
// mappings through a decode, change and encode, and removed again.
namespace orvanel::inputedits {

bool setPositionConfiguration(InputBindingDocument &document, const QJsonObject &group,
                              const protocol::InputDevice &device, const QJsonObject &values, bool duplicateDevice,
                              const RoleAssignments &roleAssignments, QString &manualRole, QString &error);
bool resetPosition(InputBindingDocument &document, const QJsonObject &group);

} // namespace orvanel::inputedits
