#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// What the game pages show of a game, with the corrections and banners the release feed carries.
namespace orvanel::feed {

// The game's presentation fields for the locale: the built-in information, overlaid with the
// game's own, overlaid with the feed's first game information entry for exactly this id, less the
// fields that entry clears.
QVariantMap gamePresentation(const QJsonObject &feed, const QString &locale, const QString &gameId,
                             const QVariantMap &information, const QVariantMap &builtIn);

// The file URL (as text) of the first banner of the game that exists as a regular file in the
// snapshot folder; a null text when there is none.
QString gameBanner(const QJsonObject &feed, const QString &snapshotDirectory, const QString &gameId);

} // namespace orvanel::feed
