/*
 * Reduces a game-information map to its seven presentation fields in the locale's language. Each
 * field is chosen on its own, so one field can come from a "de" block while another falls back to
 * "en" or to the top-level value.
 */
#include "localizedgameinformation.h"

#include "localizedtext.h"

namespace orvanel {

namespace {

const char *const kPresentationFields[] = {"summary", "year", "yearByRegion", "genre",
                                           "manufacturer", "players", "dumpCredits"};

// The block of the first locale key (in key order) that equals the tag, letter case ignored.
QVariantMap localeBlock(const QVariantMap &locales, const QString &tag)
{
    // No matching key yields an empty map, so every field lookup in that block misses.
    for (auto it = locales.begin(); it != locales.end(); ++it) {
        if (it.key().compare(tag, Qt::CaseInsensitive) == 0)
            return it.value().toMap();
    }
    return {};
}

bool hasValue(const QVariantMap &map, const QString &field)
{
    const auto it = map.constFind(field);
    // A present but null value counts as missing, so the search moves on to the next block.
    return it != map.constEnd() && !it->isNull();
}

} // namespace

QVariantMap localizedGameInformation(const QVariantMap &information, const QString &locale)
{
    const QVariantMap locales = information.value(QStringLiteral("locales")).toMap();
    // Blocks follow candidate order: the locale "pt_BR" gives the blocks for "pt-BR", "pt" and
    // "en".
    QList<QVariantMap> blocks;
    for (const QString &tag : feed::languageCandidates(locale))
        blocks.append(localeBlock(locales, tag));

    QVariantMap result;
    for (const char *name : kPresentationFields) {
        const QString field = QLatin1String(name);
        bool found = false;
        for (const QVariantMap &block : std::as_const(blocks)) {
            if (hasValue(block, field)) {
                result.insert(field, block.value(field));
                found = true;
                break;
            }
        }
        // The top-level value is used only when no language block supplied the field.
        if (!found && hasValue(information, field))
            result.insert(field, information.value(field));
    }
    return result;
}

} // namespace orvanel
