// The install transaction: one package file becomes an installed package, or nothing changes.
#include "library.h"

#include "archive.h"
#include "compatibility.h"
#include "contentprotection.h"
#include "coredataowners.h"
#include "librarylock.h"
#include "packageerror.h"
#include "packageversion.h"
#include "packagefs.h"
#include "platform/disksync.h"
#include "publishpackagedirectory.h"
#include "sha256.h"
#include "validation.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUuid>

Q_DECLARE_LOGGING_CATEGORY(lcPackages)

namespace orvanel::packages {

namespace {

// The comparison in hasRoomForPackage is strict, so the volume must have at least expandedSize +
// 16777216 bytes available before an install is allowed.
constexpr qint64 kFreeSpaceReserve = 16777215; // available must exceed expanded size + this
// Each attempt draws a fresh random name; if every one of these attempts names an existing path,
// publishing fails with "Cannot allocate an unused package directory".
constexpr int kDirectoryNameAttempts = 16;

// Logs how long each stage of an install took, for support logs.
class StageClock
{
public:
    // The package id starts empty because the manifest has not been read yet; install sets it with
    // setPackageId right after the archive opens.
    explicit StageClock(QString packageId) : m_packageId(std::move(packageId)) { m_timer.start(); }
    void setPackageId(const QString &packageId) { m_packageId = packageId; }
    void finished(const char *stage)
    {
        // restart() returns the elapsed time and resets the timer in one call, so each logged
        // figure covers only the work since the previous stage finished, or since construction for
        // the first stage.
        qCInfo(lcPackages).noquote() << "Package stage" << m_packageId << stage << m_timer.restart() << "ms";
    }

private:
    QString m_packageId;
    QElapsedTimer m_timer;
};

// Removes an ownership record that this transaction created, unless the install was recorded.
class OwnerReleaseGuard
{
public:
    // Keeps a reference to owners, so the CoreDataOwners object must outlive the guard; install
    // declares owners before the guard, so the guard is destroyed first.
    OwnerReleaseGuard(const CoreDataOwners &owners, QJsonObject manifest) : m_owners(owners), m_manifest(std::move(manifest)) {}
    ~OwnerReleaseGuard()
    {
        // Nothing is released unless claim reported a new claim (setClaimed(true)) and the
        // registry write never disarmed the guard, that is, the install failed after claiming.
        if (!m_armed || !m_claimed)
            return;
        // The destructor may run while an exception is unwinding, so a cleanup failure is logged
        // rather than rethrown; throwing from here would terminate the program.
        try {
            m_owners.releaseUnused(m_manifest);
        } catch (const std::exception &error) {
            qCWarning(lcPackages).noquote() << "User-data owner cleanup deferred:" << errorText(error);
        }
    }
    void setClaimed(bool claimed) { m_claimed = claimed; }
    void disarm() { m_armed = false; }

private:
    const CoreDataOwners &m_owners;
    QJsonObject m_manifest;
    bool m_armed = true;
    bool m_claimed = false;
};

// Used on failure paths before QTemporaryDir deletes the staging folder; any error from
// protectContent becomes a warning, so the exception that caused the failure is the one that
// propagates.
void releaseProtection(const QString &directory, const char *warning)
{
    try {
        protectContent(directory, true, {});
    } catch (const std::exception &error) {
        qCWarning(lcPackages).noquote() << warning << errorText(error);
    }
}

// Core directories read "<packageVersion>-<uuid with hyphens>". Every other kind takes the first
// 24 of the 32 hex digits that Id128 yields.
QString newDirectoryName(const Manifest &manifest)
{
    const QUuid uuid = QUuid::createUuid();
    if (manifest.kind == u"core")
        return manifest.packageVersion + u'-' + uuid.toString(QUuid::WithoutBraces);
    return uuid.toString(QUuid::Id128).left(24);
}

} // namespace

// Example: with expandedSize 183222784 the threshold is 199999999, so 200000000 available passes
// and 199999999 fails; any negative value passes.
bool hasRoomForPackage(qint64 availableBytes, qint64 expandedSize)
{
    // A volume that cannot be queried (or reports nonsense) does not block the install.
    return availableBytes < 0 || availableBytes > expandedSize + kFreeSpaceReserve;
}

// Runs the stages in order: open the archive, preflight checks under the library lock, extract to
// staging, protect and validate, publish by one rename, then record in the registry. It returns
// the existing directory with false when the same content is already installed. It returns the new
// absolute directory with true after a publish. Every failure before the registry write leaves the
// library unchanged.
InstallOutcome Library::install(const QString &packagePath, bool repair, std::stop_token stop,
                                const ByteProgress &progress, const PackageValidator &validator,
                                const QByteArray &inspectedManifestDigest, bool deferReplacedCleanup,
                                InstallPolicy policy, const std::optional<QByteArray> &installedDigestAtInspection,
                                const QString &gameInstallDirectory, const InstallConfirmation &confirmation) const
{
    StageClock clock(QString{});

    // Stage "archive".
    Archive archive(packagePath, trustedKeys);
    // Opening the archive needs trustedKeys; the manifest it yields is the basis for every later
    // check and for the record.
    const Manifest manifest = archive.manifest();
    clock.setPackageId(manifest.packageId);
    clock.finished("archive");

    // Stage "preflight": nothing below changes the library before the staging folder exists.
    const bool executable = manifest.isExecutable();
    const bool isCore = manifest.kind == u"core";
    // Only executable packages are hashed in full here; the same digest is recomputed after
    // extraction to catch a package file that was replaced mid-install.
    const QByteArray archiveDigest = executable ? archive.digest(stop) : QByteArray();
    if (executable) {
        // An empty confirmation digest means no confirmation is bound; otherwise it must match
        // these exact archive bytes.
        require(confirmation.digest.isEmpty() || confirmation.digest == archiveDigest,
                QStringLiteral("Package changed after confirmation; choose it again"));
        // An unsigned executable needs a confirmed, non-empty digest, which the previous check has
        // already tied to this archive, so a confirmation can only approve the bytes it was given
        // for.
        require(!archive.signature().isEmpty() || (confirmation.confirmed && !confirmation.digest.isEmpty()),
                isCore ? QStringLiteral("Installing a non-official core requires explicit confirmation")
                       : QStringLiteral("Installing a non-official AOT addon requires explicit confirmation"));
    }
    // Stored in the record and compared with the installed record, so a re-signed package with the
    // same manifest is not treated as already installed.
    const QByteArray signatureDigest = archive.signature().isEmpty() ? QByteArray() : Sha256::hex(archive.signature());
    require(inspectedManifestDigest.isEmpty() || inspectedManifestDigest == manifest.digest,
            QStringLiteral("Package changed after inspection; choose it again"));
    platformMismatch(manifest);
    // Every check above reads only the package, so it fails before the lock is taken; the lock is
    // held until install returns or throws, and a concurrent library operation is refused at once.
    ensureRoot();
    const LibraryLock lock(root);

    QJsonObject registry = readRegistry();
    QJsonObject packages = registry.value(QLatin1String("packages")).toObject();
    const QJsonObject existing = packages.value(manifest.packageId).toObject();
    // When the package had no record at inspection, an engaged empty array matches, because a
    // missing record's digest reads as an empty string.
    if (installedDigestAtInspection) {
        require(existing.value(QLatin1String("manifestDigest")).toString().toLatin1() == *installedDigestAtInspection,
                QStringLiteral("Installed package changed after inspection; choose it again"));
    }
    const QJsonObject previousManifest = existing.value(QLatin1String("manifest")).toObject();
    const CoreDataOwners owners(stateRoot);
    if (isCore)
        owners.requireCompatible(manifest.json, previousManifest);
    // The guard does nothing until setClaimed(true); declaring it here lets every later throw in
    // this function release a fresh claim.
    OwnerReleaseGuard ownerGuard(owners, manifest.json);

    if (!existing.isEmpty()) {
        const QString existingStorage = gameStorageRoot(existing);
        if (existingStorage != root)
            checkGameDirectory(existingStorage);
        // An update must keep its kind and identity key; a game must keep its native game id too,
        // and a core its declared data schemas.
        require(previousManifest.value(QLatin1String("kind")).toString() == manifest.kind
                    && identityKey(previousManifest) == identityKey(manifest.json),
                QStringLiteral("Package update changes its installed identity"));
        if (manifest.kind == u"game")
            require(previousManifest.value(QLatin1String("nativeGameId")) == manifest.json.value(QLatin1String("nativeGameId")),
                    QStringLiteral("Package update changes its native game identity"));
        if (isCore)
            require(previousManifest.value(QLatin1String("dataSchemas")) == manifest.json.value(QLatin1String("dataSchemas")),
                    QStringLiteral("This core changes its user-data formats; a supported migration is required"));
        const bool sameContent = existing.value(QLatin1String("manifestDigest")).toString().toLatin1() == manifest.digest;
        if (isCore) {
            // Example: installed 2.0 with digest A. A new 1.9 is refused unless policy is Local. A
            // new 2.0 with digest B is refused, because equal versions must carry identical
            // manifests.
            const int order = compareVersions(manifest.packageVersion,
                                              previousManifest.value(QLatin1String("packageVersion")).toString());
            require(order >= 0 || policy == InstallPolicy::Local,
                    QStringLiteral("Release sources cannot downgrade installed packages"));
            require(order != 0 || sameContent, QStringLiteral("This version was already installed with different content"));
        }
        // The no-op path needs identical manifest and signature digests and no repair request;
        // nothing is claimed or written, so the guard's destructor does nothing.
        if (sameContent && existing.value(QLatin1String("signatureDigest")).toString().toLatin1() == signatureDigest
            && !repair) {
            if (executable) {
                // Even on the no-op path an executable's content is verified and re-hashed, so a
                // package changed since confirmation is still rejected.
                archive.verifyContent(stop, progress);
                require(archive.digest(stop) == archiveDigest, QStringLiteral("Executable package changed during installation"));
            }
            return InstallOutcome{manifest, packageDirectory(existing), false};
        }
    }

    const bool replacingCore = isCore && !existing.isEmpty();
    // Each other package of the same kind must have a different identity key. When a core is
    // replaced, each game of that core that fits the old core must also fit the new one; games
    // already mismatched with the old core are not rechecked.
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        const QJsonObject other = it.value().toObject().value(QLatin1String("manifest")).toObject();
        if (it.key() != manifest.packageId && other.value(QLatin1String("kind")).toString() == manifest.kind
            && identityKey(other) == identityKey(manifest.json))
            throw Error(QStringLiteral("Another package already owns this identity"));
        if (replacingCore && other.value(QLatin1String("kind")) == QJsonValue(QStringLiteral("game"))
            && other.value(QLatin1String("coreId")).toString() == manifest.coreId
            && gameCoreMismatch(previousManifest, other).isEmpty()) {
            const QString reason = gameCoreMismatch(manifest.json, other);
            // The error names the game that would break, as "<game name>: <mismatch reason>".
            require(reason.isEmpty(), other.value(QLatin1String("name")).toString() + QStringLiteral(": ") + reason);
        }
    }

