// The core manager's native catalogues: what the running core of each system reports about the
// games it recognises, the catalogue errors, the runtimes the results come from, the verdicts
// remembered in "library/support-status", and the attachments that make the manager rescan.
#include "coremanager.h"

#include "coretexts.h"
#include "feed/releasefeed.h"
#include "frontenddocumentstore.h"
#include "igs_canonical_title.h"
#include "packages/externalcontent.h"
#include "packages/registry.h"

#include <QLoggingCategory>
#include <QSet>
#include <QUrl>

namespace orvanel {

using coretexts::text;

namespace {

// Used in this file only for the warning when the support-status document cannot be saved.
Q_LOGGING_CATEGORY(lcCores, "orvanel.cores")

// A developer core's games come from the catalogue alone.
GameDescriptor newCatalogEntry()
{
    GameDescriptor game;
    // managed false makes applyCatalogEntry take the title from the catalogue. coreAvailable is
    // true because the running core itself reported the game.
    game.managed = false;
    game.coreAvailable = true;
    return game;
}

// The catalogue's facts about one game, written over the entry.
void applyCatalogEntry(GameDescriptor &game, const QVariantMap &entry, const CoreDescriptor &core,
                       const QString &captureDirectory)
{
    // An absent or empty map leaves the game's existing browser and gallery data, so a library
    // game keeps what its package gave it.
    const QVariantMap browser = entry.value(QStringLiteral("browser")).toMap();
    if (!browser.isEmpty())
        game.browser = browser;
    const QVariantMap gallery = entry.value(QStringLiteral("gallery")).toMap();
    if (!gallery.isEmpty())
        game.gallery = gallery;
    if (game.gallery.contains(QStringLiteral("directory"))) {
        // The gallery model watches a folder URL; the configured capture folder wins over the
        // core's own idea of it.
        const QString folder = captureDirectory.isEmpty() ? game.gallery.value(QStringLiteral("directory")).toString()
                                                          : captureDirectory;
        if (!folder.isEmpty() && !folder.startsWith(QLatin1StringView("file:")))
            game.gallery.insert(QStringLiteral("directory"), QUrl::fromLocalFile(folder).toString());
    }

    // For a library game the caller matched on this id, so the value does not change.
    game.id = entry.value(QStringLiteral("id")).toString();
    // Library games keep their package title. A catalogue-only game takes the catalogue's title,
    // replaced by the canonical title when igs_canonical_title returns one.
    if (!game.managed) {
        game.title = entry.value(QStringLiteral("title")).toString();
        if (const std::optional<std::string> canonical = harlix::igs_canonical_title(game.id.toStdString()))
            game.title = QString::fromStdString(*canonical);
    }
    game.coreId = core.id;
    game.coreName = core.name;
    game.systemId = core.system.id;
    game.systemName = core.system.name;

    if (core.system.id == QLatin1StringView("konami-viper")) {
        game.region = entry.contains(QStringLiteral("region")) ? entry.value(QStringLiteral("region")).toString()
                                                               : QStringLiteral("Unknown");
        game.version = entry.value(QStringLiteral("version")).toString();
    } else {
        // IGS ids carry their revision: "igspc.rf4-tw" is the Taiwanese release TW.
        game.region = game.id.endsWith(QLatin1StringView("tw")) ? QStringLiteral("Taiwan") : QStringLiteral("China");
        // Example: "igspc.rf4-tw" has its last dash before "tw", giving version "TW" and region
        // Taiwan. An id with no dash is upper-cased whole. The "tw" test is case-sensitive, and
        // any other id counts as China.
        const qsizetype dash = game.id.lastIndexOf(u'-');
        game.version = (dash < 0 ? game.id : game.id.mid(dash + 1)).toUpper();
    }

    const QString error = entry.value(QStringLiteral("error")).toString();
    const QString compatibility = entry.value(QStringLiteral("compatibility")).toString();
    // Precedence: a reported error always shows as unavailable, then comes the catalogue's own
    // compatibility, then the installed text.
    game.compatibility = !error.isEmpty()           ? text(coretexts::kUnavailable)
                         : !compatibility.isEmpty() ? compatibility
                                                    : text(coretexts::kInstalled);
    game.description = error.isEmpty() ? entry.value(QStringLiteral("description")).toString() : error;
    game.error = error;
    // Any flag missing from the entry reads false.
    game.inputSupported = entry.value(QStringLiteral("inputSupported")).toBool();
    game.cardsSupported = entry.value(QStringLiteral("cardsSupported")).toBool();
    game.patchesSupported = entry.value(QStringLiteral("patchesSupported")).toBool();
    game.nativeSettingsSupported = entry.value(QStringLiteral("nativeSettingsSupported")).toBool();
    game.offlineDisplaySupported = entry.value(QStringLiteral("offlineDisplaySupported")).toBool();
}

} // namespace

void CoreManager::useNativeSystem(const QString &system, const QVariantList &games)
{
    // A delivered catalogue replaces any earlier catalogue error for the system.
    m_catalogErrors.remove(system);
    m_catalogErrorKeys.remove(system);
    m_nativeCatalogs.insert(system, games);
    // Records the installed-content key this catalogue was taken against, next to the catalogue
    // itself.
    m_nativeCatalogKeys.insert(system, installedContentKey(system));

    // Without a core for the system the catalogue stays stored, but no descriptor changes and no
    // signal is emitted. The same holds for an uninstalled library core.
    CoreDescriptor *core = coreForSystem(system);
    if (!core)
        return;
    if (core->managed) {
        if (!core->installed)
            return;
        core->mock = false;
    } else {
        // A folder core's games and settings are wiped, so the catalogue becomes its whole game
        // list.
        core->mock = false;
        core->executable.clear();
        core->version = text(coretexts::kExternal);
        core->games.clear();
        core->settings.clear();
    }

    QSet<QString> recognized;
    for (const QVariant &value : games) {
        const QVariantMap entry = value.toMap();
        const QString id = entry.value(QStringLiteral("id")).toString();
        // A core's catalogue is outside input: an element without an id names no game.
        if (id.isEmpty())
            continue;
        // A library core only updates games it already lists and can start. Catalogue ids it does
        // not list are ignored, and a repeated id is applied again to the same game, so the last
        // one wins.
        if (core->managed) {
            const auto listed = std::find_if(core->games.begin(), core->games.end(),
                                             [&](const GameDescriptor &game) { return game.id == id; });
            if (listed == core->games.end() || !listed->coreAvailable)
                continue;
            recognized.insert(id);
            applyCatalogEntry(*listed, entry, *core, m_captureDirectory);
        } else {
            // Each element appends a new game here, so repeated ids in the catalogue give repeated
            // games.
            recognized.insert(id);
            GameDescriptor game = newCatalogEntry();
            applyCatalogEntry(game, entry, *core, m_captureDirectory);
            core->games.append(std::move(game));
        }
    }

    // Every startable library game the catalogue left out is marked unrecognized. With
    // coreAvailable now false, later catalogues skip it at the check above.
    if (core->managed) {
        for (GameDescriptor &game : core->games) {
            if (!game.coreAvailable || recognized.contains(game.id))
                continue;
            game.coreAvailable = false;
            game.error = text(coretexts::kUnrecognized);
            game.compatibility = text(coretexts::kUnavailable);
            game.description = text(coretexts::kUnrecognized);
        }
        // Only library cores with a registry write verdicts. Folder cores never do.
        if (m_registry)
            saveSupportStatus(system, *core);
    }
    // Both signals fire on every applied catalogue, even when nothing changed.
    emit coresChanged();
    emit catalogStateChanged();
}

void CoreManager::useNativeIgsCatalog(const QVariantList &games)
{
    useNativeSystem(QStringLiteral("igspc"), games);
}

void CoreManager::saveSupportStatus(const QString &system, const CoreDescriptor &core) const
{
    // The core's and packages' records are read once, before the document update runs.
    const QJsonObject coreRecord = m_registry->installedCore(system);
    const QJsonObject packages = m_registry->packages();
    const QLatin1StringView digest("manifestDigest");
    QString error;
    const bool saved = FrontendDocumentStore().update(
        QStringLiteral("library/support-status"),
        [&](QJsonObject &document) {
            // Verdicts already stored for other games are kept. This core's package games are
            // overwritten by id.
            QJsonObject verdicts = document.value(QLatin1StringView("games")).toObject();
            for (const GameDescriptor &game : core.games) {
                // External content has no package to pin a verdict to.
                if (game.packageId.isEmpty() || !packages.contains(game.packageId))
                    continue;
                const QJsonObject record = packages.value(game.packageId).toObject();
                QJsonObject verdict{{QStringLiteral("error"), game.error},
                                    {QStringLiteral("compatibility"), game.compatibility}};
                // Each digest is added only when the record has one. It records which core and
                // package manifests the verdict was made against.
                if (coreRecord.contains(digest))
                    verdict.insert(QStringLiteral("coreDigest"), coreRecord.value(digest));
                if (record.contains(digest))
                    verdict.insert(QStringLiteral("sourceDigest"), record.value(digest));
                verdicts.insert(game.id, verdict);
            }
            // The format version is written on every save.
            document.insert(QStringLiteral("formatVersion"), 1);
            document.insert(QStringLiteral("games"), verdicts);
        },
        &error);
    // A failed save is only logged; the in-memory descriptors have already changed.
    if (!saved)
        qCWarning(lcCores).noquote() << "Could not save core support status:" << error;
}

void CoreManager::registerRuntime(CoreRuntime *runtime)
{
    if (!runtime)
        return;
    const QString system = runtime->systemId();
    // Drops the connections of any runtime registered earlier for this system, so its signals stop
    // applying results.
    dropConnections(system);
    // Taken before the old state is cleared. Both handlers below compare against this value.
    const QByteArray key = installedContentKey(system);
    m_runtimes.insert(system, runtime);
    m_catalogErrors.remove(system);
    m_catalogErrorKeys.remove(system);
    // The old catalogue and error are cleared so the rescan builds the system without them until
    // this runtime reports.
    m_nativeCatalogs.remove(system);
    m_nativeCatalogKeys.remove(system);
    rescan();

    // A result is applied only while the system's installed content is what it was when the
    // runtime was registered; registering again replaces the key.
    const QPointer<CoreRuntime> source(runtime);
    m_catalogStateConnections.insert(system, connect(runtime, &CoreRuntime::catalogStateChanged, this,
                                                     [this, source, system, key] {
        // The QPointer lets the handler return when the runtime is gone, before catalogErrorText
        // would be called on it.
        if (!source || installedContentKey(system) != key)
            return;
        // The text is read right after the signal. setCatalogError does nothing when it equals the
        // stored one.
        setCatalogError(system, source->catalogErrorText());
        emit catalogStateChanged();
    }));
    m_catalogConnections.insert(system, connect(runtime, &CoreRuntime::catalogReceived, this,
                                                [this, system, key](const QVariantList &games) {
        if (installedContentKey(system) != key)
            return;
        useNativeSystem(system, games);
    }));
}

void CoreManager::unregisterRuntime(const QString &system)
{
    // Undoes registerRuntime's state and rescans without a runtime for the system.
    dropConnections(system);
    m_runtimes.remove(system);
    m_nativeCatalogs.remove(system);
    m_nativeCatalogKeys.remove(system);
    m_catalogErrors.remove(system);
    m_catalogErrorKeys.remove(system);
    rescan();
}

void CoreManager::dropConnections(const QString &system)
{
    // take() removes the stored connection. For a system with none, it yields a default
    // connection, which disconnect ignores.
    disconnect(m_catalogConnections.take(system));
    disconnect(m_catalogStateConnections.take(system));
}

void CoreManager::setCatalogError(const QString &system, const QString &error)
{
    // A missing error reads as an empty text, so clearing an error that is not stored returns
    // without a rescan.
    if (m_catalogErrors.value(system).toString() == error)
        return;
    if (!error.isEmpty()) {
        m_catalogErrors.insert(system, error);
        // The content key is stored with the error, as it is for catalogues.
        m_catalogErrorKeys.insert(system, installedContentKey(system));
    } else {
        m_catalogErrors.remove(system);
        m_catalogErrorKeys.remove(system);
    }
    rescan();
}

void CoreManager::retryCatalog(const QString &system)
{
    setCatalogError(system, QString());
    // With a package registry the refresh is requested through the signal only, and the runtime is
    // not asked directly.
    if (hasPackageRegistry()) {
        emit catalogRefreshRequested(system);
        return;
    }
    // Without a registry, the registered runtime is asked. With no runtime, the call only clears
    // the error.
    if (CoreRuntime *runtime = m_runtimes.value(system))
        runtime->refreshCatalog();
}

void CoreManager::setReleaseFeed(ReleaseFeed *feed)
{
    // Removes every connection from the old feed to this manager, not only contentChanged.
    if (m_releaseFeed)
        disconnect(m_releaseFeed, nullptr, this, nullptr);
    m_releaseFeed = feed;
    if (m_releaseFeed)
        connect(m_releaseFeed, &ReleaseFeed::contentChanged, this, &CoreManager::rescan);
    // Rescans on every call, even when the same feed is set again.
    rescan();
}

void CoreManager::setExternalContent(packages::ExternalContent *content)
{
    if (m_externalContent)
        disconnect(m_externalContent, nullptr, this, nullptr);
    m_externalContent = content;
    if (m_externalContent)
        connect(m_externalContent, &packages::ExternalContent::changed, this, &CoreManager::rescan);
    rescan();
}

void CoreManager::setCaptureDirectory(const QString &folder)
{
    // An unchanged folder causes no rescan.
    if (folder == m_captureDirectory)
        return;
    m_captureDirectory = folder;
    rescan();
}

} // namespace orvanel
