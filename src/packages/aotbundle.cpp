/*
 * Validates the index of a compressed AOT bundle into an AotBundle, checks the compressed blob
 * against its declared size and SHA-256, and extracts one worker into a cache directory named by
 * the worker's hash. parse checks the format, the size bounds and the inventory, and requires the
 * expanded size to agree with the tar layout the entries imply. verifyBlob, inspect and
 * extractToCache read the blob under a package root; inspect and extractToCache both hand an
 * AotExtraction state to extractAotBundle, one carrying a callback, the other a target entry and
 * an output file. Refusals are std::invalid_argument, and the stop token is checked through
 * throwIfAotExtractionCancelled.
 */
#include "aotbundle.h"
#include "platform/savefile.h"

#include "aotfiles.h"
#include "casefold.h"
#include "packageerror.h"
#include "packagefs.h"
#include "platform/safeopen.h"
#include "sha256.h"
#include "validation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

#include <cmath>

namespace orvanel::packages {

namespace {

constexpr double kMaxBundleSize = 3221225472.0; // 3 GiB
constexpr double kMaxWorkerSize = 268435456.0;  // 256 MiB

// Accepts whole numbers from 0 to the limit; the range test runs before the conversion, so the
// round trip through quint64 only tests for a fraction: 1024 passes and 1024.5 fails.
quint64 bundleSize(const QJsonValue &value, double limit)
{
    const double number = value.toDouble(-1);
    requireArgument(value.isDouble() && number >= 0 && number <= limit && double(quint64(number)) == number,
                    QStringLiteral("Invalid AOT bundle size"));
    return quint64(number);
}

QByteArray bundleHash(const QJsonValue &value)
{
    // Must be exactly 64 lower-case hex digits; returned as Latin-1 bytes so it compares directly
    // with the digest hashAotBlob returns.
    const QString text = value.toString();
    requireArgument(isLowerHex(text, 64), QStringLiteral("Invalid AOT bundle hash"));
    return text.toLatin1();
}

bool isBundleEntryId(const QString &id)
{
    // An ID has 1 to 80 characters.
    if (id.isEmpty() || id.size() > 80)
        return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id[i];
        const bool alnum = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        // The first character must be a lower-case letter or digit, later ones may also be '_' or
        // '-': "worker-1" passes, "-worker" and "Worker" fail.
        if (!alnum && (i == 0 || (c != u'_' && c != u'-')))
            return false;
    }
    return true;
}

quint64 roundUp512(quint64 size)
{
    // Pads to whole 512-byte tar blocks: 1 gives 512, 512 stays 512, 513 gives 1024.
    return (size + 511) / 512 * 512;
}

} // namespace

void throwIfAotExtractionCancelled(const std::stop_token &stop)
{
    // Also passed as the hashing callback in hashAotBlob, so a stop request ends hashing through
    // this exception.
    requireArgument(!stop.stop_requested(), QStringLiteral("Native AOT extraction cancelled"));
}

QString requireUnredirectedAotPath(const QString &root, const QString &relativePath)
{
    requireAotRelativePath(relativePath);
    // The relative path is checked first; an empty result from joinWithoutLinks is taken as a path
    // redirected through a link and refused.
    const QString joined = joinWithoutLinks(root, relativePath);
    requireArgument(!joined.isEmpty(), QStringLiteral("Redirected AOT bundle/cache path"));
    return joined;
}

QByteArray hashAotBlob(const QString &path, quint64 expectedSize, std::stop_token stop)
{
    QFile file;
    // The final component may not be a link, and the size must equal the expected one before any
    // byte is hashed, so a wrong-size file is refused without reading it.
    requireArgument(platform::openFileForReading(file, path, platform::FinalLink::Refuse,
                                                 QIODevice::ReadOnly | QIODevice::Unbuffered)
                        && quint64(file.size()) == expectedSize,
                    QStringLiteral("AOT payload missing or wrong size"));
    const QByteArray digest = Sha256::hexOfDevice(file, [&stop] { throwIfAotExtractionCancelled(stop); });
    // An empty digest is taken as a read failure.
    requireArgument(!digest.isEmpty(), QStringLiteral("Cannot read AOT payload"));
    return digest;
}

