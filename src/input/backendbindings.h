#pragma once

#include "inputbindingdocument.h"

// Default bindings through the roles of one input backend, above all the game window's own mouse
// ("viper-window"): whether the default profile has one for an action, copying it (and its role)
// into the draft, restoring a player's window-mouse aim and clearing window-mouse bindings.
namespace orvanel::inputedits {

bool usesBackend(const InputBindingDocument &document, const QString &action, const QString &backend);
bool bindBackend(InputBindingDocument &document, const QString &action, const QString &backend);
bool restoreWindowMouse(InputBindingDocument &document, const QString &xAction, const QString &yAction,
                        QString &message);
bool clearSystemPointers(InputBindingDocument &document, const QStringList &groups);

} // namespace orvanel::inputedits
