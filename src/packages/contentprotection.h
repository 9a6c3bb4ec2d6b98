#pragma once

#include <QString>

#include <functional>
#include <stop_token>

namespace orvanel::packages {

constexpr qsizetype kContentEntryLimit = 400000;

// Makes everything below a package directory read-only (release false) or writable again for its
// owner (release true). A pre-walk first refuses links, special files, hard-linked files and trees
// past the entry limit, so a refused tree is left exactly as it was. The root itself is never changed.
// The changes then go through descriptors opened step by step from the root without following any
// link, so an entry swapped for a link after the pre-walk cannot redirect a change outside the
// tree. `checked` runs between the two (tests swap entries there).
void protectContent(const QString &root, bool release, std::stop_token stop, qsizetype entryLimit = kContentEntryLimit,
                    const std::function<void()> &checked = {});

} // namespace orvanel::packages
