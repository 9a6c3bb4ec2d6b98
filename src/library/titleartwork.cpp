/*
 * Chooses the background image of a game family. titleKey names the family's row in the table, and
 * artworkOrder puts the member that row's image stands for first. artworkFor then takes the first
 * feed banner, then the first package banner, then the table's own file. The table is read once
 * from the program's resources and shared by every caller that passes no table of its own.
 */
#include "titleartwork.h"

#include "libraryresources.h"
#include "variantfields.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>

namespace orvanel::titleartwork {
namespace {

// The vertical focal point used whenever no source gives one: the image's middle.
constexpr double kMiddle = 0.5;

QVariantMap artwork(const QString &key, const QString &source, double focalY)
{
    return QVariantMap{{QStringLiteral("id"), key}, {QStringLiteral("source"), source}, {QStringLiteral("focalY"), focalY}};
}

} // namespace

const QJsonObject &builtInTable()
{
    // A function-local static: initialised exactly once, whichever thread asks first.
    static const QJsonObject table = [] {
        // The resources are registered before the file is opened from them.
        library::registerLibraryResources();
        QFile file(QStringLiteral(":/qt/qml/Orvanel/resources/game-backgrounds/title-artwork.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        // A parse error or a top-level array gives an empty object, the same as a missing file.
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return table;
}

QString titleKey(const GameDescriptor &game, const QJsonObject &table)
{
    // For example, system "igspc" with family "x" gives "igspc.x". A game without a family gives
    // "igspc.", which matches only a title of exactly that key.
    const QString byFamily = game.systemId + u'.' + fields::text(game.browser.value(QStringLiteral("family")));
    if (table.value(QLatin1StringView("titles")).toObject().contains(byFamily))
        return byFamily;
    const QJsonObject aliases = table.value(QLatin1StringView("aliases")).toObject();
    // An alias whose value is not a string gives an empty key.
    if (const auto alias = aliases.constFind(game.id); alias != aliases.constEnd())
        return alias->toString();
    return game.id;
}

QList<const GameDescriptor *> artworkOrder(QList<const GameDescriptor *> members, const QString &representativeId)
{
    std::stable_sort(members.begin(), members.end(), [&](const GameDescriptor *a, const GameDescriptor *b) {
        // An empty representative id marks no member as first, so the order is plain id order.
        const bool aFirst = !representativeId.isEmpty() && a->id == representativeId;
        const bool bFirst = !representativeId.isEmpty() && b->id == representativeId;
        if (aFirst != bFirst)
            return aFirst;
        // Because the sort is stable, members with equal ids keep their library order.
        return a->id < b->id;
    });
    return members;
}

QVariantMap artworkFor(const GameDescriptor &game, const QList<const GameDescriptor *> &members,
                       const std::function<QString(const QString &gameId)> &feedBanner, const QJsonObject &table)
{
    const QString key = titleKey(game, table);
    const QJsonObject title = table.value(QLatin1StringView("titles")).toObject().value(key).toObject();
    // A representative that is missing or not a string counts as none.
    const QJsonValue representative = title.value(QLatin1StringView("representativeId"));
    const QList<const GameDescriptor *> ordered =
        artworkOrder(members, representative.isString() ? representative.toString() : QString());

    if (feedBanner) {
        for (const GameDescriptor *member : ordered) {
            // The feed's own image has no focal point of its own: the middle.
            if (const QString banner = feedBanner(member->id); !banner.isEmpty())
                return artwork(key, banner, kMiddle);
        }
    }
    for (const GameDescriptor *member : ordered) {
        if (!member->banner.isEmpty())
            return artwork(key, member->banner, member->bannerFocalY);
    }
    // A key the table lacks gives an empty source, so no image, rather than a URL that names no
    // file.
    if (title.isEmpty())
        return artwork(key, QString(), kMiddle);
    const QJsonValue file = title.value(QLatin1StringView("file"));
    const QJsonValue focalY = title.value(QLatin1StringView("focalY"));
    // A title row whose file is not a string gives the bare folder URL, and a focalY that is not a
    // number falls back to the middle.
    return artwork(key, QStringLiteral("qrc:/game-backgrounds/") + (file.isString() ? file.toString() : QString()),
                   focalY.isDouble() ? focalY.toDouble() : kMiddle);
}

} // namespace orvanel::titleartwork
