#pragma once

#include "updaterasset.h"

#include <QByteArray>
#include <QList>

// The release list of an update channel ("releases.<channel>.json"): {"Assets": [asset, ...]}, the
// form the publisher's release index has. The updater framework reads it as data; whether it may
// be trusted is the application's question, answered before anything is installed.
namespace orvanel::platform {

inline constexpr qint64 kMaxReleaseListBytes = 16 * 1024 * 1024;

// The assets in list order. A member that is absent reads as an empty text (Size as 0); a member of
// the wrong type, an element that is not an object, a list that is not a JSON object with an
// "Assets" array or one larger than kMaxReleaseListBytes throws std::runtime_error
// "Invalid release list".
QList<UpdaterAsset> parseReleaseList(const QByteArray &bytes);

} // namespace orvanel::platform
