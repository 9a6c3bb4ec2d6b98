// The publication of one system's native catalog and the hand-over of the installed core to its
// core client and the input editor.

#include "runtimecoordinator.h"

#include "runtimeinputlink.h"

#include "cores/coremanager.h"
#include "packages/compatibility.h"
#include "packages/coredataowners.h"
#include "packages/externalcontent.h"
#include "packages/gameinformation.h"
#include "packages/manager.h"
#include "packages/manifest.h"
#include "packages/packageerror.h"
#include "packages/registry.h"
#include "packages/validation.h"
#include "platform/hostplatform.h"
#include "platform/savefile.h"
#include "session/gamecoreclient.h"
#include "session/sessionmanager.h"
#include "storage/settingsmodel.h"

#include <QDir>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcPackages)

namespace orvanel::runtime {

namespace {

// Joins through QDir::filePath, which returns an absolute relative path as it stands.
QString joined(const QString &directory, const QString &relative)
{
    return QDir(directory).filePath(relative);
}

// An unsigned add-on runs its code only with the approval the user gave for exactly this manifest.
bool approvedAddon(const QJsonObject &record)
{
    const QJsonValue approval = record.value(QStringLiteral("executableApproval"));
    if (!approval.isObject())
        return false;
    const QJsonObject object = approval.toObject();
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    // The approval's manifestDigest must equal the record's own, so an approval given for an
    // earlier manifest no longer counts. The archiveDigest must be exactly 64 lowercase hex
    // characters. A record with no approval object gets false.
    return object.value(QStringLiteral("manifestDigest")) == record.value(QStringLiteral("manifestDigest"))
        && digest.match(object.value(QStringLiteral("archiveDigest")).toString()).hasMatch();
}

// Copies only the five identity members the entry actually has. An entry with none of them gives
// an empty map, which handOver then skips.
QVariantMap gamePackageInformation(const QJsonObject &entry)
{
    QVariantMap information;
    for (const QString &key : {QStringLiteral("packageId"), QStringLiteral("packageVersion"),
                              QStringLiteral("manifestDigest"), QStringLiteral("source"), QStringLiteral("mediaKey")}) {
        if (entry.contains(key))
            information.insert(key, entry.value(key).toVariant());
    }
    return information;
}

} // namespace

// What one publication gathers about a system's core, its games and their paths, filled by
// publishNativeCatalog and read by handOver.
struct RuntimeCoordinator::Publication
{
    QString systemId;
    GameCoreClient *client = nullptr;
    QJsonObject core;
    QJsonObject coreManifest;
    QJsonObject installed;
    QJsonArray games;
    QHash<QString, QString> nativeGameIds;
    QString runtimeProgram;
    QString inputProgram;
    QString runtimeDirectory;
    QString contextDirectory;
    QString userDataDirectory;
};

void RuntimeCoordinator::publishNativeCatalog(const QString &systemId)
{
    const QJsonValue system(systemId);
    QJsonObject installed;
    const QJsonObject packages = m_registry->packages();
    // Keeps the installed packages whose manifest names this system, under their registry keys.
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        if (it.value().toObject().value(QStringLiteral("manifest")).toObject().value(QStringLiteral("systemId")) == system)
            installed.insert(it.key(), it.value());
    }
    // Only a package that names a game hides a registration: the core's record has no game id,
    // and a registration without one must not match that absence.
    const auto installedGame = [&installed](const QJsonValue &gameId) {
        for (const QJsonValue record : std::as_const(installed)) {
            const QJsonObject manifest = record.toObject().value(QStringLiteral("manifest")).toObject();
            if (manifest.contains(QStringLiteral("gameId")) && manifest.value(QStringLiteral("gameId")) == gameId)
                return true;
        }
        return false;
    };
    QJsonArray external;
    if (m_externalContent) {
        const QJsonObject registered = m_externalContent->registeredGames();
        // An external registration of this system joins the catalog only when no installed game
        // package claims the same game id.
        for (const QJsonValue entry : registered) {
            const QJsonObject game = entry.toObject();
            if (game.value(QStringLiteral("systemId")) == system && !installedGame(game.value(QStringLiteral("gameId"))))
                external.append(entry);
        }
    }
    // The fingerprint covers both inputs of the catalog. QJsonObject keeps its keys sorted, so the
    // same content gives the same bytes. When the bytes equal the last published ones, nothing
    // changed, and the system only stops being deferred.
    const QByteArray fingerprint =
        QJsonDocument(QJsonObject{{QStringLiteral("external"), external}, {QStringLiteral("installed"), installed}})
            .toJson(QJsonDocument::Compact);
    if (m_publishedFingerprints.value(systemId) == fingerprint) {
        m_deferredSystems.remove(systemId);
        return;
    }

