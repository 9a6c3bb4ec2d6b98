#pragma once

#include <QJsonValue>

namespace orvanel::feed {

// Validates an artifact record. Core form: {"locations": 1..8 of {"name", "url"}, "size" up to
// 256 GiB, "sha256"}; banner form: {"path" (a package path ending in png, jpg, jpeg or webp),
// "size" up to 20 MiB, "sha256"}. Throws packages::Error with the first rule broken.
void parseArtifact(const QJsonValue &value, bool banner);

} // namespace orvanel::feed
