/*
 * Maps content digests to files in one folder and guards every file operation with two checks: the
 * strict digest form in imagePath and the symbolic-link test in linked. store, read and remove all
 * go through imagePath. read also passes through availableFile and recomputes the digest with
 * digestOf, so a file changed after storing is refused. Writes go through QSaveFile via the
 * platform helpers, and reads open with FinalLink::Refuse in addition to the link test.
 */
#include "crosshairimagefolder.h"
#include "platform/safeopen.h"
#include "platform/savefile.h"

#include "crosshairpng.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace orvanel::crosshair {

// cleanPath drops a trailing separator and "." parts, so "/a/b/" becomes "/a/b" and the joined
// file name has exactly one separator.
CrosshairImageFolder::CrosshairImageFolder(const QString &path)
    : m_path(QDir::cleanPath(path))
{
}

QString CrosshairImageFolder::imagePath(const QString &digest) const
{
    // Digests come from a stored document that anyone may have edited: only this exact form may
    // become a file name, so no separator, dot or other text ever reaches the file system. Anchored
    // with \A and \z: "$" would also accept a digest followed by a line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    if (!pattern.match(digest).hasMatch())
        return QString();
    return m_path + QLatin1Char('/') + digest + QLatin1String(".png");
}

// Tests the folder, its parent directory and the file; any one of them being a link refuses the
// operation. Only those three levels are examined.
bool CrosshairImageFolder::linked(const QString &file) const
{
    return QFileInfo(m_path).isSymLink() || QFileInfo(QFileInfo(m_path).absolutePath()).isSymLink()
        || QFileInfo(file).isSymLink();
}

QString CrosshairImageFolder::availableFile(const QString &digest) const
{
    const QString file = imagePath(digest);
    if (file.isEmpty() || linked(file) || !QFileInfo(file).isFile())
        return QString();
    return file;
}

CrosshairImageFolder::StoreResult CrosshairImageFolder::store(const QByteArray &bytes, const QString &digest) const
{
    const QString file = imagePath(digest);
    if (file.isEmpty())
        return StoreResult::Unavailable;
    const QFileInfo existing(file);
    // isSymLink is added because exists follows links and reports false for a dangling one, which
    // would otherwise look like a free name.
    const bool existed = existing.exists() || existing.isSymLink();
    // mkpath creates the folder and any missing parents, and succeeds when the folder already
    // exists.
    if (linked(file) || !QDir().mkpath(m_path))
        return StoreResult::Unavailable;

    if (existed) {
        QFile stored;
        // The size comparison comes first, so a file of another length is refused without reading
        // it.
        if (!platform::openFileForReading(stored, file, platform::FinalLink::Refuse) || stored.size() != bytes.size()
            || stored.readAll() != bytes)
            return StoreResult::Damaged;
        return StoreResult::Stored;
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write or commit
    // leaves nothing under the digest name.
    QSaveFile target(file);
    if (!platform::openSaveFile(target) || target.write(bytes) != bytes.size() || !platform::commitSaveFile(target))
        return StoreResult::NotSaved;
    return StoreResult::Stored;
}

QByteArray CrosshairImageFolder::read(const QString &digest) const
{
    const QString path = availableFile(digest);
    if (path.isEmpty())
        return QByteArray();
    QFile file;
    // Oversized files are refused before reading; reading kMaxPngBytes + 1 bytes then catches a
    // file that grew after the size check.
    if (!platform::openFileForReading(file, path, platform::FinalLink::Refuse) || file.size() > kMaxPngBytes)
        return QByteArray();
    const QByteArray bytes = file.read(kMaxPngBytes + 1);
    if (bytes.size() > kMaxPngBytes || digestOf(bytes) != digest)
        return QByteArray();
    return bytes;
}

void CrosshairImageFolder::remove(const QString &digest) const
{
    const QString file = imagePath(digest);
    if (file.isEmpty() || linked(file))
        return;
    // The result of QFile::remove is ignored, so a missing file is not an error.
    QFile::remove(file);
}

QString CrosshairImageFolder::digestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace orvanel::crosshair
