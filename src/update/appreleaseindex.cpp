/*
 * Checks the signed application release index and the packages it names. Every check throws
 * through require; none returns a failure value. parseAppReleaseIndex bounds the size and verifies
 * the publisher signature and feed, then validateAppReleaseIndex runs validateAsset on every
 * asset. The assets share one set of case-folded file names, so a duplicate anywhere in the list
 * is refused. After that, selectFullRelease picks the entry for a version, and
 * checkChannelVersion, matchSignedAsset and matchFrameworkAsset compare it with what is to be
 * installed. verifyDownloadedPackage and checkPackageFileName check the file on disk against that
 * entry.
 */
#include "appreleaseindex.h"

#include "packages/publishersignature.h"
#include "packages/casefold.h"
#include "packages/packageerror.h"
#include "packages/packageversion.h"
#include "packages/sha256.h"
#include "platform/safeopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace orvanel {

using packages::require;

namespace {

// Upper bound on the asset list, tested before any entry is validated.
constexpr int kMaxAssets = 2048;
constexpr qsizetype kMaxNotesCharacters = 65536;
// The name must start with a letter or digit and may contain no path separator, so it cannot start
// with a dot or reach outside the package folder. \A and \z anchor the whole text, so a trailing
// newline also fails.
const QString kFileNamePattern = QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9._-]{0,254}\\.nupkg\\z");

// Both patterns are compiled once and then only read, by any thread.
const QRegularExpression &packageFileNamePattern()
{
    static const QRegularExpression pattern(kFileNamePattern);
    return pattern;
}

const QRegularExpression &hashPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9A-Fa-f]{64}\\z"));
    return pattern;
}

bool isWholeSizeInRange(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double size = value.toDouble();
    // Rejects 0, fractions and anything past the package limit. For example, 1.5 fails and 1048576
    // passes.
    return size >= 1 && size <= double(kMaxAppPackageBytes) && std::floor(size) == size;
}

// The signed "Size" as an integer; -1 when absent or not a whole number.
qint64 signedSize(const QJsonObject &asset)
{
    const QJsonValue value = asset.value(QLatin1String("Size"));
    if (!value.isDouble())
        return -1;
    const double size = value.toDouble();
    // 2^53 is the largest range in which a double holds every integer exactly, so the qint64
    // conversion below is exact.
    if (std::floor(size) != size || size < 0 || size > 9007199254740992.0)
        return -1;
    return qint64(size);
}

void validateAsset(const QJsonValue &element, QSet<QString> &fileNames)
{
    require(element.isObject(), QStringLiteral("Invalid application asset"));
    const QJsonObject asset = element.toObject();
    const QJsonValue type = asset.value(QLatin1String("Type"));
    // Compared as JSON values, so a number or a differently cased text fails just as a wrong name
    // does.
    require(asset.value(QLatin1String("PackageId")) == QJsonValue(QStringLiteral("Orvanel"))
                && (type == QJsonValue(QStringLiteral("Full")) || type == QJsonValue(QStringLiteral("Delta"))),
            QStringLiteral("Unexpected application release identity"));
    const QString version = asset.value(QLatin1String("Version")).toString();
    // Called only for the checks compareVersions makes on its argument; the result is discarded.
    packages::compareVersions(version, version);

    const QJsonValue fileName = asset.value(QLatin1String("FileName"));
    // Folded so that names differing only in letter case, such as "A.nupkg" and "a.nupkg", count
    // as duplicates.
    const QString folded = packages::foldCase(fileName.toString());
    require(fileName.isString() && packageFileNamePattern().match(fileName.toString()).hasMatch()
                && !fileNames.contains(folded),
            QStringLiteral("Invalid or duplicate application asset filename"));
    // Recorded only after the entry passed the name test; a refused name has already thrown.
    fileNames.insert(folded);

    const QJsonValue hash = asset.value(QLatin1String("SHA256"));
    require(hash.isString() && hashPattern().match(hash.toString()).hasMatch(),
            QStringLiteral("Invalid application asset hash"));
    require(isWholeSizeInRange(asset.value(QLatin1String("Size"))), QStringLiteral("Invalid application asset size"));
    // The member is optional: absent passes, but present it must be text within the limit.
    if (asset.contains(QLatin1String("NotesMarkdown"))) {
        const QJsonValue notes = asset.value(QLatin1String("NotesMarkdown"));
        require(notes.isString() && notes.toString().size() <= kMaxNotesCharacters,
                QStringLiteral("Application update notes exceed size limit"));
    }
}

} // namespace

QJsonObject validateAppReleaseIndex(const QByteArray &indexBytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(indexBytes, &parseError);
    require(parseError.error == QJsonParseError::NoError && document.isObject(),
            QStringLiteral("Invalid application release index"));
    const QJsonObject index = document.object();
    const QJsonValue assets = index.value(QLatin1String("Assets"));
    // The count is tested before the loop, so no entry of an oversized list is validated.
    require(assets.isArray() && assets.toArray().size() <= kMaxAssets, QStringLiteral("Invalid application release list"));
    QSet<QString> fileNames;
    for (const QJsonValue &element : assets.toArray())
        validateAsset(element, fileNames);
    return index;
}

