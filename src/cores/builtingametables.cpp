/*
 * Looks up a game's descriptive information and compatibility verdict in two JSON tables compiled
 * into the program's resources. Each table is parsed on first access into a function-local static;
 * matchGameInformation does the lookup against any root, and gameInformationFromCatalog passes it
 * the built-in one. A missing or malformed resource yields an empty object, which makes every
 * lookup come back empty instead of failing.
 */
#include "builtingametables.h"

#include "coreresources.h"
#include "feed/localizedgameinformation.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace orvanel {
namespace {

QJsonObject readResourceObject(const QString &path)
{
    cores::registerCoreResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Invalid JSON gives a null document and a top-level array gives no object, so both end up as
    // an empty object.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Function-local statics: initialised exactly once even when two threads ask first at the same
// time, and never changed afterwards.
const QJsonObject &informationTable()
{
    static const QJsonObject root =
        readResourceObject(QStringLiteral(":/qt/qml/Orvanel/resources/game-information.json"));
    return root;
}

const QJsonObject &compatibilityTable()
{
    // Only the "games" member is kept; if it is missing, the table is empty and every game falls
    // back to its own compatibility text.
    static const QJsonObject games = readResourceObject(QStringLiteral(":/qt/qml/Orvanel/resources/game-compatibility.json"))
                                         .value(QLatin1StringView("games"))
                                         .toObject();
    return games;
}

} // namespace

QVariantMap gameInformationFromCatalog(const GameDescriptor &game, const QString &locale)
{
    return matchGameInformation(game, informationTable(), locale);
}

QVariantMap matchGameInformation(const GameDescriptor &game, const QJsonObject &root, const QString &locale)
{
    // Ids carry their system as a prefix: system "igspc" gives the prefix "igspc.", which
    // "igspc.pm2008-m203cn" starts with.
    const QString prefix = game.systemId + u'.';
    if (!game.id.startsWith(prefix) || game.placeholder)
        return {};

    const QJsonObject titles = root.value(QLatin1StringView("titles")).toObject();
    const QJsonObject aliases = root.value(QLatin1StringView("aliases")).toObject();
    // Lookup order is alias row, then own id, then browser family, then the short name; each later
    // step runs only while the current key has no title.
    QString key = aliases.contains(game.id) ? aliases.value(game.id).toString() : game.id;
    if (!titles.contains(key))
        key = prefix + game.browser.value(QStringLiteral("family")).toString();
    if (!titles.contains(key) && game.systemId == QLatin1StringView("igspc")) {
        // The IGS short name: "igspc.pm2008-m203cn" is a "igspc.pm2008".
        const QString rest = game.id.mid(prefix.size());
        // With no hyphen, indexOf returns -1 and left(-1) returns the whole rest, so the key
        // becomes the game's own id again.
        key = prefix + rest.left(rest.indexOf(u'-'));
    }

    // A key without a title gives an empty object, so the result is whatever
    // localizedGameInformation makes of an empty map, plus the edition fields below.
    QVariantMap result = localizedGameInformation(titles.value(key).toObject().toVariantMap(), locale);
    // Credits belong to an edition, never to a whole title.
    result.remove(QStringLiteral("dumpCredits"));

    // Edition fields are looked up by the exact game id, never through an alias or family, and
    // replace the title's year and players.
    const QJsonObject edition = root.value(QLatin1StringView("editions")).toObject().value(game.id).toObject();
    if (edition.contains(QLatin1StringView("year")))
        result.insert(QStringLiteral("year"), edition.value(QLatin1StringView("year")).toVariant());
    if (edition.contains(QLatin1StringView("players")))
        result.insert(QStringLiteral("players"), edition.value(QLatin1StringView("players")).toVariant());
    const QJsonArray credits = edition.value(QLatin1StringView("dumpCredits")).toArray();
    if (!credits.isEmpty())
        result.insert(QStringLiteral("dumpCredits"), credits.toVariantList());
    return result;
}

QString gameCompatibilityRating(const GameDescriptor &game)
{
    const QString verdict = compatibilityTable().value(game.id).toString();
    // Any other stored value, or no entry for the id, falls through to the game's own
    // compatibility text.
    if (verdict == QLatin1StringView("perfect") || verdict == QLatin1StringView("issues"))
        return verdict;
    return game.compatibility == QLatin1StringView("Perfect") ? QStringLiteral("perfect") : QStringLiteral("issues");
}

} // namespace orvanel
