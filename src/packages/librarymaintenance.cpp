// Maintenance of an installed library: verification, uninstall, the retirement and safe removal of
// content that is no longer active, reconciliation, recovery of a damaged registry and the list of
// content that needs the user's review. Content is deleted only once it is proved unchanged.
#include "library.h"

#include "contentprotection.h"
#include "coredataowners.h"
#include "librarylock.h"
#include "manifestsignature.h"
#include "packageerror.h"
#include "packagefs.h"
#include "platform/directorypublish.h"
#include "platform/safeopen.h"
#include "sha256.h"
#include "validation.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

Q_DECLARE_LOGGING_CATEGORY(lcPackages)

namespace orvanel::packages {

namespace {

// A signature file must be between 1 and this many bytes before it is read into memory.
constexpr qint64 kMaxSignatureBytes = 16384;

// Example: "a/b/c.txt" adds "a/b" and "a". A leading slash at index 0 is never added as an empty
// folder.
void addAncestors(const QString &path, QSet<QString> &folders)
{
    for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1))
        folders.insert(path.left(slash));
}

// The statuses of review items; the pages translate them in the context "Orvanel".
const char *const kUnregisteredStatus = QT_TRANSLATE_NOOP("Orvanel", "Unregistered content; review before removing");
const char *const kRetiredStatus = QT_TRANSLATE_NOOP("Orvanel", "Retired content preserved");
const char *const kStagingStatus = QT_TRANSLATE_NOOP("Orvanel", "Staging files; review after installation finishes");

QString recordPath(const QJsonValue &record)
{
    return record.toObject().value(QLatin1String("path")).toString();
}

// This accepts the "packages" object (keyed by package id) or the "retired" array; any other value
// is read as an empty array and yields no paths.
QSet<QString> pathsOf(const QJsonValue &records)
{
    QSet<QString> paths;
    if (records.isObject()) {
        const QJsonObject object = records.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            paths.insert(recordPath(it.value()));
    } else {
        for (const QJsonValue record : records.toArray())
            paths.insert(recordPath(record));
    }
    return paths;
}

// The real, visible sub-folders of a folder, in the order the file system gives them: links, files,
// FIFOs, sockets and hidden folders are left out.
QFileInfoList visibleFolders(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// "objects/<package>/<directory>" for every package directory below a storage root's "objects".
QList<std::pair<QString, QFileInfo>> objectFolders(const QString &storageRoot)
{
    // Only two levels are listed, package folder then content folder; deeper folders are never
    // reported.
    QList<std::pair<QString, QFileInfo>> folders;
    for (const QFileInfo &package : visibleFolders(QDir(storageRoot).filePath(QStringLiteral("objects")))) {
        for (const QFileInfo &content : visibleFolders(package.filePath()))
            folders.append({QStringLiteral("objects/") + package.fileName() + u'/' + content.fileName(), content});
    }
    return folders;
}

// The path is made absolute, and a file URL is built from it for the review pages.
QVariantMap reviewItem(const QString &packageId, const char *status, const QFileInfo &folder)
{
    const QString path = folder.absoluteFilePath();
    return QVariantMap{{QStringLiteral("packageId"), packageId},
                       {QStringLiteral("status"), QString::fromLatin1(status)},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("url"), QUrl::fromLocalFile(path).toString()}};
}

} // namespace

