#pragma once

#include "inputbindingdocument.h"

// The binding edits of InputBindingDocument: a learned input, a keyboard key, a changed key and a
// removed binding. They keep the per-version key sets and the 64-role and 512-binding limits but
// leave the full profile rules to the codec.
namespace orvanel::inputedits {

bool bindInput(InputBindingDocument &document, const QString &action, int index, const protocol::InputDevice &device,
               const protocol::InputElement &element, float liveDirection, bool manualAssignment,
               const RoleAssignments &roleAssignments, QString &assignedRole, QString &error, float outputDirection);
bool bindKey(InputBindingDocument &document, const QString &action, int index, unsigned usage, float outputDirection);
bool setKeyUsage(InputBindingDocument &document, int index, unsigned usage);
bool removeBinding(InputBindingDocument &document, int index);

// The default endpoint calibration of a binding as JSON.
QJsonObject defaultCalibration();

// The first free id "<prefix>1", "<prefix>2", ... among the ids of `roles`.
QString nextRoleId(const QJsonArray &roles, const QString &prefix);

} // namespace orvanel::inputedits
