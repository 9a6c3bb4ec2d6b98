/*
 * Registers game media that lives outside managed package folders. inspect, relocate and
 * installPreview all go through beginProbe, which checks the path and the installed core on the
 * GUI thread. It then runs probeExternalContent on a jthread worker and queues finishProbe back.
 * finishProbe either keeps a preview or calls persist, which checks again and writes the game into
 * the store under kExternalContentKey. m_busy blocks overlapping probes and edits, while m_error
 * and m_preview carry the result to the UI, announced through changed.
 */
#include "externalcontent.h"

#include "storage/frontenddocumentstore.h"
#include "contentidentity.h"
#include "manageddirectories.h"
#include "packageerror.h"
#include "platform/hostplatform.h"
#include "registry.h"
#include "validation.h"

#include <QDir>
#include <QFileInfo>

namespace orvanel::packages {
namespace {

QString joinedPackagePath(const QString &directory, const QJsonValue &relative)
{
    // The manifest's relative path is normalized before it is joined; a missing value reaches
    // normalizePackagePath as an empty string.
    return directory + QLatin1Char('/') + normalizePackagePath(relative.toString());
}

} // namespace

ExternalContent::ExternalContent(Registry *registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
    // Only fills m_error with a failure to read the stored document; the document itself is
    // discarded.
    FrontendDocumentStore().read(kExternalContentKey, &m_error);
}

ExternalContent::~ExternalContent()
{
    // Asks a running probe to stop and waits for it, so the worker never outlives this object.
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

QJsonObject ExternalContent::registeredGames() const
{
    return externalGames(FrontendDocumentStore().read(kExternalContentKey));
}

QVariantList ExternalContent::entries() const
{
    QVariantList rows;
    const QJsonObject games = registeredGames();
    for (auto it = games.begin(); it != games.end(); ++it) {
        const QJsonObject registration = it.value().toObject();
        const QString path = contentPath(registration);
        const QFileInfo content(path);
        QVariantMap row = registration.toVariantMap();
        row.insert(QStringLiteral("id"), it.key());
        // A registration whose path is empty is never available.
        row.insert(QStringLiteral("available"), !path.isEmpty() && content.exists());
        // An installed package with the same game id takes precedence, making the external entry
        // inactive.
        row.insert(QStringLiteral("active"), !isInstalledGame(it.key()));
        QString folder;
        // A directory content is its own folder; a file points at the folder containing it.
        if (!path.isEmpty())
            folder = content.isDir() ? path : content.path();
        row.insert(QStringLiteral("directoryUrl"), folder.isEmpty() ? QString() : QUrl::fromLocalFile(folder).toString());
        rows.append(row);
    }
    return rows;
}

void ExternalContent::inspect(const QUrl &source, const QString &systemId)
{
    // No expected game and no storing, so the result only becomes a preview.
    beginProbe(source, systemId, QString(), false);
}

void ExternalContent::relocate(const QString &gameId, const QUrl &source)
{
    const QJsonObject registration = registeredGames().value(gameId).toObject();
    if (registration.isEmpty()) {
        fail(QStringLiteral("External game is not registered"));
        return;
    }
    // The probe must report the same game id and is stored at once, under the registration's
    // system.
    beginProbe(source, registration.value(QLatin1String("systemId")).toString(), gameId, true);
}

void ExternalContent::installPreview()
{
    if (m_busy || m_preview.isEmpty())
        return;
    // finishProbe set "existing" when the game was registered or installed at preview time.
    if (m_preview.value(QStringLiteral("existing")).toBool()) {
        fail(QStringLiteral("This game is already registered; manage its source from the system page"));
        return;
    }
    QJsonObject identity = QJsonObject::fromVariantMap(m_preview);
    identity.remove(QLatin1String("existing"));
    const QString gameId = identity.value(QLatin1String("gameId")).toString();
    const QJsonObject registration = registeredGames().value(gameId).toObject();
    if (!registration.isEmpty()
        && registration.value(QLatin1String("mediaKey")) != identity.value(QLatin1String("mediaKey"))) {
        fail(QStringLiteral("A different media revision already owns this game identity"));
        return;
    }
    // The content is identified again: what is stored is what the core says now.
    beginProbe(QUrl::fromLocalFile(contentPath(identity)), identity.value(QLatin1String("systemId")).toString(),
               registration.isEmpty() ? QString() : gameId, true);
}

void ExternalContent::remove(const QString &gameId)
{
    if (m_busy)
        return;
    const QJsonObject games = registeredGames();
    if (!games.contains(gameId))
        return;
    const QJsonObject registration = games.value(gameId).toObject();
    // The guard returns a refusal message for a system, and an empty string allows the change.
    if (importGuard) {
        if (const QString refusal = importGuard(registration.value(QLatin1String("systemId")).toString());
            !refusal.isEmpty()) {
            fail(refusal);
            return;
        }
    }
    QString failure;
    // On success the failure text stays empty, so m_error is cleared.
    FrontendDocumentStore().update(
        kExternalContentKey,
        [&](QJsonObject &document) {
            QJsonObject games = externalGames(document);
            games.remove(gameId);
            document.insert(QStringLiteral("games"), games);
        },
        &failure);
    m_error = failure;
    emit changed();
}

void ExternalContent::clearPreview()
{
    if (m_busy)
        return;
    m_preview.clear();
    m_error.clear();
    emit changed();
}

void ExternalContent::beginProbe(const QUrl &source, const QString &systemId, const QString &expectedGameId, bool store)
{
    if (m_busy)
        return;
    m_error.clear();
    m_preview.clear();
    emit changed();

    // A non-local URL gives an empty path and is refused below.
    const QString path = source.isLocalFile() ? QDir::cleanPath(source.toLocalFile()) : QString();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        fail(QStringLiteral("Choose an existing local file or directory"));
        return;
    }
    // Files inside the registry's managed directories are refused.
    if (isInsideDirectory(*m_registry, path)) {
        fail(QStringLiteral("Managed package files cannot be registered as external media"));
        return;
    }
    const QJsonObject core = m_registry->installedCore(systemId);
    if (core.isEmpty()) {
        fail(QStringLiteral("Install the matching core before importing media"));
        return;
    }
    QString program;
    QString runtimeDirectory;
    try {
        // Failures resolving the package directory or normalizing paths are shown as the error
        // instead of escaping.
        const QString coreDirectory = m_registry->library.packageDirectory(core);
        const QJsonObject manifest = core.value(QLatin1String("manifest")).toObject();
        program = joinedPackagePath(coreDirectory, manifest.value(QLatin1String("services")).toObject().value(QLatin1String("runtime")));
        runtimeDirectory = joinedPackagePath(coreDirectory, manifest.value(QLatin1String("runtimeDirectory")));
        require(platform::isExecutableFile(program), QStringLiteral("Installed core is unavailable"));
    } catch (const std::exception &failure) {
        fail(errorText(failure));
        return;
    }

    // m_busy is false, so the last worker has already queued its answer; joining only waits for
    // its thread to end before it is replaced.
    if (m_worker.joinable())
        m_worker.join();
    m_busy = true;
    emit changed();
    // Everything the worker needs is copied in, including m_limits, so it touches no member.
    m_worker = std::jthread([this, program, systemId, path, runtimeDirectory, expectedGameId, store,
                             limits = m_limits](std::stop_token stop) {
        // Only copies are used here; the answer goes back to the GUI thread, and is dropped there
        // when this object is gone by then.
        QJsonObject identity;
        QString failure;
        try {
            identity = probeExternalContent(program, systemId, path, runtimeDirectory, stop, limits);
        } catch (const std::exception &error) {
            failure = errorText(error);
            // A failure must never read as a success, whatever the text.
            if (failure.isEmpty())
                failure = QStringLiteral("Core could not identify this content");
        }
        // Queued with this object as context, so finishProbe runs on its thread and is dropped
        // when the object is gone.
        QMetaObject::invokeMethod(
            this, [this, identity, failure, expectedGameId, store] { finishProbe(identity, failure, expectedGameId, store); },
            Qt::QueuedConnection);
    });
}

void ExternalContent::finishProbe(const QJsonObject &identity, const QString &failure, const QString &expectedGameId,
                                  bool store)
{
    m_busy = false;
    m_error = failure;
    if (failure.isEmpty()) {
        const QString gameId = identity.value(QLatin1String("gameId")).toString();
        // With an expected id, as in relocate or installPreview, a different game neither stores
        // nor previews.
        if (!expectedGameId.isEmpty() && gameId != expectedGameId) {
            m_error = QStringLiteral("The selected content belongs to a different game");
        } else if (!store) {
            m_preview = identity.toVariantMap();
            // Registered externally or installed as a package both count as existing.
            m_preview.insert(QStringLiteral("existing"), registeredGames().contains(gameId) || isInstalledGame(gameId));
        } else {
            persist(identity, expectedGameId);
        }
    }
    emit changed();
}

void ExternalContent::persist(const QJsonObject &identity, const QString &expectedGameId)
{
    Q_UNUSED(expectedGameId) // the completion has already held the content to that game
    const QString gameId = identity.value(QLatin1String("gameId")).toString();
    // Checked again with the identity the core reported, because the registry and store may have
    // changed while the worker ran.
    if (isInsideDirectory(*m_registry, contentPath(identity))) {
        m_error = QStringLiteral("Managed package files cannot be registered as external media");
        return;
    }
    if (isInstalledGame(gameId)) {
        m_error = QStringLiteral("This game is already installed as a package");
        return;
    }
    const QJsonObject registered = registeredGames().value(gameId).toObject();
    if (!registered.isEmpty() && registered.value(QLatin1String("mediaKey")) != identity.value(QLatin1String("mediaKey"))) {
        m_error = QStringLiteral("A different media revision already owns this game identity");
        return;
    }
    if (importGuard) {
        m_error = importGuard(identity.value(QLatin1String("systemId")).toString());
        if (!m_error.isEmpty())
            return;
    }
    // A failed update writes its reason into m_error; finishProbe emits changed afterwards either
    // way.
    const bool stored = FrontendDocumentStore().update(
        kExternalContentKey,
        [&](QJsonObject &document) {
            QJsonObject games = externalGames(document);
            games.insert(gameId, identity);
            document.insert(QStringLiteral("games"), games);
            // Every successful write stamps format version 1.
            document.insert(QStringLiteral("formatVersion"), 1);
        },
        &m_error);
    // On failure the preview is kept, so the user can retry.
    if (stored)
        m_preview.clear();
}

void ExternalContent::fail(const QString &message)
{
    m_error = message;
    emit changed();
}

bool ExternalContent::isInstalledGame(const QString &gameId) const
{
    // Scans every installed package; only game manifests with this game id match.
    const QJsonObject packages = m_registry->packages();
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        const QJsonObject manifest = it.value().toObject().value(QLatin1String("manifest")).toObject();
        if (manifest.value(QLatin1String("kind")) == QJsonValue(QStringLiteral("game"))
            && manifest.value(QLatin1String("gameId")) == QJsonValue(gameId))
            return true;
    }
    return false;
}

} // namespace orvanel::packages
