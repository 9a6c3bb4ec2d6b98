/*
 * Keeps and rereads the exact index and signature bytes of an update in a per-digest folder below
 * the cache root. A reader rebuilds the folder path from scope and digest and reads both files
 * under fixed size limits. It then checks that the index still hashes to the digest, and only
 * after that are the pair verified and the version's full entry selected. The saver writes each
 * file through a save file that is committed whole. Every refusal is thrown through require.
 */
#include "authenticatedupdatecache.h"

#include "appreleaseindex.h"
#include "packages/packageerror.h"
#include "packages/sha256.h"
#include "packages/validation.h"
#include "platform/savefile.h"
#include "platform/storageroots.h"
#include "platform/safeopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvanel {

using packages::require;

QString authenticatedIndexFolder(const QString &scope, const QString &digest)
{
    return QDir(platform::cacheRoot()).filePath(QStringLiteral("app-auth/") + scope + u'/' + digest);
}

QByteArray readLimitedFile(const QString &path, qint64 limit)
{
    const QString unreadable = QStringLiteral("Cannot read authenticated application update");
    const QFileInfo info(path);
    // The file info check refuses links, non-files and oversized files before opening; the open
    // refuses a final link again, and the size is tested a second time on the opened file.
    require(!info.isSymLink() && info.isFile() && info.size() <= limit, unreadable);
    QFile file;
    require(platform::openFileForReading(file, path, platform::FinalLink::Refuse) && file.size() <= limit, unreadable);
    // Reading limit + 1 bytes exposes a file that grew after the checks: with a limit of 16384, a
    // read that returns 16385 bytes fails the size test below.
    const QByteArray bytes = file.read(limit + 1);
    require(file.error() == QFileDevice::NoError, unreadable);
    require(bytes.size() <= limit, QStringLiteral("Application update cache exceeds size limit"));
    return bytes;
}

QJsonObject readAuthenticatedIndex(const QString &scope, const QString &digest, const QString &version,
                                   const QJsonObject &keys)
{
    // Tested before any path is built from it: only a digest can name a cache folder.
    require(packages::isLowerHex(digest, 64), QStringLiteral("Invalid application update cache identity"));
    const QDir folder(authenticatedIndexFolder(scope, digest));
    const QByteArray index = readLimitedFile(folder.filePath(QStringLiteral("index.json")), kMaxAppReleaseIndexBytes);
    const QByteArray signature =
        readLimitedFile(folder.filePath(QStringLiteral("signature.json")), kMaxAuthenticatedSignatureBytes);
    require(packages::Sha256::hex(index) == digest.toLatin1(), QStringLiteral("Application update cache changed"));
    return selectFullRelease(parseAppReleaseIndex(index, signature, keys), version);
}

void saveAuthenticatedIndex(const QString &path, const QByteArray &bytes)
{
    require(QDir().mkpath(QFileInfo(path).absolutePath()), QStringLiteral("Cannot create application update cache"));
    QSaveFile file(path);
    // Without the direct-write fallback, a save that cannot go through a temporary file fails
    // instead of overwriting the old file in place.
    file.setDirectWriteFallback(false);
    require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && platform::commitSaveFile(file),
            QStringLiteral("Cannot save authenticated application update"));
}

} // namespace orvanel
