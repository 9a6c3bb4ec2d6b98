#pragma once

#include <QString>

#include <stop_token>

namespace orvanel::packages {

constexpr qsizetype kContentEntryLimit = 400000;

// Makes everything below a package directory read-only (release false) or writable again for its
// owner (release true). A pre-walk first refuses links, special files, hard-linked files and trees
// past the entry limit, so a refused tree is left exactly as it was. The root itself is never changed.
void protectContent(const QString &root, bool release, std::stop_token stop, qsizetype entryLimit = kContentEntryLimit);

} // namespace orvanel::packages
