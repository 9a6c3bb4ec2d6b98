/*
 * Builds what a game page shows by layering built-in information, the game's own information and
 * the feed's matching presentation entry, and finds the game's banner file in a downloaded
 * snapshot folder. Both functions scan the feed's "presentation" array and compare gameId exactly,
 * so letter case matters.
 */
#include "gamepresentation.h"

#include "localizedgameinformation.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>

namespace orvanel::feed {

namespace {

// Keys in the layer replace those already in result, and keys the layer lacks keep their earlier
// value. Nothing is removed here.
void overlay(QVariantMap &result, const QVariantMap &layer)
{
    for (auto it = layer.begin(); it != layer.end(); ++it)
        result.insert(it.key(), it.value());
}

} // namespace

QVariantMap gamePresentation(const QJsonObject &feed, const QString &locale, const QString &gameId,
                             const QVariantMap &information, const QVariantMap &builtIn)
{
    QVariantMap result = localizedGameInformation(builtIn, locale);
    overlay(result, localizedGameInformation(information, locale));
    for (const QJsonValue value : feed.value(QLatin1String("presentation")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("gameId")) != QJsonValue(gameId))
            continue;
        overlay(result, localizedGameInformation(entry.toVariantMap(), locale));
        // Cleared fields are removed after the overlay, so a field is dropped even when the
        // built-in information or the game's own information supplied it.
        for (const QJsonValue field : entry.value(QLatin1String("clearFields")).toArray())
            result.remove(field.toString());
        break; // only the first entry of a game counts
    }
    return result;
}

// An empty snapshot folder returns a null text at once, without touching the disk. Unlike
// gamePresentation, the scan goes on past an entry whose banner file is missing.
QString gameBanner(const QJsonObject &feed, const QString &snapshotDirectory, const QString &gameId)
{
    if (snapshotDirectory.isEmpty())
        return QString();
    for (const QJsonValue value : feed.value(QLatin1String("presentation")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("gameId")) != QJsonValue(gameId) || !entry.contains(QLatin1String("banner")))
            continue;
        const QString path = QDir(snapshotDirectory)
                                 .filePath(entry.value(QLatin1String("banner")).toObject().value(QLatin1String("path")).toString());
        const QFileInfo file(path);
        if (file.isFile())
            return QUrl::fromLocalFile(path).toString();
    }
    return QString();
}

} // namespace orvanel::feed