    GameCoreClient *client = m_cores.value(systemId);
    const bool inputHolds = inputHoldsCore(systemId);
    // A publication replaces the core under the client, so it is postponed while the client is in
    // maintenance, a package batch runs, the core process runs or the input editor holds the core.
    // The system stays in m_deferredSystems until a later call.
    if (client->maintenance() || m_manager->batchActive() || client->processRunning() || inputHolds) {
        m_deferredSystems.insert(systemId);
        // An idle core is asked to close; its closed signal brings the publication back.
        if (client->processRunning() && !inputHolds && !client->maintenance() && !client->active()
            && !client->commandBusy())
            client->leaveTools();
        return;
    }

    // The old registration goes first: the client is removed from the core manager, the session
    // manager and the input link, and it is configured with empty paths before the new core is
    // read.
    m_deferredSystems.remove(systemId);
    m_coreManager->unregisterRuntime(systemId);
    m_sessionManager->unregisterCore(systemId);
    m_input->removeCore(systemId);
    client->configure(QString(), QString(), QString(), QString(), true, systemId);

    Publication publication;
    publication.systemId = systemId;
    publication.client = client;
    publication.installed = installed;
    publication.core = m_registry->installedCore(systemId);
    // With no installed core the system stays unregistered. The fingerprint is still stored, so
    // the same content does not repeat this teardown.
    if (publication.core.isEmpty()) {
        m_publishedFingerprints.insert(systemId, fingerprint);
        return;
    }
    const packages::Library &library = m_registry->library;
    // The reference binds to the member just assigned, so it stays valid as long as publication
    // does.
    const QJsonObject &coreManifest = publication.coreManifest =
        publication.core.value(QStringLiteral("manifest")).toObject();
    const QString coreDirectory = library.packageDirectory(publication.core);
    const QJsonObject services = coreManifest.value(QStringLiteral("services")).toObject();
    // Both service programs are normalized package paths under the core's directory, and both must
    // be executable before anything is written.
    publication.runtimeProgram =
        joined(coreDirectory, packages::normalizePackagePath(services.value(QStringLiteral("runtime")).toString()));
    publication.inputProgram =
        joined(coreDirectory, packages::normalizePackagePath(services.value(QStringLiteral("input")).toString()));
    packages::require(platform::isExecutableFile(publication.runtimeProgram)
                          && platform::isExecutableFile(publication.inputProgram),
                      QStringLiteral("Installed core executables are unavailable"));
    const QString stateRoot = library.stateRoot;
    packages::CoreDataOwners(stateRoot).claim(coreManifest, coreManifest);
    publication.runtimeDirectory = joined(
        coreDirectory, packages::normalizePackagePath(coreManifest.value(QStringLiteral("runtimeDirectory")).toString()));
    // The context directory is kept per system and the user-data directory per core id, both under
    // the library's state root.
    publication.contextDirectory = joined(stateRoot, QStringLiteral("core-contexts/") + systemId);
    publication.userDataDirectory =
        joined(stateRoot, QStringLiteral("cores/") + coreManifest.value(QStringLiteral("coreId")).toString());

