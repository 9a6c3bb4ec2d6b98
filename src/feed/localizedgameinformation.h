#pragma once

#include <QString>
#include <QVariantMap>

namespace orvanel {

// The seven presentation fields of a game-information map ("summary", "year", "yearByRegion",
// "genre", "manufacturer", "players", "dumpCredits") in their form for the locale: each from the
// first language of the locale's candidates (ending with "en") whose block under "locales" has a
// non-null value for it, else the map's own non-null value; absent otherwise. Nothing else is
// copied. Never fails.
QVariantMap localizedGameInformation(const QVariantMap &information, const QString &locale);

} // namespace orvanel
