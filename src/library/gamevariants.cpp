/*
 * Builds the variant maps of a game family and picks the one in force. familyVariants turns each
 * choice in each member's browser map into a variant map through variantOf. It merges choices that
 * share a media key, region and configuration, using a hash from that identity to the position
 * already taken in the list. It then adds the family artwork to every variant. chooseVariant reads
 * only the "key", "gameId", "region", "configuration" and "error" fields that variantOf writes, so
 * the two must agree on those names.
 */
#include "gamevariants.h"

#include "variantfields.h"

#include <QHash>

#include <functional>

namespace orvanel::variants {
namespace {

// A variant without a "key" gives an empty string.
QString key(const QVariantMap &variant)
{
    return variant.value(QStringLiteral("key")).toString();
}

// Makes one variant map from a member and one of its choices. The region and configuration are
// passed in already read as text, so the key, the fields and the default launch options all use
// the same values.
QVariantMap variantOf(const GameDescriptor &member, const QVariantMap &choice, const QString &region,
                      const QString &configuration)
{
    QVariantMap launchOptions;
    // Whether the key is present decides this, not what it holds. A choice that gives
    // "launchOptions" never gets the region and configuration filled in.
    if (choice.contains(QStringLiteral("launchOptions")))
        launchOptions = fields::map(choice.value(QStringLiteral("launchOptions")));
    else
        launchOptions = QVariantMap{{QStringLiteral("region"), region}, {QStringLiteral("configuration"), configuration}};
    // The key joins the member id, not the media key. So a variant that a native member replaced
    // during merging gets a different key, and a stored key of the replaced member no longer
    // matches. For example, member "a" with region "eu" and an empty configuration gives "a|eu|".
    return QVariantMap{
        {QStringLiteral("key"), member.id + u'|' + region + u'|' + configuration},
        {QStringLiteral("gameId"), member.id},
        {QStringLiteral("region"), region},
        {QStringLiteral("configuration"), configuration},
        {QStringLiteral("version"), member.version},
        // Handed on as the core gave it; an absent name stays absent (undefined in QML).
        {QStringLiteral("name"), choice.value(QStringLiteral("name"))},
        {QStringLiteral("title"), member.title},
        {QStringLiteral("launchOptions"), launchOptions},
        {QStringLiteral("nativeRegion"), member.region.compare(region, Qt::CaseInsensitive) == 0},
        {QStringLiteral("error"), member.error},
    };
}

} // namespace

QVariantList familyVariants(const QList<const GameDescriptor *> &members, const QVariantMap &artwork)
{
    QVariantList variants;
    // Identity to index in variants. Each index stays valid because the list is only appended to
    // or overwritten in place.
    QHash<QString, int> byIdentity;
    for (const GameDescriptor *member : members) {
        const QString mediaKey = fields::text(member->browser.value(QStringLiteral("mediaKey")));
        const QVariantList choices = fields::list(member->browser.value(QStringLiteral("choices")));
        for (const QVariant &element : choices) {
            const QVariantMap choice = fields::map(element);
            const QString region = fields::text(choice.value(QStringLiteral("region")));
            const QString configuration = fields::text(choice.value(QStringLiteral("configuration")));
            // Members with the same media key text and the same region and configuration count as
            // one variant, whatever their ids are.
            const QString identity = mediaKey + u'|' + region + u'|' + configuration;
            QVariantMap variant = variantOf(*member, choice, region, configuration);
            const auto known = byIdentity.constFind(identity);
            // The first choice met claims the slot. A later one replaces it only when the later
            // one is native and the kept one is not, so a second native member never displaces a
            // first. For example, if A (region "us") and B (region "eu") both list "eu" with the
            // same media key, B's variant takes A's index.
            if (known == byIdentity.cend()) {
                byIdentity.insert(identity, int(variants.size()));
                variants.append(variant);
            } else if (variant.value(QStringLiteral("nativeRegion")).toBool()
                       && !variants[*known].toMap().value(QStringLiteral("nativeRegion")).toBool()) {
                // The member whose own region this is runs it, in the place the first one had.
                variants[*known] = variant;
            }
        }
    }
    // The artwork is added after merging, so replacement variants carry it too. Artwork keys that
    // are absent give invalid values.
    for (QVariant &value : variants) {
        QVariantMap variant = value.toMap();
        variant.insert(QStringLiteral("backgroundId"), artwork.value(QStringLiteral("id")));
        variant.insert(QStringLiteral("background"), artwork.value(QStringLiteral("source")));
        variant.insert(QStringLiteral("backgroundFocalY"), artwork.value(QStringLiteral("focalY")));
        value = variant;
    }
    return variants;
}

// Each pass goes through the list in order and returns the first match, so a variant earlier in
// the list wins a tie within the same test.
QVariantMap chooseVariant(const QVariantList &variants, const QString &storedKey, const GameDescriptor &pick)
{
    if (variants.isEmpty())
        return {};
    // Only an exact match of the whole key string counts; an empty storedKey matches a variant
    // whose key reads as empty.
    for (const QVariant &value : variants) {
        if (key(value.toMap()) == storedKey)
            return value.toMap();
    }

    const QVariantMap selected = fields::map(pick.browser.value(QStringLiteral("selected")));
    const auto gameIs = [&](const QVariantMap &variant) {
        return variant.value(QStringLiteral("gameId")).toString() == pick.id;
    };
    const auto errorFree = [](const QVariantMap &variant) {
        return variant.value(QStringLiteral("error")).toString().isEmpty();
    };
    const auto runsNow = [&](const QVariantMap &variant) {
        // A missing "selected" value never matches, not even an empty region.
        const auto matches = [&](const QString &name) {
            // The stored selection is compared as text with the variant's field as a string, so
            // the comparison is case-sensitive.
            return selected.contains(name) && fields::text(selected.value(name)) == variant.value(name).toString();
        };
        return gameIs(variant) && matches(QStringLiteral("region")) && matches(QStringLiteral("configuration"));
    };
    // The tests are in priority order. Every variant is tried against one test before the next
    // test is used, so a late variant that passes an early test beats an early variant that passes
    // only a later test.
    const QList<std::function<bool(const QVariantMap &)>> tests{
        runsNow,
        [&](const QVariantMap &variant) { return gameIs(variant) && errorFree(variant); },
        errorFree,
        gameIs,
    };
    for (const auto &test : tests) {
        for (const QVariant &value : variants) {
            if (test(value.toMap()))
                return value.toMap();
        }
    }
    // Reached only when every variant has an error and none belongs to the pick's game.
    return variants.first().toMap();
}

} // namespace orvanel::variants