QJsonObject parseAppReleaseIndex(const QByteArray &indexBytes, const QByteArray &signatureBytes, const QJsonObject &keys)
{
    // Empty and oversized inputs are refused before the signature is checked.
    require(!indexBytes.isEmpty() && indexBytes.size() <= kMaxAppReleaseIndexBytes,
            QStringLiteral("Application release index exceeds size limit"));
    // The signature comes before any parsing: an unsigned document costs one check and no more.
    const QString feedId = feed::verifyPublisherSignature(indexBytes, signatureBytes, keys);
    // A valid signature by a key for another feed is still refused here.
    require(feedId == u"orvanel.app", QStringLiteral("Publisher key is not authorized for application releases"));
    return validateAppReleaseIndex(indexBytes);
}

QJsonObject selectFullRelease(const QJsonObject &index, const QString &version)
{
    // The match is exact JSON equality, so "1.0" does not select "1.0.0".
    const QJsonValue wanted(version);
    const QJsonValue full(QStringLiteral("Full"));
    QJsonObject match;
    bool found = false;
    for (const QJsonValue &element : index.value(QLatin1String("Assets")).toArray()) {
        const QJsonObject asset = element.toObject();
        if (asset.value(QLatin1String("Type")) != full || asset.value(QLatin1String("Version")) != wanted)
            continue;
        // Validation kept only file names unique, so two "Full" entries with one version but
        // different files can reach this point and are refused.
        require(!found, QStringLiteral("Duplicate full application version"));
        match = asset;
        found = true;
    }
    require(found, QStringLiteral("Selected application version is absent from the signed index"));
    return match;
}

void checkChannelVersion(const QJsonObject &asset, const QString &channel)
{
    const QString version = asset.value(QLatin1String("Version")).toString();
    packages::compareVersions(version, version);
    // Only the part before "+" is examined: "1.2.0-beta+abc" is refused, while "1.2.0+build-7"
    // passes because its "-" lies in the build metadata.
    if (channel.endsWith(QLatin1String("-stable")))
        require(!version.section(u'+', 0, 0).contains(u'-'),
                QStringLiteral("Stable channel cannot install a prerelease application version"));
}

void matchSignedAsset(const QJsonObject &signedAsset, const QString &packageId, const QString &version,
                      const QString &type, const QString &fileName, const QString &sha256, qint64 size)
{
    const auto is = [&signedAsset](const char *member, const QString &value) {
        return signedAsset.value(QLatin1String(member)) == QJsonValue(value);
    };
    const QJsonValue digest = signedAsset.value(QLatin1String("SHA256"));
    // The signed size goes through signedSize, so an entry without a whole "Size" gives -1.
    require(is("PackageId", packageId) && is("Version", version) && is("Type", type) && is("FileName", fileName)
                && digest.isString() && digest.toString().compare(sha256, Qt::CaseInsensitive) == 0
                && signedSize(signedAsset) == size,
            QStringLiteral("Update candidate differs from the signed release index"));
}

// Testing the size before the cast also keeps a quint64 above qint64's range from wrapping to a
// negative value.
void matchFrameworkAsset(const QJsonObject &signedAsset, const platform::UpdaterAsset &candidate)
{
    // A size beyond the signed range cannot match; -2 never equals a signed size.
    const qint64 size = candidate.size > quint64(kMaxAppPackageBytes) ? -2 : qint64(candidate.size);
    matchSignedAsset(signedAsset, candidate.packageId, candidate.version, candidate.type, candidate.fileName,
                     candidate.sha256, size);
}

void verifyDownloadedPackage(const QString &path, const QJsonObject &signedAsset, std::stop_token stop)
{
    const QFileInfo info(path);
    const qint64 size = signedSize(signedAsset);
    // A first check by path; a symbolic link is refused even when its target would match.
    require(!info.isSymLink() && info.isFile() && info.size() == size,
            QStringLiteral("Downloaded application package is missing or changed"));
    QFile file;
    // Opened unbuffered, so the hash reads straight from the opened file.
    require(platform::openFileForReading(file, path, platform::FinalLink::Refuse, QIODevice::ReadOnly | QIODevice::Unbuffered),
            QStringLiteral("Cannot verify downloaded application package"));
    // The open file itself must still be the checked one.
    require(file.size() == size, QStringLiteral("Downloaded application package is missing or changed"));
    // throwIfCancelled serves as the per-chunk callback, so a stop request ends the hash by
    // throwing.
    const QByteArray digest = packages::Sha256::hexOfDevice(file, [&stop] { packages::throwIfCancelled(stop); });
    // An empty digest is treated as a read failure rather than a mismatch.
    require(!digest.isEmpty(), QStringLiteral("Cannot read downloaded application package"));
    // The signed digest may be in either letter case.
    require(QString::fromLatin1(digest).compare(signedAsset.value(QLatin1String("SHA256")).toString(), Qt::CaseInsensitive) == 0,
            QStringLiteral("Downloaded application package checksum mismatch"));
}

QString checkPackageFileName(const QString &directory, const QString &fileName)
{
    // Compiled on each call: this runs once per apply.
    require(QRegularExpression(kFileNamePattern).match(fileName).hasMatch(),
            QStringLiteral("Invalid application package filename"));
    require(!directory.isEmpty(), QStringLiteral("Application package directory is unavailable"));
    // The pattern has already excluded separators, so the joined path names a file directly inside
    // the directory.
    return QDir(directory).filePath(fileName);
}

} // namespace orvanel