    // An update stays on the storage root of its existing record. Only a new game may go to
    // gameInstallDirectory. Everything else lives in the library root.
    QString storageRoot = root;
    if (!existing.isEmpty())
        storageRoot = gameStorageRoot(existing);
    else if (manifest.kind == u"game" && !gameInstallDirectory.isEmpty())
        storageRoot = QDir::cleanPath(gameInstallDirectory);
    if (storageRoot != root)
        checkGameDirectory(storageRoot);

    const QStorageInfo volume(storageRoot);
    // An invalid volume is passed as -1, which hasRoomForPackage lets through.
    require(hasRoomForPackage(volume.isValid() ? volume.bytesAvailable() : -1, manifest.expandedSize),
            QStringLiteral("Not enough free space for this package"));

    // Staging is created under the same storage root as its "objects" target. XXXXXX is replaced
    // by random characters, and the folder is deleted automatically on any throw until autoRemove
    // is turned off.
    QTemporaryDir staging(QDir(storageRoot).filePath(QStringLiteral("staging/install-XXXXXX")));
    require(staging.isValid(), QStringLiteral("Cannot create package staging directory"));
    clock.finished("preflight");

    // Stage "extract-and-check".
    archive.extract(staging.path(), stop, progress, beforeDiskSync);
    clock.finished("extract-and-check");

