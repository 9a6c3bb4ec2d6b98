#pragma once

#include <QString>

namespace orvanel::packages {

class Registry;

// Whether a path lies in a folder whose content the package library manages and deletes with its
// packages: the library root, the game installation directory chosen in "storage/game-installation",
// or the storage root of any installed package. Compared on canonical paths, so links lead to where
// they point, with the platform's letter case rule; a path or folder that does not exist is in none.
bool isInsideDirectory(const Registry &registry, const QString &path);

} // namespace orvanel::packages
