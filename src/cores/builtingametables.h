#pragma once

#include "corerecords.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// The program's own game tables, "game-information.json" (manufacturer, year, players, genre and
// synopsis per arcade title, in several languages) and "game-compatibility.json" (a reviewed
// verdict per game id). Both are parsed once, on first use, and only read afterwards, from any
// thread.
namespace orvanel {

// The game's information map for the locale, from the built-in table.
QVariantMap gameInformationFromCatalog(const GameDescriptor &game, const QString &locale);

// The same against a given table root: the title found through the game's alias row, its own id,
// its browser family or (on "igspc") its short name; the fields for the locale; the overrides of
// the game's edition. An id outside its system, or a placeholder, gets an empty map.
QVariantMap matchGameInformation(const GameDescriptor &game, const QJsonObject &root, const QString &locale);

// "perfect" or "issues": the reviewed verdict for the game's id, else "perfect" only for a game
// whose own compatibility text is exactly "Perfect".
QString gameCompatibilityRating(const GameDescriptor &game);

} // namespace orvanel