    // Stages "protect-content" and "native-validation".
    try {
        // Re-hashing after extraction ensures the files now in staging came from the archive that
        // was confirmed.
        if (executable)
            require(archive.digest(stop) == archiveDigest, QStringLiteral("Executable package changed during installation"));
        protectContent(staging.path(), false, stop);
        clock.finished("protect-content");
        if (validator)
            validator(manifest, staging.path(), stop);
        clock.finished("native-validation");
        // This is the last point where cancellation is honoured before owners are claimed and the
        // folder is published.
        throwIfCancelled(stop);
        if (isCore)
            ownerGuard.setClaimed(owners.claim(manifest.json, previousManifest));
    } catch (...) {
        releaseProtection(staging.path(), "Staging cleanup deferred:");
        throw;
    }

    // Publish: one rename into an unused directory under "objects".
    QString relativePath;
    QString target;
    try {
        // The loop stops at the first candidate with no entry at its path; existsNoFollow keeps a
        // link at that path from counting as free.
        for (int attempt = 0; attempt < kDirectoryNameAttempts && target.isEmpty(); ++attempt) {
            const QString candidate = QStringLiteral("objects/") + manifest.packageId + u'/' + newDirectoryName(manifest);
            const QString path = QDir(storageRoot).filePath(candidate);
            if (!existsNoFollow(path)) {
                relativePath = candidate;
                target = path;
            }
        }
        require(!target.isEmpty(), QStringLiteral("Cannot allocate an unused package directory"));
        resolveLibraryPath(storageRoot, relativePath);
        // This creates "objects/<packageId>" on a first install; the rename below needs the parent
        // to exist.
        require(QDir().mkpath(QFileInfo(target).path()), QStringLiteral("Cannot create version directory"));
        publishPackageDirectory(staging.path(), target, stop);
    } catch (...) {
        releaseProtection(staging.path(), "Staging cleanup deferred:");
        throw;
    }
    staging.setAutoRemove(false); // it is the package directory now