AotBundle AotBundle::parse(const QJsonObject &index)
{
    requireExactFields(index,
                       {QStringLiteral("format"), QStringLiteral("windowLog"), QStringLiteral("blob"),
                        QStringLiteral("compressedSize"), QStringLiteral("compressedSha256"),
                        QStringLiteral("expandedSize"), QStringLiteral("entries")},
                       QStringLiteral("AOT bundle"));
    // Only this format string and a window log of 27 are accepted.
    requireArgument(index.value(QLatin1String("format")) == QJsonValue(QStringLiteral("orvanel-aot-zstd-tar/1"))
                        && jsonNumberEquals(index.value(QLatin1String("windowLog")), 27),
                    QStringLiteral("Unsupported AOT compression format/window"));

    AotBundle bundle;
    bundle.blob = requireAotRelativePath(index.value(QLatin1String("blob")).toString());
    bundle.compressedSize = bundleSize(index.value(QLatin1String("compressedSize")), kMaxBundleSize);
    bundle.expandedSize = bundleSize(index.value(QLatin1String("expandedSize")), kMaxBundleSize);
    // The expanded size must be a multiple of 512 and at least the 1024 bytes of the two end
    // blocks.
    requireArgument(bundle.compressedSize > 0 && bundle.expandedSize >= 1024 && bundle.expandedSize % 512 == 0,
                    QStringLiteral("Invalid AOT bundle bounds"));
    bundle.compressedSha256 = bundleHash(index.value(QLatin1String("compressedSha256")));

    const QJsonValue entries = index.value(QLatin1String("entries"));
    requireArgument(entries.isArray(), QStringLiteral("Missing AOT bundle inventory"));
    const QJsonArray list = entries.toArray();
    requireArgument(!list.isEmpty() && list.size() <= 64, QStringLiteral("Invalid AOT bundle inventory count"));

    QSet<QString> ids;
    QSet<QString> foldedPaths;
    quint64 inventorySize = 1024; // the two end-of-archive blocks
    for (const QJsonValue element : list) {
        requireArgument(element.isObject(), QStringLiteral("Invalid AOT bundle entry"));
        const QJsonObject object = element.toObject();
        requireExactFields(object,
                           {QStringLiteral("id"), QStringLiteral("path"), QStringLiteral("size"), QStringLiteral("sha256"),
                            QStringLiteral("descriptor")},
                           QStringLiteral("AOT bundle"));
        AotBundleEntry entry;
        entry.path = requireAotRelativePath(object.value(QLatin1String("path")).toString());
        entry.id = object.value(QLatin1String("id")).toString();
        requireArgument(isBundleEntryId(entry.id), QStringLiteral("Invalid AOT bundle identity/path"));
        // Paths are compared case-folded, so "bin/Worker" and "bin/worker" count as the same path
        // and the second is refused.
        const QString folded = foldCase(entry.path);
        requireArgument(!ids.contains(entry.id) && !foldedPaths.contains(folded),
                        QStringLiteral("Ambiguous AOT bundle inventory"));
        ids.insert(entry.id);
        foldedPaths.insert(folded);
        entry.size = bundleSize(object.value(QLatin1String("size")), kMaxWorkerSize);
        // Zero is refused here, so each worker has at least one byte.
        requireArgument(entry.size > 0, QStringLiteral("Empty AOT worker"));
        entry.sha256 = bundleHash(object.value(QLatin1String("sha256")));
        requireArgument(object.value(QLatin1String("descriptor")).isObject(), QStringLiteral("Missing AOT compiled descriptor"));
        entry.descriptor = object.value(QLatin1String("descriptor")).toObject();
        // Example: entries of 1000 and 512 bytes add 512 + 1024 and 512 + 512, giving 3584 with
        // the end blocks, so the expanded size must then lie between 3584 and 13824 and be a
        // multiple of 512.
        inventorySize += 512 + roundUp512(entry.size);
        bundle.entries.append(std::move(entry));
    }
    // One header per file, its data padded to 512 bytes, the end blocks, and at most 10240 bytes of
    // further zero blocks (tar pads its output to whole records).
    requireArgument(bundle.expandedSize >= inventorySize && bundle.expandedSize - inventorySize <= 10240,
                    QStringLiteral("AOT expanded size disagrees with inventory"));
    return bundle;
}

void AotBundle::verifyBlob(const QString &root, std::stop_token stop) const
{
    // The blob path is validated and resolved without links before its hash is compared with the
    // index.
    const QString path = requireUnredirectedAotPath(root, blob);
    requireArgument(hashAotBlob(path, compressedSize, stop) == compressedSha256,
                    QStringLiteral("Compressed AOT integrity check failed"));
}