// Verification checks the manifest bytes against the recorded digest, then the signature if one is
// recorded, then each declared file's size and SHA-256. Finally, no entry may exist that the
// manifest does not declare. With tolerateMissing, absent files and signatures pass, but present
// ones must still match.
void Library::verifyInstalled(const QJsonObject &record, std::stop_token stop, const ByteProgress &progress,
                              bool tolerateMissing) const
{
    const QString storage = gameStorageRoot(record);
    if (storage != root)
        checkGameDirectory(storage);
    const QString directory = packageDirectory(record);
    const QDir dir(directory);

    QFile manifestFile;
    require(platform::openFileForReading(manifestFile, dir.filePath(QStringLiteral("manifest.json")),
                                         platform::FinalLink::Refuse),
            QStringLiteral("Missing installed manifest"));
    const QByteArray manifestBytes = manifestFile.readAll();
    // The raw file bytes are hashed before parsing, so a manifest that parses the same but differs
    // in bytes still fails.
    require(Sha256::hex(manifestBytes) == record.value(QLatin1String("manifestDigest")).toString().toLatin1(),
            QStringLiteral("Installed manifest checksum mismatch"));
    const Manifest manifest = Manifest::parse(manifestBytes, true);

    QSet<QString> expectedFiles{QStringLiteral("manifest.json")};
    if (record.contains(QLatin1String("signatureDigest"))) {
        const QString signatureDigest = record.value(QLatin1String("signatureDigest")).toString();
        // A recorded signature is accepted only for executable manifests with a digest of exactly
        // 64 lowercase hex characters.
        require(manifest.isExecutable() && isLowerHex(signatureDigest, 64),
                QStringLiteral("Invalid installed executable signature record"));
        expectedFiles.insert(QStringLiteral("manifest.sig.json"));
        resolveLibraryPath(directory, QStringLiteral("manifest.sig.json"));
        const QString signaturePath = dir.filePath(QStringLiteral("manifest.sig.json"));
        if (!(tolerateMissing && !existsNoFollow(signaturePath))) {
            QFile signatureFile;
            require(platform::openFileForReading(signatureFile, signaturePath, platform::FinalLink::Refuse)
                        && signatureFile.size() >= 1
                        && signatureFile.size() <= kMaxSignatureBytes,
                    QStringLiteral("Installed core signature is missing or invalid"));
            const QByteArray signature = signatureFile.readAll();
            require(Sha256::hex(signature) == signatureDigest.toLatin1(), QStringLiteral("Installed core signature changed"));
            // The signature is checked against the core rules or the AOT addon rules according to
            // the manifest's kind, using the library's trusted keys.
            if (manifest.kind == u"core")
                verifyCoreSignature(manifestBytes, signature, trustedKeys);
            else
                verifyAotAddonSignature(manifestBytes, signature, trustedKeys);
        }
    }

    // The progress total spans all files: before holds the bytes hashed by earlier files, and each
    // callback adds the current file's count to it.
    qint64 hashed = 0;
    for (const ManifestFile &declared : manifest.files) {
        throwIfCancelled(stop);
        resolveLibraryPath(directory, declared.path);
        expectedFiles.insert(declared.path);
        const QString path = dir.filePath(declared.path);
        if (tolerateMissing && !existsNoFollow(path))
            continue;
        QFile file;
        // The size is compared before hashing, so a truncated or grown file fails without being
        // read.
        if (!platform::openFileForReading(file, path, platform::FinalLink::Refuse,
                                          QIODevice::ReadOnly | QIODevice::Unbuffered)
            || file.size() != declared.size)
            throw Error(QStringLiteral("Installed file is missing or has changed: ") + declared.path);
        const qint64 before = hashed;
        const QByteArray digest = Sha256::hexOfDevice(file, [&stop] { throwIfCancelled(stop); }, [&](qint64 done) {
            hashed = before + done;
            if (progress)
                progress(hashed, manifest.expandedSize);
        });
        // An empty digest means hashing itself failed, which is reported separately from a
        // mismatch.
        require(!digest.isEmpty(), QStringLiteral("Cannot verify installed file"));
        if (digest != declared.sha256)
            throw Error(QStringLiteral("Installed file checksum mismatch: ") + declared.path);
    }

    // Allowed folders are every ancestor of a declared file, plus each declared directory and its
    // ancestors.
    QSet<QString> expectedFolders;
    for (const ManifestFile &declared : manifest.files)
        addAncestors(declared.path, expectedFolders);
    for (const QString &declared : manifest.directories) {
        expectedFolders.insert(declared);
        addAncestors(declared, expectedFolders);
    }

    // Hidden and system entries are walked too. A link is always unexpected, even when its name is
    // declared, so the manifest cannot be satisfied by a link.
    QDirIterator walk(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        throwIfCancelled(stop);
        const QString path = walk.next();
        const QFileInfo info = walk.fileInfo();
        const QString relative = dir.relativeFilePath(path);
        const bool expected = !info.isSymLink()
                              && (info.isDir() ? expectedFolders.contains(relative) : expectedFiles.contains(relative));
        if (!expected)
            throw Error(QStringLiteral("Unexpected installed entry: ") + relative);
    }
}

// Removal happens in two phases. While the folder is untouched, it is fully verified and the
// retired entry is marked cleanupStarted in the registry. Only then are files deleted. Once
// marked, later attempts skip the full check and verify what remains, tolerating files that are
// already gone.
void Library::cleanRetired(QJsonObject &record) const
{
    const QString path = record.value(QLatin1String("path")).toString();
    if (record.value(QLatin1String("cleanupStarted")) != QJsonValue(true) && existsNoFollow(packageDirectory(record))) {
        verifyInstalled(record, {}, {}, false);
        QJsonObject registry = readRegistry();
        QJsonArray retired = registry.value(QLatin1String("retired")).toArray();
        bool marked = false;
        // Only the first retired entry with this path is marked.
        for (qsizetype i = 0; i < retired.size() && !marked; ++i) {
            QJsonObject candidate = retired.at(i).toObject();
            if (candidate.value(QLatin1String("path")).toString() == path) {
                candidate.insert(QStringLiteral("cleanupStarted"), true);
                retired.replace(i, candidate);
                marked = true;
            }
        }
        // A folder with no retired entry is never deleted by this path; the missing entry stops
        // the cleanup.
        require(marked, QStringLiteral("Retired package ownership record is missing"));
        registry.insert(QStringLiteral("retired"), retired);
        writeRegistry(registry);
        // The caller's copy is marked too, so removeRetired verifies with tolerateMissing and the
        // caller sees the same state as the registry.
        record.insert(QStringLiteral("cleanupStarted"), true);
    }
    removeRetired(record);
}

