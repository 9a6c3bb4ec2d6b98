/*
 * Validates the game information entries of a feed's "presentation" array, one array element per
 * check call, and throws packages::Error through require at the first broken rule. Each check
 * records the entry's game id in m_gameIds and its banner record in m_banners under the banner
 * path. Both stay filled across calls, so one section object covers one document, and repeats are
 * caught across all of its entries. finish is meant to run after the last check, because it sums
 * the sizes of every distinct banner recorded so far.
 */
#include "gameinformationsection.h"

#include "feedartifact.h"
#include "feedvalues.h"

#include "packages/packageerror.h"
#include "packages/validation.h"

#include <QJsonArray>

namespace orvanel::feed {

using packages::require;

namespace {

constexpr qint64 kMaxBannerSnapshotBytes = 268435456; // 256 MiB
// Upper bound, in UTF-16 units, for the manufacturer text and for each summary, genre or
// manufacturer translation.
constexpr int kMaxEntryText = 16384;

// Accepts only two lowercase ASCII letters: "jp" passes, while "JP", "j1" and "usa" all fail.
bool isRegionCode(const QString &key)
{
    return key.size() == 2 && key[0] >= u'a' && key[0] <= u'z' && key[1] >= u'a' && key[1] <= u'z';
}

// The value must be an object with 1 to 32 entries. toObject yields an empty object for a
// non-object, and the isObject test rejects it first. An empty object fails as well.
void checkYearByRegion(const QJsonValue &value)
{
    const QJsonObject regions = value.toObject();
    require(value.isObject() && !regions.isEmpty() && regions.size() <= 32,
            QStringLiteral("Invalid regional release years"));
    for (auto it = regions.begin(); it != regions.end(); ++it) {
        require(isRegionCode(it.key()), QStringLiteral("Invalid release-year region"));
        parseReleaseYear(it.value());
    }
}

// localMax is required, because an absent value is not a number and fails isIntegralNumber.
// localMin is optional and is bounded by localMax: with localMax 4, localMin may be 1 to 4, and
// localMin 5 fails.
void checkPlayers(const QJsonValue &value)
{
    require(value.isObject(), QStringLiteral("Invalid player information"));
    const QJsonObject players = value.toObject();
    rejectUnknownFields(players, {QStringLiteral("localMin"), QStringLiteral("localMax")});
    const QJsonValue localMax = players.value(QLatin1String("localMax"));
    require(isIntegralNumber(localMax, 1, 16), QStringLiteral("Invalid local player count"));
    if (players.contains(QLatin1String("localMin")))
        require(isIntegralNumber(players.value(QLatin1String("localMin")), 1, localMax.toDouble()),
                QStringLiteral("Invalid minimum player count"));
}

// An empty array is accepted. Each contributor must have a name of at most 256 units and may have
// a note of at most 4096 units; any other key is rejected.
void checkDumpCredits(const QJsonValue &value)
{
    const QJsonArray credits = value.toArray();
    require(value.isArray() && credits.size() <= 128, QStringLiteral("Invalid dump contributors"));
    for (const QJsonValue element : credits) {
        require(element.isObject(), QStringLiteral("Invalid contributor"));
        const QJsonObject contributor = element.toObject();
        rejectUnknownFields(contributor, {QStringLiteral("name"), QStringLiteral("note")});
        requireText(contributor.value(QLatin1String("name")), 256);
        if (contributor.contains(QLatin1String("note")))
            requireText(contributor.value(QLatin1String("note")), 4096);
    }
}

// An empty object passes, but an absent value does not, because it is not an object. Each
// translation value goes through requireText, so it must be a plain non-blank string rather than a
// per-language object.
void checkLocales(const QJsonValue &value)
{
    const QJsonObject locales = value.toObject();
    require(value.isObject() && locales.size() <= 16, QStringLiteral("Invalid game languages"));
    for (auto it = locales.begin(); it != locales.end(); ++it) {
        checkLanguage(it.key());
        require(it.value().isObject(), QStringLiteral("Invalid game translation"));
        const QJsonObject translation = it.value().toObject();
        rejectUnknownFields(translation,
                            {QStringLiteral("summary"), QStringLiteral("genre"), QStringLiteral("manufacturer")});
        for (const QJsonValue text : translation)
            requireText(text, kMaxEntryText);
    }
}

} // namespace

// Checks run in a fixed order, and the first failure stops the entry. The game id is recorded
// before the remaining fields are checked.
void GameInformationSection::check(const QJsonValue &element)
{
    require(element.isObject(), QStringLiteral("Invalid game information"));
    const QJsonObject entry = element.toObject();
    rejectUnknownFields(entry, {QStringLiteral("gameId"), QStringLiteral("revision"), QStringLiteral("updatedAt"),
                                QStringLiteral("year"), QStringLiteral("yearByRegion"), QStringLiteral("manufacturer"),
                                QStringLiteral("players"), QStringLiteral("dumpCredits"), QStringLiteral("locales"),
                                QStringLiteral("clearFields"), QStringLiteral("banner")});

    // An absent or non-string gameId reads as empty text before it reaches the package-id rule.
    // Only ids with one of the two prefixes are accepted.
    const QString gameId = packages::requirePackageId(textOf(entry.value(QLatin1String("gameId"))));
    require(gameId.startsWith(QLatin1String("igspc.")) || gameId.startsWith(QLatin1String("konami-viper.")),
            QStringLiteral("Invalid game information identity"));
    // A repeated id is rejected anywhere in the document, not only in adjacent entries, because
    // m_gameIds lives as long as the section object.
    require(!m_gameIds.contains(gameId), QStringLiteral("Duplicate game information"));
    m_gameIds.insert(gameId);

    // revision and updatedAt are required. Their parsed values are discarded, since only their
    // validity matters here.
    parseRevision(entry.value(QLatin1String("revision")));
    parseTimestamp(entry.value(QLatin1String("updatedAt")));
    if (entry.contains(QLatin1String("year")))
        parseReleaseYear(entry.value(QLatin1String("year")));
    if (entry.contains(QLatin1String("yearByRegion")))
        checkYearByRegion(entry.value(QLatin1String("yearByRegion")));
    if (entry.contains(QLatin1String("manufacturer")))
        requireText(entry.value(QLatin1String("manufacturer")), kMaxEntryText);
    if (entry.contains(QLatin1String("players")))
        checkPlayers(entry.value(QLatin1String("players")));
    if (entry.contains(QLatin1String("dumpCredits")))
        checkDumpCredits(entry.value(QLatin1String("dumpCredits")));
    // locales is checked unconditionally, which makes it a required field of every entry.
    checkLocales(entry.value(QLatin1String("locales")));
    // This runs after checkLocales because checkClearFields reads the translations and relies on
    // them already being valid objects.
    if (entry.contains(QLatin1String("clearFields")))
        checkClearFields(entry);
    if (entry.contains(QLatin1String("banner")))
        checkBanner(entry.value(QLatin1String("banner")));
}

// Every element must be a string from the clearable list and may appear only once. Each listed
// field must be absent from the entry itself and from every translation. For example, clearFields
// ["genre"] together with locales {"en":{"genre":"x"}} fails with "Cleared field also has a
// translation". An empty array passes.
void GameInformationSection::checkClearFields(const QJsonObject &entry)
{
    static const QStringList clearable = {QStringLiteral("summary"), QStringLiteral("year"),
                                          QStringLiteral("yearByRegion"), QStringLiteral("genre"),
                                          QStringLiteral("manufacturer"), QStringLiteral("players"),
                                          QStringLiteral("dumpCredits"), QStringLiteral("banner")};
    const QJsonValue value = entry.value(QLatin1String("clearFields"));
    require(value.isArray(), QStringLiteral("Invalid cleared fields"));
    const QJsonObject locales = entry.value(QLatin1String("locales")).toObject();
    QSet<QString> listed;
    for (const QJsonValue element : value.toArray()) {
        const QString field = textOf(element);
        require(element.isString() && clearable.contains(field) && !listed.contains(field),
                QStringLiteral("Invalid cleared field"));
        listed.insert(field);
        require(!entry.contains(field), QStringLiteral("Cleared field also has a value"));
        for (const QJsonValue translation : locales)
            require(!translation.toObject().contains(field), QStringLiteral("Cleared field also has a translation"));
    }
}

// Several entries may name the same path only if their records are identical. The hash keeps one
// record per path, so a shared banner counts once in finish.
void GameInformationSection::checkBanner(const QJsonValue &value)
{
    parseArtifact(value, true);
    const QJsonObject banner = value.toObject();
    const QString path = banner.value(QLatin1String("path")).toString();
    require(path.startsWith(QLatin1String("assets/")), QStringLiteral("Online banners must use assets/ paths"));
    const auto known = m_banners.constFind(path);
    require(known == m_banners.cend() || *known == banner, QStringLiteral("Conflicting banner artifacts"));
    m_banners.insert(path, banner);
}

// Sums the "size" of each distinct banner path: two entries sharing one 100-byte banner add 100,
// not 200.
void GameInformationSection::finish() const
{
    qint64 total = 0;
    for (const QJsonObject &banner : m_banners)
        total += banner.value(QLatin1String("size")).toInteger();
    require(total <= kMaxBannerSnapshotBytes, QStringLiteral("Banner snapshot exceeds size limit"));
}

} // namespace orvanel::feed