    // Each installed game package this core accepts (an empty gameCoreMismatch) joins the catalog.
    // A package whose manifest fails to parse, or whose game information cannot be read, is left
    // out with a warning, and the publication goes on without it.
    for (auto it = installed.begin(); it != installed.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QJsonObject manifest = record.value(QStringLiteral("manifest")).toObject();
        if (manifest.value(QStringLiteral("kind")) != QJsonValue(QStringLiteral("game")))
            continue;
        if (!packages::gameCoreMismatch(coreManifest, manifest).isEmpty())
            continue;
        try {
            const packages::Manifest parsed =
                packages::Manifest::parse(QJsonDocument(manifest).toJson(QJsonDocument::Compact), true);
            const QString directory = library.packageDirectory(record);
            readGameInformation(parsed, directory);
            // An entry carries the package root and manifest digest, plus whichever of the five
            // listed manifest members are present.
            QJsonObject entry{{QStringLiteral("packageRoot"), directory},
                              {QStringLiteral("manifestDigest"), record.value(QStringLiteral("manifestDigest"))}};
            for (const QString &key : {QStringLiteral("gameId"), QStringLiteral("nativeGameId"),
                                      QStringLiteral("packageId"), QStringLiteral("definition"),
                                      QStringLiteral("inputDefaults")}) {
                if (manifest.contains(key))
                    entry.insert(key, manifest.value(key));
            }
            // QHash::insert replaces an earlier value, so a later game with the same gameId wins.
            // A game without a gameId is stored under an empty key.
            publication.nativeGameIds.insert(manifest.value(QStringLiteral("gameId")).toString(),
                                             manifest.value(QStringLiteral("nativeGameId")).toString());
            publication.games.append(entry);
        } catch (const std::exception &failure) {
            qCWarning(lcPackages).noquote() << "Package excluded from native catalog:"
                                            << manifest.value(QStringLiteral("packageId")).toString()
                                            << QString::fromUtf8(failure.what());
        }
    }
    // External games go in as registered, after the installed ones, and feed the same id map.
    for (const QJsonValue entry : std::as_const(external)) {
        const QJsonObject game = entry.toObject();
        publication.nativeGameIds.insert(game.value(QStringLiteral("gameId")).toString(),
                                         game.value(QStringLiteral("nativeGameId")).toString());
        publication.games.append(entry);
    }
    packages::require(QDir().mkpath(publication.userDataDirectory),
                      QStringLiteral("Cannot create core user-data directory"));
    const QJsonObject coreEntry{
        {QStringLiteral("coreId"), coreManifest.value(QStringLiteral("coreId"))},
        {QStringLiteral("systemId"), coreManifest.value(QStringLiteral("systemId"))},
        {QStringLiteral("packageVersion"), coreManifest.value(QStringLiteral("packageVersion"))},
        {QStringLiteral("manifestDigest"), publication.core.value(QStringLiteral("manifestDigest"))},
        {QStringLiteral("dataSchemas"), coreManifest.value(QStringLiteral("dataSchemas"))}};
    QJsonObject catalog{{QStringLiteral("formatVersion"), 1}, {QStringLiteral("games"), publication.games}};
    // A member the manifest lacks stays absent rather than becoming null.
    QJsonObject coreObject;
    for (auto it = coreEntry.begin(); it != coreEntry.end(); ++it) {
        if (!it.value().isUndefined())
            coreObject.insert(it.key(), it.value());
    }
    catalog.insert(QStringLiteral("core"), coreObject);
    // The catalog file is on disk before handOver points the client and the input editor at its
    // directory.
    writeCatalog(publication.contextDirectory, catalog);

    handOver(publication);
    m_coreManager->registerRuntime(client);
    m_sessionManager->registerCore(client);
    // The fingerprint is stored last, after registration, so the next call republishes unless this
    // one got this far.
    m_publishedFingerprints.insert(systemId, fingerprint);
    // The client reloads the catalog only after it is registered with its new configuration.
    client->refreshCatalog();
}