void Library::removeRetired(const QJsonObject &record) const
{
    const QString storage = gameStorageRoot(record);
    if (storage != root)
        checkGameDirectory(storage);
    const QString directory = packageDirectory(record);
    if (!existsNoFollow(directory))
        return;
    QDir dir(directory);
    // A folder with no manifest and nothing in it is simply removed; with no manifest, anything
    // else still inside fails in verifyInstalled instead.
    if (!existsNoFollow(dir.filePath(QStringLiteral("manifest.json"))) && isEmptyDirectory(directory, false)) {
        require(QDir().rmdir(directory), QStringLiteral("Cannot remove empty retired package directory"));
        return;
    }
    verifyInstalled(record, {}, {}, record.value(QLatin1String("cleanupStarted")) == QJsonValue(true));
    // Files are verified before their protection is lifted, so only content proved unchanged
    // becomes deletable.
    protectContent(directory, true, {});

    bool failed = false;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // The manifest is removed last, so an interrupted removal still leaves a manifest against
        // which the next attempt verifies what remains.
        if (entry.fileName() == u"manifest.json")
            continue;
        // Links and files are removed with QFile::remove, and only real folders are removed
        // recursively, so a link's target is never deleted.
        const bool removed = (entry.isDir() && !entry.isSymLink()) ? QDir(entry.filePath()).removeRecursively()
                                                                   : QFile::remove(entry.filePath());
        failed = failed || !removed;
    }
    require(!failed, QStringLiteral("Inactive package files are still in use"));
    require(QFile::remove(dir.filePath(QStringLiteral("manifest.json"))), QStringLiteral("Cannot remove inactive package manifest"));
    QDir().rmdir(directory);
}

void Library::verifyPackage(const QString &packageId, std::stop_token stop, const ByteProgress &progress) const
{
    // Only active packages can be verified; a retired entry with the same id is not consulted.
    const QJsonObject record =
        readRegistry().value(QLatin1String("packages")).toObject().value(packageId).toObject();
    require(!record.isEmpty(), QStringLiteral("Package is not installed"));
    verifyInstalled(record, stop, progress, false);
}

void Library::uninstall(const QString &packageId, bool deferCleanup) const
{
    requirePackageId(packageId);
    ensureRoot();
    const LibraryLock lock(root);

    QJsonObject registry = readRegistry();
    QJsonObject packages = registry.value(QLatin1String("packages")).toObject();
    require(packages.contains(packageId), QStringLiteral("Package is not installed"));
    const QJsonObject record = packages.value(packageId).toObject();
    const QJsonObject manifest = record.value(QLatin1String("manifest")).toObject();

    const QString storage = gameStorageRoot(record);
    if (storage != root)
        checkGameDirectory(storage);
    // The core's user data outlives the core: it keeps an owner, so only a compatible core adopts it.
    if (manifest.value(QLatin1String("kind")) == QJsonValue(QStringLiteral("core")))
        CoreDataOwners(stateRoot).claim(manifest, manifest);
    const QString directory = packageDirectory(record);
    // When the folder exists, its own manifest must name this package before the record is
    // retired; a missing folder skips this check.
    if (existsNoFollow(directory)) {
        const QJsonObject installed = readLibraryRecord(QDir(directory).filePath(QStringLiteral("manifest.json")));
        require(installed.value(QLatin1String("packageId")) == QJsonValue(packageId),
                QStringLiteral("Package ownership mismatch"));
    }

    // Removing the record and appending it to "retired" happen in one registry write, so the
    // folder never goes unowned.
    packages.remove(packageId);
    registry.insert(QStringLiteral("packages"), packages);
    QJsonArray retired = registry.value(QLatin1String("retired")).toArray();
    retired.append(record);
    registry.insert(QStringLiteral("retired"), retired);
    writeRegistry(registry);
    // The package is uninstalled from here on; its content goes only once it is proved unchanged.

    if (deferCleanup)
        return;
    // The cleanup mirrors the one install runs after a replacement. A failure only logs and leaves
    // the retired entry for reconcile.
    try {
        QJsonObject copy = record;
        cleanRetired(copy);
        QJsonObject current = readRegistry();
        QJsonArray remaining = current.value(QLatin1String("retired")).toArray();
        const QString path = recordPath(record);
        for (qsizetype i = remaining.size() - 1; i >= 0; --i) {
            if (recordPath(remaining.at(i)) == path)
                remaining.removeAt(i);
        }
        current.insert(QStringLiteral("retired"), remaining);
        writeRegistry(current);
    } catch (const std::exception &failure) {
        qCWarning(lcPackages).noquote() << "Uninstalled package cleanup deferred:" << errorText(failure);
    }
}

