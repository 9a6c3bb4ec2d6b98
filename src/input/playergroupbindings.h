#pragma once

#include "inputbindingdocument.h"

// Everything a draft binds to one player group: the bindings, aims and head-position entries of
// the catalogue actions whose "group" is that player's ("p1" to "p4").
namespace orvanel::inputedits {

bool hasGroupBindings(const InputBindingDocument &document, const QString &group);
bool clearPlayerBindings(InputBindingDocument &document, const QString &group);

// The ids of the catalogue actions whose "group" is the string `group`.
QSet<QString> groupActions(const QJsonArray &actions, const QStringList &groups);

} // namespace orvanel::inputedits
