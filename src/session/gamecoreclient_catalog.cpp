// Catalogue validation: which installed games the core can run, under which native id and with
// which features. Games whose inputs have not changed since an earlier answer come from the reuse
// cache; only the rest go to the core, in a private copy of "installed-games.json", and when none
// is left the core is not started at all.
#include "gamecoreclient.h"

#include "installedcore.h"
#include "platform/privatetemporaryfolder.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvanel {

namespace {

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Metadata a core sends as a JSON object's text; anything else reads as an empty map.
QVariantMap objectMap(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().toVariantMap();
}

} // namespace

void GameCoreClient::refreshCatalog()
{
    if (coreProgram.isEmpty() || shuttingDown || catalogValidating)
        return;
    catalogRefreshPending = true;
    catalogError.clear();
    emit catalogStateChanged();
    validateCatalog();
}

void GameCoreClient::setMaintenance(bool on)
{
    maintenanceMode = on;
    emit changed();
    if (!on)
        QTimer::singleShot(0, this, [this] { validateCatalog(); });
}

void GameCoreClient::validateCatalog()
{
    if (!catalogRefreshPending || coreProgram.isEmpty() || maintenanceMode || shuttingDown
        || processRunning())
        return;
    catalogMode = true;
    catalogRefreshPending = false;
    catalogValidating = true;
    currentGameId.clear(); // a catalogue run opens no game
    catalogClock.start();
    emit catalogStateChanged();

    catalogReuse = CatalogReuse();
    catalogDirectory.reset();

    QString requirements;
    try {
        requirements = compat::coreRequirementsError(coreProgram);
    } catch (const std::exception &error) {
        requirements = QString::fromUtf8(error.what());
    }
    if (!requirements.isEmpty()) {
        finishCatalog(requirements);
        return;
    }

    if (catalogReuseEnabled)
        catalogReuse.prepare(systemName, coreProgram, packageDirectory, workDirectory, stateDirectory,
                             captureDirectory, coreManifestDigest);
    const qsizetype pending = catalogReuse.request.value(QLatin1String("games")).toArray().size();
    if (!catalogReuse.key.isEmpty())
        qInfo().noquote() << "Catalog reuse" << systemName << catalogReuse.cached.size() << "cached," << pending
                          << "require core validation";
    if (catalogReuse.complete()) {
        QTimer::singleShot(0, this, [this] { completeCatalogFromCache(); });
        return;
    }
    if (catalogReuse.cached.isEmpty()) {
        // Nothing to leave out: the core reads the published catalogue itself.
        launchProcess();
        return;
    }

    // Only the games still to check, in a private folder the core reads as its work folder.
    catalogDirectory = platform::privateTemporaryFolder(QStringLiteral("orvanel-catalog-XXXXXX"));
    bool written = false;
    if (catalogDirectory && catalogDirectory->isValid()) {
        QFile file(catalogDirectory->filePath(QStringLiteral("installed-games.json")));
        const QByteArray bytes = QJsonDocument(catalogReuse.request).toJson(QJsonDocument::Compact);
        written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
            && file.flush();
    }
    if (!written) {
        catalogDirectory.reset();
        finishCatalog(tr("Cannot create private catalog directory."));
        return;
    }
    launchProcess();
}

void GameCoreClient::completeCatalogFromCache()
{
    if (!catalogValidating)
        return;
    if (!catalogReuse.isCurrent()) {
        // The cache changed since it was read: what it gave may be stale.
        catalogValidating = false;
        catalogRefreshPending = true;
        validateCatalog();
        return;
    }
    receiveCatalog(catalogReuse.merge({}));
    finishCatalog(QString());
    emit closed();
}

bool GameCoreClient::catalogAnswerCurrent() const
{
    return catalogReuse.isCurrent();
}

// The entry rule: what the catalogue, and the reuse cache after it, keeps of a core's answer.
// Any change to what it makes of an answer raises catalogfingerprint::kEntryRulesVersion, or the
// entries cached under the old rule are served as they were.
QVariantMap GameCoreClient::catalogEntry(const protocol::InstalledGame &game) const
{
    const QVariantMap browser = objectMap(game.browser_metadata());
    bool nativeSettings = game.native_settings_supported();
    if (!nativeSettings) {
        // Cores that predate the flag say so in their browser metadata.
        const QVariant selected = browser.value(QStringLiteral("selected"));
        nativeSettings = (selected.typeId() == QMetaType::QVariantMap
                          && selected.toMap().contains(QStringLiteral("configurations")))
            || browser.value(QStringLiteral("executionBackendSupported")).toBool();
    }
    bool offlineDisplay = game.offline_display_supported();
    if (!offlineDisplay && systemName == QLatin1String("igspc"))
        offlineDisplay = browser.value(QStringLiteral("family")).toString() == QLatin1String("sd1");
    return QVariantMap{{QStringLiteral("id"), frontendGameId(game.id())},
                       {QStringLiteral("nativeGameId"), text(game.id())},
                       {QStringLiteral("title"), text(game.title())},
                       {QStringLiteral("error"), text(game.error())},
                       {QStringLiteral("browser"), browser},
                       {QStringLiteral("gallery"), objectMap(game.gallery_metadata())},
                       {QStringLiteral("compatibility"), text(game.compatibility())},
                       {QStringLiteral("description"), text(game.description())},
                       {QStringLiteral("region"), text(game.region())},
                       {QStringLiteral("version"), text(game.version())},
                       {QStringLiteral("inputSupported"), game.input_supported()},
                       {QStringLiteral("cardsSupported"), game.cards_supported()},
                       {QStringLiteral("patchesSupported"), game.patches_supported()},
                       {QStringLiteral("nativeSettingsSupported"), nativeSettings},
                       {QStringLiteral("offlineDisplaySupported"), offlineDisplay}};
}

void GameCoreClient::receiveCatalog(const protocol::GameReply &reply)
{
    QVariantList validated;
    validated.reserve(reply.games_size());
    for (const protocol::InstalledGame &game : reply.games())
        validated.append(catalogEntry(game));
    receiveCatalog(catalogReuse.merge(validated));
}

void GameCoreClient::receiveCatalog(const QVariantList &games)
{
    // Added to, never cleared: a game of an earlier catalogue keeps its ids.
    for (const QVariant &element : games) {
        const QVariantMap entry = element.toMap();
        const QString id = entry.value(QStringLiteral("id")).toString();
        nativeGameIds.insert(id, entry.value(QStringLiteral("nativeGameId")).toString());
        const QString mediaKey = entry.value(QStringLiteral("browser")).toMap().value(QStringLiteral("mediaKey")).toString();
        if (!mediaKey.isEmpty())
            catalogMediaKeys.insert(id, mediaKey);
    }
    emit catalogReceived(games);
}

void GameCoreClient::finishCatalog(const QString &error)
{
    if (!catalogValidating)
        return;
    catalogValidating = false;
    catalogError = error;
    qInfo().noquote().nospace() << "Catalog validation " << systemName << ' '
                                << (error.isEmpty() ? "completed" : "failed") << ' ' << catalogClock.elapsed()
                                << " ms " << error;
    emit catalogStateChanged();
}

} // namespace orvanel