void Library::reconcile() const
{
    ensureRoot();
    // This uses tryAcquire directly instead of LibraryLock, so a busy library makes reconcile
    // return quietly instead of throwing.
    platform::FileLock lock(LibraryLock::lockPath(root));
    if (!LibraryLock::tryAcquire(lock))
        return; // another operation runs; the next admission tries again

    const QJsonObject registry = readRegistry();
    const QSet<QString> activePaths = pathsOf(registry.value(QLatin1String("packages")));
    const QJsonArray retired = registry.value(QLatin1String("retired")).toArray();

    QJsonArray kept;
    // Retired entries that clean up successfully are dropped; those that fail to clean are kept
    // with any cleanupStarted mark they received.
    for (const QJsonValue element : retired) {
        if (activePaths.contains(recordPath(element))) {
            kept.append(element); // the same folder is active again: never touch it
            continue;
        }
        QJsonObject copy = element.toObject();
        try {
            cleanRetired(copy);
        } catch (const std::exception &failure) {
            kept.append(copy);
            qCWarning(lcPackages).noquote() << "Modified or occupied retired package preserved:" << errorText(failure);
        }
    }
    // The registry is written only when at least one retired entry was cleaned.
    if (kept != retired) {
        // cleanRetired may have written the registry meanwhile: continue from what is on disk, so the
        // generation keeps counting every write.
        QJsonObject current = readRegistry();
        current.insert(QStringLiteral("retired"), kept);
        writeRegistry(current);
    }

    // Unregistered folders under "objects" are only logged; reconcile never deletes content the
    // registry does not name. Retired folders that were kept are logged here too.
    for (const auto &[path, folder] : objectFolders(root)) {
        if (!activePaths.contains(path))
            qCWarning(lcPackages).noquote() << "Unregistered package object preserved for review:" << path;
    }
}

// Recovery proceeds only when the registry exists and readRegistry throws Error; other exception
// types propagate. The damaged file is moved aside under a unique name, and a fresh empty registry
// is written. The path of the kept copy is returned. Afterwards every installed folder is
// unregistered and appears in reviewItems.
QString Library::recoverDamagedRegistry() const
{
    ensureRoot();
    const LibraryLock lock(root);
    const QString registryPath = QDir(root).filePath(QStringLiteral("registry.json"));
    require(existsNoFollow(registryPath), QStringLiteral("There is no library record to recover"));
    bool damaged = false;
    try {
        readRegistry();
    } catch (const Error &) {
        damaged = true;
    }
    require(damaged, QStringLiteral("Library record is valid; no recovery is needed"));

    // The name joins a UTC timestamp to the millisecond with a random UUID, so repeated recoveries
    // never collide.
    const QString copy = QDir(root).filePath(
        QStringLiteral("registry.damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
        + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json"));
    // One rename that never replaces anything: the damaged bytes are kept exactly as they were.
    require(platform::publishDirectory(registryPath, copy), QStringLiteral("Cannot preserve the damaged library record"));

    // The fresh registry starts at generation 0 with no packages and no retired entries.
    QJsonObject fresh{{QStringLiteral("formatVersion"), 1},
                      {QStringLiteral("generation"), 0},
                      {QStringLiteral("packages"), QJsonObject()},
                      {QStringLiteral("retired"), QJsonArray()}};
    writeRegistry(fresh);
    return copy;
}

// No lock is taken; this only reads, and a registry written meanwhile only changes which status a
// folder is given.
QVariantList Library::reviewItems() const
{
    QSet<QString> activePaths;
    QSet<QString> retiredPaths;
    try {
        const QJsonObject registry = readRegistry();
        activePaths = pathsOf(registry.value(QLatin1String("packages")));
        retiredPaths = pathsOf(registry.value(QLatin1String("retired")));
    } catch (const std::exception &) {
        // A registry that does not read claims nothing: every folder is then unregistered.
    }

    QVariantList items;
    for (const auto &[path, folder] : objectFolders(root)) {
        if (activePaths.contains(path))
            continue;
        // For "objects/<package>/<dir>", the second section is the package folder name.
        const QString packageId = path.section(u'/', 1, 1);
        items.append(reviewItem(packageId, retiredPaths.contains(path) ? kRetiredStatus : kUnregisteredStatus, folder));
    }
    // Staging folders have no package id, so their own folder name is shown in its place.
    for (const QFileInfo &folder : visibleFolders(QDir(root).filePath(QStringLiteral("staging"))))
        items.append(reviewItem(folder.fileName(), kStagingStatus, folder));
    return items;
}

} // namespace orvanel::packages