void AotBundle::inspect(const QString &root, std::function<void(const AotBundleEntry &, const QByteArray &)> callback,
                        std::stop_token stop) const
{
    // An empty std::function is refused before any reading.
    requireArgument(bool(callback), QStringLiteral("Missing AOT inspection callback"));
    AotExtraction state;
    state.bundle = this;
    state.callback = std::move(callback);
    // Only the callback is set, with no target or output, and no progress function is passed.
    extractAotBundle(*this, root, state, stop, {});
}

const AotBundleEntry &AotBundle::entryFor(const QString &mediaId) const
{
    for (const AotBundleEntry &entry : entries) {
        if (entry.id == mediaId)
            return entry;
    }
    // Thrown directly, with the same exception type the validation helpers raise.
    throw std::invalid_argument("AOT bundle does not contain this media");
}

QString AotBundle::extractToCache(const QString &root, const QString &cacheRoot, const QString &mediaId,
                                  std::stop_token stop, const std::function<void(qint64, qint64)> &progress) const
{
    const AotBundleEntry &entry = entryFor(mediaId);
    // The whole blob is hashed before the cache is touched, so even a cached worker is returned
    // only while the package's blob still matches.
    verifyBlob(root, stop);
    throwIfAotExtractionCancelled(stop);
    requireArgument(QDir::isAbsolutePath(cacheRoot) && !isSymbolicLink(cacheRoot),
                    QStringLiteral("AOT cache root must be absolute"));

    // The cache file sits in a directory named by the worker's hash: "payload/linux/bin/worker"
    // becomes "<hash>/worker".
    const QString relative = QString::fromLatin1(entry.sha256) + u'/' + entry.path.section(u'/', -1);
    const QString target = requireUnredirectedAotPath(cacheRoot, relative);
    const QFileInfo existing(target);
    // A regular file of the right size whose content hashes to the entry's hash is reused without
    // extracting; hashAotBlob also refuses a final link.
    if (!existing.isSymLink() && existing.isFile() && quint64(existing.size()) == entry.size
        && hashAotBlob(target, entry.size, stop) == entry.sha256)
        return target;

    requireArgument(QDir().mkpath(QFileInfo(target).absolutePath()), QStringLiteral("Cannot create AOT cache directory"));
    // The path is resolved again after mkpath, so a link that appeared in it while directories
    // were created is refused.
    requireArgument(requireUnredirectedAotPath(cacheRoot, relative) == target,
                    QStringLiteral("AOT cache redirected during extraction"));

    // True for anything already at the target, including a stale file that failed the reuse check
    // above.
    const bool replacing = existsNoFollow(target);
    QFile::Permissions previous;
    if (replacing) {
        const QFileInfo current(target);
        // The "user" bits describe this process's access; Qt would fold them into the owner's bits
        // when they are written back, so only the owner, group and other bits are remembered.
        previous = current.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        // Owner write is added because this function leaves committed workers without any write
        // bit; a link or non-file at the target is refused instead.
        requireArgument(!current.isSymLink() && current.isFile()
                            && QFile::setPermissions(target, previous | QFile::WriteOwner),
                        QStringLiteral("Cannot replace invalid Native worker cache"));
    }
    try {
        // QSaveFile writes to a temporary file and replaces the target only on commit; when an
        // exception leaves it uncommitted, its destruction discards the temporary.
        QSaveFile save(target);
        requireArgument(platform::openSaveFile(save), QStringLiteral("Cannot create atomic AOT cache file"));
        AotExtraction state;
        state.bundle = this;
        state.target = &entry;
        state.output = &save;
        extractAotBundle(*this, root, state, stop, progress);
        // The committed worker is readable and executable by all and writable by none, which is
        // why a later replacement adds owner write first.
        requireArgument(save.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                            | QFile::ReadOther | QFile::ExeOther),
                        QStringLiteral("Cannot protect Native worker cache"));
        requireArgument(platform::commitSaveFile(save), QStringLiteral("Cannot commit Native worker cache"));
    } catch (...) {
        // Any failure restores the stale file's remembered owner, group and other bits before
        // rethrowing.
        if (replacing)
            QFile::setPermissions(target, previous);
        throw;
    }
    return target;
}

} // namespace orvanel::packages
