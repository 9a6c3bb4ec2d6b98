// Verification and removal of installed content that the install transaction relies on.
#include "library.h"

#include "contentprotection.h"
#include "manifestsignature.h"
#include "packageerror.h"
#include "packagefs.h"
#include "platform/safeopen.h"
#include "sha256.h"
#include "validation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

namespace orvanel::packages {

namespace {

constexpr qint64 kMaxSignatureBytes = 16384;

void addAncestors(const QString &path, QSet<QString> &folders)
{
    for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1))
        folders.insert(path.left(slash));
}

} // namespace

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
    require(Sha256::hex(manifestBytes) == record.value(QLatin1String("manifestDigest")).toString().toLatin1(),
            QStringLiteral("Installed manifest checksum mismatch"));
    const Manifest manifest = Manifest::parse(manifestBytes, true);

    QSet<QString> expectedFiles{QStringLiteral("manifest.json")};
    if (record.contains(QLatin1String("signatureDigest"))) {
        const QString signatureDigest = record.value(QLatin1String("signatureDigest")).toString();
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
            if (manifest.kind == u"core")
                verifyCoreSignature(manifestBytes, signature, trustedKeys);
            else
                verifyAotAddonSignature(manifestBytes, signature, trustedKeys);
        }
    }

    qint64 hashed = 0;
    for (const ManifestFile &declared : manifest.files) {
        throwIfCancelled(stop);
        resolveLibraryPath(directory, declared.path);
        expectedFiles.insert(declared.path);
        const QString path = dir.filePath(declared.path);
        if (tolerateMissing && !existsNoFollow(path))
            continue;
        QFile file;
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
        require(!digest.isEmpty(), QStringLiteral("Cannot verify installed file"));
        if (digest != declared.sha256)
            throw Error(QStringLiteral("Installed file checksum mismatch: ") + declared.path);
    }

    QSet<QString> expectedFolders;
    for (const ManifestFile &declared : manifest.files)
        addAncestors(declared.path, expectedFolders);
    for (const QString &declared : manifest.directories) {
        expectedFolders.insert(declared);
        addAncestors(declared, expectedFolders);
    }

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

void Library::cleanRetired(QJsonObject &record) const
{
    const QString path = record.value(QLatin1String("path")).toString();
    if (record.value(QLatin1String("cleanupStarted")) != QJsonValue(true) && existsNoFollow(packageDirectory(record))) {
        verifyInstalled(record, {}, {}, false);
        QJsonObject registry = readRegistry();
        QJsonArray retired = registry.value(QLatin1String("retired")).toArray();
        bool marked = false;
        for (qsizetype i = 0; i < retired.size() && !marked; ++i) {
            QJsonObject candidate = retired.at(i).toObject();
            if (candidate.value(QLatin1String("path")).toString() == path) {
                candidate.insert(QStringLiteral("cleanupStarted"), true);
                retired.replace(i, candidate);
                marked = true;
            }
        }
        require(marked, QStringLiteral("Retired package ownership record is missing"));
        registry.insert(QStringLiteral("retired"), retired);
        writeRegistry(registry);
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
    if (!existsNoFollow(dir.filePath(QStringLiteral("manifest.json"))) && isEmptyDirectory(directory, false)) {
        require(QDir().rmdir(directory), QStringLiteral("Cannot remove empty retired package directory"));
        return;
    }
    verifyInstalled(record, {}, {}, record.value(QLatin1String("cleanupStarted")) == QJsonValue(true));
    protectContent(directory, true, {});

    bool failed = false;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == u"manifest.json")
            continue;
        const bool removed = (entry.isDir() && !entry.isSymLink()) ? QDir(entry.filePath()).removeRecursively()
                                                                   : QFile::remove(entry.filePath());
        failed = failed || !removed;
    }
    require(!failed, QStringLiteral("Inactive package files are still in use"));
    require(QFile::remove(dir.filePath(QStringLiteral("manifest.json"))), QStringLiteral("Cannot remove inactive package manifest"));
    QDir().rmdir(directory);
}

} // namespace orvanel::packages
