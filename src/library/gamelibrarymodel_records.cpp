// The game library's family operations (browser row, variants, artwork) and the records built
// from its entries (a game's record, the report options, the gallery sources).
#include "gamelibrarymodel.h"

#include "builtingametables.h"
#include "coremanager.h"
#include "gamevariants.h"
#include "titleartwork.h"
#include "variantfields.h"

#include <QSet>

#include <algorithm>

namespace orvanel {

// Pointers into m_entries in the order familyMembers gives, valid only until the next rebuild.
QList<const GameDescriptor *> GameLibraryModel::familyGames(int entryIndex) const
{
    QList<const GameDescriptor *> games;
    for (int member : m_families.familyMembers(entryIndex))
        games.append(&m_entries[member].game);
    return games;
}

QString GameLibraryModel::browserGameId(const QString &gameId) const
{
    const int entryIndex = m_families.firstWithId(gameId);
    // An unknown id is returned unchanged, so callers still get a usable id.
    if (entryIndex < 0)
        return gameId;
    // The family's first member is the entry applyFilters shows as the row.
    return m_entries[m_families.familyMembers(entryIndex).constFirst()].game.id;
}

QVariantMap GameLibraryModel::titleArtwork(const Entry &entry) const
{
    // The QPointer is copied into the lambda, so a core manager deleted before artworkFor calls it
    // yields an empty banner instead of a dangling call.
    const QPointer<CoreManager> cores = m_coreManager;
    // indexOf needs an entry of m_entries; callers pass references from findGame or from m_entries
    // itself.
    return titleartwork::artworkFor(entry.game, familyGames(indexOf(&entry)), [cores](const QString &gameId) {
        return cores ? cores->presentationBanner(gameId) : QString();
    });
}

QVariantList GameLibraryModel::variantsForGame(const QString &gameId) const
{
    const Entry *entry = findGame(gameId);
    // Entries without a browser map offer no variants, and selectedVariant then returns an empty
    // map.
    if (!entry || entry->game.browser.isEmpty())
        return {};
    return variants::familyVariants(familyGames(indexOf(entry)), titleArtwork(*entry));
}

QVariantMap GameLibraryModel::selectedVariant(const QString &gameId) const
{
    const Entry *entry = findGame(gameId);
    if (!entry)
        return {};
    // With no choices there is nothing to pick, so no stored choice is consulted.
    const QVariantList choices = variantsForGame(gameId);
    if (choices.isEmpty())
        return {};
    // With no stored choice, the member played last decides; a tie keeps the earlier pick, and
    // the game itself is the pick until some member has a later time.
    const Entry *pick = entry;
    for (int member : m_families.familyMembers(indexOf(entry))) {
        const Entry &candidate = m_entries[member];
        // For example, the game unplayed, member A played at 10:00 and member B at 11:00: pick
        // moves to A, then to B.
        if (candidate.lastPlayed.isValid() && (!pick->lastPlayed.isValid() || candidate.lastPlayed > pick->lastPlayed))
            pick = &candidate;
    }
    // Choices are stored per family key. A value that is not a string is treated as no stored
    // choice.
    const QJsonValue stored = m_variantSelections.value(familyOf(*entry));
    return variants::chooseVariant(choices, stored.isString() ? stored.toString() : QString(), pick->game);
}

bool GameLibraryModel::selectVariant(const QString &gameId, const QString &key)
{
    // The key is checked against the choices offered now, so a key of a vanished variant is
    // refused.
    const QVariantList choices = variantsForGame(gameId);
    const bool offered = std::any_of(choices.cbegin(), choices.cend(), [&](const QVariant &variant) {
        return variant.toMap().value(QStringLiteral("key")).toString() == key;
    });
    const Entry *entry = findGame(gameId);
    if (!offered || !entry)
        return false;
    // The choice belongs to the family: any member's id reaches it.
    const QString family = familyOf(*entry);
    // Kept both live and as unsaved, so a failed write still holds the choice over the stored one
    // at the next rebuild.
    m_variantSelections.insert(family, key);
    m_unsaved.variantSelections.insert(family, key);
    saveUserState();
    raiseRevision();
    return true;
}

QVariantMap GameLibraryModel::gameDetails(const Entry &entry) const
{
    const GameDescriptor &game = entry.game;
    const QVariantMap artwork = titleArtwork(entry);
    const QVariantMap selected = fields::map(game.browser.value(QStringLiteral("selected")));

    bool cabinetSettings = false;
    if (game.nativeSettingsSupported) {
        // Without native settings this stays false. Otherwise any one of the four signs enables
        // it, such as two or more boards.
        cabinetSettings = fields::integer(selected.value(QStringLiteral("maxLinkedCabinets"))) >= 2
                          || fields::integer(selected.value(QStringLiteral("boards"))) >= 2
                          || fields::flag(selected.value(QStringLiteral("c09NetworkSupported")))
                          || fields::flag(game.browser.value(QStringLiteral("executionBackendSupported")));
    }
    const int entryIndex = indexOf(&entry);
    const QList<int> &members = m_families.familyMembers(entryIndex);
    // Family-wide, matching FavoriteRole on the row.
    const bool favorite =
        std::any_of(members.cbegin(), members.cend(), [this](int member) { return m_entries[member].favorite; });
    // The same test as bootFilesReady in the model's rows.
    const bool bootFilesReady = std::none_of(game.bootFiles.cbegin(), game.bootFiles.cend(), [](const BootFileSpec &file) {
        return file.required && !file.mockAvailable;
    });

    // The "information" key is an empty map when there is no core manager; the other keys come
    // from the entry alone.
    return QVariantMap{
        {QStringLiteral("id"), game.id},
        {QStringLiteral("title"), game.title},
        {QStringLiteral("browserTitle"), displayTitle(entry)},
        {QStringLiteral("browserFamily"), fields::text(game.browser.value(QStringLiteral("family")))},
        {QStringLiteral("browserId"), browserGameId(game.id)},
        {QStringLiteral("systemId"), game.systemId},
        {QStringLiteral("systemName"), game.systemName},
        {QStringLiteral("coreId"), game.coreId},
        {QStringLiteral("coreName"), game.coreName},
        {QStringLiteral("region"), game.region},
        {QStringLiteral("version"), game.version},
        {QStringLiteral("compatibility"), game.compatibility},
        {QStringLiteral("compatibilityRating"), gameCompatibilityRating(game)},
        {QStringLiteral("description"), game.description},
        {QStringLiteral("error"), game.error},
        {QStringLiteral("managed"), game.managed},
        {QStringLiteral("coreAvailable"), game.coreAvailable},
        {QStringLiteral("packageId"), game.packageId},
        {QStringLiteral("packageVersion"), game.packageVersion},
        {QStringLiteral("placeholder"), game.placeholder},
        {QStringLiteral("inputSupported"), game.inputSupported},
        {QStringLiteral("cardsSupported"), game.cardsSupported},
        {QStringLiteral("patchesSupported"), game.patchesSupported},
        {QStringLiteral("nativeSettingsSupported"), game.nativeSettingsSupported},
        {QStringLiteral("cabinetSettingsSupported"), cabinetSettings},
        {QStringLiteral("offlineDisplaySupported"), game.offlineDisplaySupported},
        {QStringLiteral("gallery"), game.gallery},
        {QStringLiteral("information"), m_coreManager ? m_coreManager->informationForGame(game) : QVariantMap()},
        {QStringLiteral("background"), artwork.value(QStringLiteral("source"))},
        {QStringLiteral("backgroundFocalY"), artwork.value(QStringLiteral("focalY"))},
        {QStringLiteral("favorite"), favorite},
        // The entry's own time, where the list row shows the family's latest.
        {QStringLiteral("lastPlayed"), entry.lastPlayed.isValid()
                                           ? entry.lastPlayed.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                           : QStringLiteral("Never")},
        {QStringLiteral("media"), bootFileStatus(entry)},
        {QStringLiteral("ready"), !game.placeholder && game.coreAvailable && game.error.isEmpty() && bootFilesReady},
    };
}

QVariantMap GameLibraryModel::gameById(const QString &gameId) const
{
    const Entry *entry = findGame(gameId);
    return entry ? gameDetails(*entry) : QVariantMap();
}

QVariantMap GameLibraryModel::cardRecord(const QString &gameId) const
{
    const Entry *entry = findGame(gameId);
    if (!entry)
        return {};
    // Only titleArtwork is computed, so each card read avoids the cost of a full gameDetails.
    return QVariantMap{
        {QStringLiteral("id"), entry->game.id},
        {QStringLiteral("background"), titleArtwork(*entry).value(QStringLiteral("source"))},
        {QStringLiteral("error"), entry->game.error},
    };
}

QVariantList GameLibraryModel::reportGameOptions() const
{
    QVariantList options;
    QSet<QString> listed;
    for (const Entry &entry : m_entries) {
        // The first entry of a family comes first, so the title is the one its row shows.
        const QString id = browserGameId(entry.game.id);
        if (listed.contains(id))
            continue;
        listed.insert(id);
        options.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("title"), displayTitle(entry)}});
    }
    return options;
}

QVariantList GameLibraryModel::gallerySources() const
{
    QVariantList sources;
    // Exactly one source per entry, so the list is reserved up front.
    sources.reserve(m_entries.size());
    for (const Entry &entry : m_entries) {
        sources.append(QVariantMap{{QStringLiteral("id"), entry.game.id},
                                   {QStringLiteral("title"), entry.game.title},
                                   {QStringLiteral("browserTitle"), displayTitle(entry)},
                                   {QStringLiteral("systemId"), entry.game.systemId},
                                   {QStringLiteral("gallery"), entry.game.gallery}});
    }
    return sources;
}

} // namespace orvanel