    // Record.
    QJsonObject record{{QStringLiteral("manifest"), manifest.json},
                       {QStringLiteral("manifestDigest"), QString::fromLatin1(manifest.digest)},
                       {QStringLiteral("path"), relativePath},
                       {QStringLiteral("installedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
    // A signed package records its signature digest. An unsigned executable records an approval
    // binding its manifest and archive digests. A plain unsigned package records neither.
    if (!signatureDigest.isEmpty())
        record.insert(QStringLiteral("signatureDigest"), QString::fromLatin1(signatureDigest));
    else if (executable)
        record.insert(QStringLiteral("executableApproval"),
                      QJsonObject{{QStringLiteral("manifestDigest"), QString::fromLatin1(manifest.digest)},
                                  {QStringLiteral("archiveDigest"), QString::fromLatin1(archiveDigest)}});
    // Only records stored outside the library root carry storageRoot; writing one raises the
    // registry's formatVersion to 2.
    if (storageRoot != root) {
        record.insert(QStringLiteral("storageRoot"), storageRoot);
        registry.insert(QStringLiteral("formatVersion"), 2);
    }
    try {
        // The new name (and the package's folder under "objects", when it is new) reaches the
        // disk before the registry names it.
        const QStringList publishedIn{QFileInfo(target).path(), QDir(storageRoot).filePath(QStringLiteral("objects"))};
        for (const QString &folder : publishedIn) {
            if (beforeDiskSync)
                beforeDiskSync(folder);
            require(platform::syncDirectoryToDisk(folder), QStringLiteral("Cannot flush package directory"));
        }
        // Insert replaces the old record of this package id; the old record moves to "retired" in
        // the same write, so its folder stays owned until it is cleaned.
        packages.insert(manifest.packageId, record);
        registry.insert(QStringLiteral("packages"), packages);
        if (!existing.isEmpty()) {
            QJsonArray retired = registry.value(QLatin1String("retired")).toArray();
            retired.append(existing);
            registry.insert(QStringLiteral("retired"), retired);
        }
        writeRegistry(registry);
        // The guard is disarmed only after the registry names the package, so a failed write still
        // releases a fresh claim.
        ownerGuard.disarm();
    } catch (...) {
        try {
            // Staging autoRemove is already off, so the published folder must be removed here by
            // hand; a failed removal is only logged, so the original error is still rethrown.
            protectContent(target, true, {});
            require(QDir(target).removeRecursively(), QStringLiteral("Cannot remove unpublished package directory"));
        } catch (const std::exception &error) {
            qCWarning(lcPackages).noquote() << "Unpublished package cleanup deferred:" << errorText(error);
        }
        throw;
    }

    // Cleanup of the replaced folder runs after the install is committed. A failure only logs; the
    // retired entry remains in the registry for reconcile to retry.
    if (!existing.isEmpty() && !deferReplacedCleanup) {
        try {
            QJsonObject replaced = existing;
            cleanRetired(replaced);
            // cleanRetired writes the registry itself, so the list is re-read from disk rather
            // than taken from the copy written above.
            QJsonObject current = readRegistry();
            QJsonArray retired = current.value(QLatin1String("retired")).toArray();
            const QString replacedPath = existing.value(QLatin1String("path")).toString();
            // Walking backwards keeps removeAt from skipping the entry after each removed one;
            // every entry with the replaced path is dropped.
            for (qsizetype i = retired.size() - 1; i >= 0; --i) {
                if (retired.at(i).toObject().value(QLatin1String("path")).toString() == replacedPath)
                    retired.removeAt(i);
            }
            current.insert(QStringLiteral("retired"), retired);
            writeRegistry(current);
        } catch (const std::exception &error) {
            qCWarning(lcPackages).noquote() << "Inactive package cleanup deferred:" << errorText(error);
        }
    }
    return InstallOutcome{manifest, target, true};
}

} // namespace orvanel::packages
