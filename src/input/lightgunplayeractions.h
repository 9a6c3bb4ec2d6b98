#pragma once

#include "inputbindingdocument.h"
#include "input_profile.h"

// The light-gun button bindings the system itself put into a draft and may take away again: a
// player's default pointer buttons (through the game window's pointer, as the default profile has
// them) and the mouse trigger bindings the aim configuration creates.
namespace orvanel::inputedits {

QList<int> defaultPointerButtons(const InputBindingDocument &document, const QString &xAction, const QString &yAction);
QList<int> triggerBinding(const InputBindingDocument &document, const QString &playerId);

// The binding of a player's trigger action to a mouse's first button.
harlix::input_binding mouseTriggerBinding(const std::string &action, const std::string &role);

// "orvanel-trigger-<player>-": the id prefix of a player's mouse trigger roles.
QString triggerRolePrefix(const QString &playerId);

} // namespace orvanel::inputedits
