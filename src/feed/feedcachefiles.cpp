/*
 * Helpers for the feed cache's file work. The helpers are a bounded read of a local index, a path
 * join that refuses a symbolic link at any segment below the root, an atomic write of a whole
 * file, and a banner check that reads the image dimensions from the header before decoding
 * anything. Every failure goes through require with a fixed message, so callers only ever see
 * packages::Error.
 */
#include "feedcachefiles.h"
#include "platform/savefile.h"

#include "packages/packageerror.h"
#include "packages/validation.h"
#include "platform/safeopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

namespace orvanel::feed {

using packages::require;

namespace {

constexpr int kMaxBannerSide = 8192;
constexpr qint64 kMaxBannerPixels = 16777216;

} // namespace

QByteArray readLocalIndex(const QString &path, qint64 maxBytes)
{
    QFile file;
    // The size is checked on the file that was just opened, with a final symbolic link refused, so
    // a link cannot point the read at some other, larger file.
    require(platform::openFileForReading(file, path, platform::FinalLink::Refuse) && file.size() <= maxBytes,
            QStringLiteral("Cannot read local release index"));
    // Asking for one byte more than the limit is what lets the next check tell a file exactly at
    // the limit from one that outgrew it.
    QByteArray bytes = file.read(maxBytes + 1);
    // A file that grew after the size check, or a read error, is refused the same way.
    require(bytes.size() <= maxBytes && file.error() == QFileDevice::NoError,
            QStringLiteral("Cannot read local release index"));
    return bytes;
}

QString checkFeedCachePath(const QString &root, const QString &relativePath)
{
    const QString normalized = packages::normalizePackagePath(relativePath);
    QString path = root;
    for (const QString &segment : normalized.split(u'/')) {
        path = QDir(path).filePath(segment);
        // Each prefix is tested as it is built, not only the final path, so a link planted at any
        // depth below the root is caught. A segment that does not exist yet is not a link and
        // passes.
        require(!QFileInfo(path).isSymLink(), QStringLiteral("Redirected feed path"));
    }
    return path;
}

void commitFeedCache(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first because the save file needs its folder to exist.
    require(QDir().mkpath(QFileInfo(path).absolutePath()), QStringLiteral("Cannot create feed cache"));
    QSaveFile file(path);
    // A short write fails before the commit, so the target is left as it was.
    require(platform::openSaveFile(file) && file.write(bytes) == bytes.size() && platform::commitSaveFile(file),
            QStringLiteral("Cannot commit feed cache"));
}

void checkBannerImage(const QString &path)
{
    QFile file;
    require(platform::openFileForReading(file, path, platform::FinalLink::Refuse),
            QStringLiteral("Banner image cannot be decoded"));
    QImageReader reader(&file);
    // The size comes from the header: a hostile image is refused before anything is decoded.
    const QSize size = reader.size();
    // The product is formed in qint64. For example, 4096 x 4096 = 16,777,216 passes, while 4097 x
    // 4096 = 16,781,312 is refused even though both sides are within 8192.
    require(size.width() >= 1 && size.width() <= kMaxBannerSide && size.height() >= 1 && size.height() <= kMaxBannerSide
                && qint64(size.width()) * size.height() <= kMaxBannerPixels,
            QStringLiteral("Banner dimensions exceed limit"));
    require(!reader.supportsAnimation(), QStringLiteral("Banner image cannot be decoded"));
    // Full decoding happens only after the size and animation checks have passed.
    require(!reader.read().isNull(), QStringLiteral("Banner image cannot be decoded"));
}

} // namespace orvanel::feed
