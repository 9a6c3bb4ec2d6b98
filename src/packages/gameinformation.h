#pragma once

#include <QString>

namespace orvanel::packages {

struct Manifest;

// Checks the information files of an unpacked game package before a core sees them: the definition
// (required, 1 MiB), the fallback information (a JSON object, 1 MiB), the banner (20 MiB) and the
// input defaults (8 MiB), each a declared file of the manifest. Throws Error with the first failure.
void readGameInformation(const Manifest &manifest, const QString &packageRoot);

} // namespace orvanel::packages