// Writes installed-games.json through QSaveFile, so the new file replaces the old one only when
// the commit succeeds. A short write cancels the save, and because of the && the commit is then
// not attempted, leaving the old file in place.
void RuntimeCoordinator::writeCatalog(const QString &contextDirectory, const QJsonObject &catalog) const
{
    packages::require(QDir().mkpath(contextDirectory), QStringLiteral("Cannot create native catalog directory"));
    QSaveFile file(joined(contextDirectory, QStringLiteral("installed-games.json")));
    packages::require(platform::openSaveFile(file), QStringLiteral("Cannot write native catalog"));
    const QByteArray text = QJsonDocument(catalog).toJson(QJsonDocument::Indented);
    const bool written = file.write(text) == text.size();
    if (!written)
        file.cancelWriting();
    packages::require(written && platform::commitSaveFile(file), QStringLiteral("Cannot commit native catalog"));
}

void RuntimeCoordinator::handOver(const Publication &publication)
{
    GameCoreClient *client = publication.client;
    // The "igspc" core runs games out of its runtime directory; the other cores out of their context.
    const QString packageDirectory = publication.systemId == QLatin1String("igspc") ? publication.runtimeDirectory
                                                                                    : publication.contextDirectory;
    client->configure(publication.runtimeProgram, packageDirectory, publication.contextDirectory,
                      publication.userDataDirectory, true, publication.systemId);
    client->setCatalogReuseEnabled(true);

    QList<protocol::ServiceResource> resources;
    const QJsonValue addonCapability =
        publication.coreManifest.value(QStringLiteral("capabilities")).toObject().value(QStringLiteral("game.aot-addon"));
    // Add-on resources are offered only when the core declares the game.aot-addon capability as
    // the number 1. Otherwise the client gets an empty list.
    if (addonCapability.isDouble() && addonCapability.toDouble() == 1) {
        for (const QJsonValue value : publication.installed) {
            const QJsonObject record = value.toObject();
            const QJsonObject manifest = record.value(QStringLiteral("manifest")).toObject();
            if (manifest.value(QStringLiteral("kind")) != QJsonValue(QStringLiteral("resource"))
                || manifest.value(QStringLiteral("resourceSubtype")) != QJsonValue(QStringLiteral("aot-addon")))
                continue;
            protocol::ServiceResource resource;
            // Ids count from 1 over the matching packages only, in the order of the installed
            // records: addon-1, addon-2 and so on.
            resource.set_id(QStringLiteral("addon-%1").arg(resources.size() + 1).toStdString());
            resource.set_kind(protocol::ServiceResource::AOT_ADDON);
            resource.set_path_utf8(m_registry->library.packageDirectory(record).toStdString());
            resource.set_manifest_sha256(record.value(QStringLiteral("manifestDigest")).toString().toStdString());
            // An add-on without a matching approval is still listed, with executable set to false.
            resource.set_executable(approvedAddon(record));
            resources.append(resource);
        }
    }
    client->setServiceResources(resources);
    client->setNativeGameIds(publication.nativeGameIds);
    client->setCorePackage(publication.coreManifest.value(QStringLiteral("packageId")).toString(),
                           publication.coreManifest.value(QStringLiteral("packageVersion")).toString(),
                           publication.core.value(QStringLiteral("manifestDigest")).toString());
    // Games without a gameId, or with none of the five identity members, get no package
    // information.
    QHash<QString, QVariantMap> gamePackages;
    for (const QJsonValue value : publication.games) {
        const QJsonObject entry = value.toObject();
        const QString gameId = entry.value(QStringLiteral("gameId")).toString();
        if (gameId.isEmpty())
            continue;
        const QVariantMap information = gamePackageInformation(entry);
        if (!information.isEmpty())
            gamePackages.insert(gameId, information);
    }
    client->setGamePackages(gamePackages);
    client->setCaptureDirectory(m_settings->captureDirectory());
    // The input editor gets the same package and user-data directories as the client, then every
    // gameId to nativeGameId pair.
    m_input->configureCore(publication.inputProgram, packageDirectory, publication.userDataDirectory, true,
                           publication.systemId, publication.contextDirectory);
    for (auto it = publication.nativeGameIds.cbegin(); it != publication.nativeGameIds.cend(); ++it)
        m_input->setNativeGameId(it.key(), it.value());
}

} // namespace orvanel::runtime
