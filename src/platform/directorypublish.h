#pragma once

#include <QString>

namespace orvanel::platform {

// Moves a finished folder to its final name in one step, failing when anything exists under that
// name already. (A plain rename would silently replace an empty folder.)
bool publishDirectory(const QString &from, const QString &to);

} // namespace orvanel::platform
