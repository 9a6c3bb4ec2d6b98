/*
 * Opens a ZIP package through a custom libzip source over one QFile, admits it, and later verifies
 * or extracts its declared files. Admission happens entirely in the constructor. The package's
 * central directory is parsed and checked here first, and libzip must then report the same
 * entries. The manifest, the optional signature and the inventory are checked against that result.
 * The shared state is the open file, the libzip handle and fileIndex, which maps each admitted
 * file path to its libzip index and size; digest, verifyContent and extract all read through
 * these, and each content pass streams entries in 1 MiB chunks while re-checking every declared
 * size and SHA-256.
 */
#include "archive.h"

#include "casefold.h"
#include "harlix/host_path.h"
#include "manifestsignature.h"
#include "packageerror.h"
#include "packagefs.h"
#include "publishersignature.h"
#include "platform/disksync.h"
#include "platform/safeopen.h"
#include "sha256.h"
#include "validation.h"
#include "zipcentraldirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <zip.h>

#include <cstring>

namespace orvanel::packages {

namespace {

// Cap on the central-directory entry count, tested before any container is sized from it.
constexpr quint64 kMaxArchiveEntries = 300001;
constexpr int kMaxEntryName = 4095;
// Fixed part of a ZIP local file header, used to check that the header plus the compressed data
// fit inside the file.
constexpr quint64 kLocalHeaderSize = 30;
constexpr qint64 kMaxSignatureBytes = 16384;
constexpr qint64 kChunk = 1048576;
constexpr qint64 kReadAhead = 1048576;

const QString kManifestName = QStringLiteral("manifest.json");
const QString kSignatureName = QStringLiteral("manifest.sig.json");

struct ZipFileClose { void operator()(zip_file_t *file) const { zip_fclose(file); } };

// The Unix mode sits in the high 16 bits. Allowed are no type bits at all, a directory (0x4000 &
// 0xB000 = 0) or a regular file (0x8000). A link (0xA000), a device, a FIFO or a socket fails both
// tests.
bool isAllowedEntryType(quint32 externalAttributes)
{
    const quint32 mode = externalAttributes >> 16;
    return (mode & 0xB000) == 0 || (mode & 0xF000) == 0x8000;
}

void reportProgress(const std::function<void(qint64, qint64)> &progress, qint64 done, qint64 total)
{
    if (progress)
        progress(done, total);
}

} // namespace

struct Archive::Private
{
    QFile file;
    quint64 fileSize = 0;
    zip_t *zip = nullptr;
    Manifest manifest;
    QByteArray signature;
    QString signatureKeyId;
    struct Member { zip_uint64_t index = 0; quint64 size = 0; };
    // Only files are indexed, by normalized path; directory entries go to directoryEntries.
    QHash<QString, Member> fileIndex;

    // libzip reads through this source; a read-ahead window keeps small reads off the system.
    quint64 sourcePosition = 0;
    // A window of the file starting at readAheadStart, from which sourceRead serves small libzip
    // reads.
    QByteArray readAhead;
    quint64 readAheadStart = 0;
    // Error state handed to libzip through ZIP_SOURCE_ERROR and the argument helpers.
    zip_error_t sourceError;
    QByteArray chunk;

    Private() { zip_error_init(&sourceError); }
    ~Private()
    {
        // zip_discard also releases the source that zip_open_from_source took over.
        if (zip)
            zip_discard(zip);
        zip_error_fini(&sourceError);
    }

    bool readAt(quint64 offset, char *data, qint64 size)
    {
        // Written so that offset + size cannot overflow, and a range past fileSize returns false
        // without reading. Short reads are retried until size bytes arrive or a read returns
        // nothing.
        if (offset > fileSize || quint64(size) > fileSize - offset)
            return false;
        if (!file.seek(qint64(offset)))
            return false;
        while (size > 0) {
            const qint64 read = file.read(data, size);
            if (read <= 0)
                return false;
            data += read;
            size -= read;
        }
        return true;
    }

    zip_int64_t sourceRead(char *data, zip_uint64_t length)
    {
        // Clamps the request to the bytes left, so reading at or past the end returns 0.
        const quint64 available = fileSize - std::min(sourcePosition, fileSize);
        qint64 wanted = qint64(std::min<quint64>(length, available));
        const qint64 total = wanted;
        while (wanted > 0) {
            const bool cached = sourcePosition >= readAheadStart
                                && sourcePosition < readAheadStart + quint64(readAhead.size());
            // On a miss, reads of at least 1 MiB go straight to data, and smaller ones refill the
            // window from sourcePosition. For example, a 4096-byte read at 100 fills 1 MiB from
            // offset 100, and a following read at 4196 is copied from the window.
            if (!cached) {
                if (wanted >= kReadAhead) { // large reads go straight to the caller's buffer
                    if (!readAt(sourcePosition, data, wanted))
                        return -1;
                    sourcePosition += quint64(wanted);
                    return total;
                }
                const qint64 fill = qint64(std::min<quint64>(kReadAhead, fileSize - sourcePosition));
                readAhead.resize(fill);
                if (!readAt(sourcePosition, readAhead.data(), fill))
                    return -1;
                readAheadStart = sourcePosition;
            }
            const qint64 offset = qint64(sourcePosition - readAheadStart);
            // A read reaching past the window's end copies what the window holds, then loops to
            // refill from the new position.
            const qint64 take = std::min(wanted, qint64(readAhead.size()) - offset);
            std::memcpy(data, readAhead.constData() + offset, size_t(take));
            data += take;
            wanted -= take;
            sourcePosition += quint64(take);
        }
        return total;
    }

    static zip_int64_t source(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<Private *>(userdata);
        // OPEN only rewinds, STAT reports just the size, and SEEK goes through libzip's offset
        // helper. Any command not listed in the SUPPORTS bitmap sets ZIP_ER_OPNOTSUPP.
        switch (command) {
        case ZIP_SOURCE_OPEN:
            self->sourcePosition = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_int64_t read = self->sourceRead(static_cast<char *>(data), length);
            if (read < 0)
                zip_error_set(&self->sourceError, ZIP_ER_READ, EIO);
            return read;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->sourceError);
            if (!stat)
                return -1;
            zip_stat_init(stat);
            stat->size = self->fileSize;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->sourceError, data, length);
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t position =
                zip_source_seek_compute_offset(self->sourcePosition, self->fileSize, data, length, &self->sourceError);
            if (position < 0)
                return -1;
            self->sourcePosition = quint64(position);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(self->sourcePosition);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&self->sourceError, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // Streams one entry in 1 MiB chunks. False when libzip fails (corrupt data, a CRC mismatch);
    // an exception thrown by the sink stops the stream and reaches the caller unchanged.
    bool streamEntry(zip_uint64_t index, const std::function<void(const char *, qint64 offset, qint64 size)> &sink)
    {
        // The sink's offset is the count of bytes delivered before the chunk, so callers can check
        // continuity. The chunk buffer is sized once and reused across entries.
        std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(zip, index, 0));
        if (!entry)
            return false;
        if (chunk.size() != kChunk)
            chunk.resize(kChunk);
        qint64 offset = 0;
        while (true) {
            const zip_int64_t read = zip_fread(entry.get(), chunk.data(), zip_uint64_t(chunk.size()));
            if (read < 0)
                return false;
            if (read == 0)
                return true;
            sink(chunk.constData(), offset, read);
            offset += read;
        }
    }

    QByteArray readSmallEntry(const QString &name, const QString &failure)
    {
        // A missing name yields a default Member, so both callers test fileIndex.contains first.
        const Member member = fileIndex.value(name);
        QByteArray bytes;
        bytes.reserve(qsizetype(member.size));
        const bool ok = streamEntry(member.index, [&](const char *data, qint64, qint64 size) {
            // Growth is capped at the size the central directory declared, so an entry that
            // expands further fails at the first excess chunk.
            require(quint64(bytes.size() + size) <= member.size, failure);
            bytes.append(data, size);
        });
        require(ok && quint64(bytes.size()) == member.size, failure);
        return bytes;
    }

    void open(const QString &path, const QJsonObject &trustedKeys);
    void admitEntries(const ZipCentralDirectory &directory);
    void requireLibzipAgrees(const ZipCentralDirectory &directory) const;
    void checkInventory() const;

    QStringList directoryEntries;
};

void Archive::Private::open(const QString &path, const QJsonObject &trustedKeys)
{
    const auto resolved = harlix::host_path::resolve(harlix::host_path::from_utf8(path.toStdString()));
    // A chosen path may be a link to the package, but never a FIFO, socket, device or folder.
    require(platform::openFileForReading(file, QString::fromStdString(harlix::host_path::to_utf8(resolved)),
                                         platform::FinalLink::Follow, QIODevice::ReadOnly | QIODevice::Unbuffered),
            QStringLiteral("Cannot open package: ") + path);
    // fileSize is taken once after opening, and readAt and the libzip source both bound their
    // reads by it.
    fileSize = quint64(file.size());

    // Our own reading of the central directory decides admission; libzip must then agree with it
    // entry by entry before it streams any content.
    const ZipCentralDirectory directory(
        [this](quint64 offset, char *data, qint64 size) { return readAt(offset, data, size); }, fileSize);
    admitEntries(directory);

    zip_source_t *zipSource = zip_source_function_create(&Private::source, this, nullptr);
    require(zipSource != nullptr, QStringLiteral("Cannot read ZIP/ZIP64 package"));
    zip_error_t openError;
    zip_error_init(&openError);
    // On success the archive owns zipSource, and zip_discard in ~Private frees both. On failure
    // the source still belongs to the caller and is freed here.
    zip = zip_open_from_source(zipSource, ZIP_RDONLY, &openError);
    zip_error_fini(&openError);
    if (!zip) {
        zip_source_free(zipSource);
        throw Error(QStringLiteral("Cannot read ZIP/ZIP64 package"));
    }
    requireLibzipAgrees(directory);

    require(fileIndex.contains(kManifestName), QStringLiteral("Package has no manifest.json"));
    const quint64 manifestSize = fileIndex.value(kManifestName).size;
    // The manifest size comes from the central directory and is bounded before any byte is
    // inflated. readSmallEntry then holds the inflated bytes to that size.
    require(manifestSize >= 1 && manifestSize <= quint64(kMaxManifestBytes), QStringLiteral("Invalid manifest size"));
    manifest = Manifest::parse(readSmallEntry(kManifestName, QStringLiteral("Cannot extract manifest")), false);

    if (fileIndex.contains(kSignatureName)) {
        // A signature is allowed only in executable packages. A resource package is checked as an
        // AOT add-on signature; any other kind is checked as a core signature and must also
        // declare the package.core-signature capability as 1.
        require(manifest.isExecutable(), QStringLiteral("Only executable packages may contain a manifest signature"));
        const quint64 signatureSize = fileIndex.value(kSignatureName).size;
        require(signatureSize >= 1 && signatureSize <= quint64(kMaxSignatureBytes),
                QStringLiteral("Invalid core signature size"));
        signature = readSmallEntry(kSignatureName, QStringLiteral("Cannot read core signature"));
        if (manifest.kind == u"resource") {
            signatureKeyId = verifyAotAddonSignature(manifest.bytes, signature, trustedKeys);
        } else {
            signatureKeyId = verifyCoreSignature(manifest.bytes, signature, trustedKeys);
            const QJsonValue declared = manifest.json.value(QLatin1String("hostRequirements")).toObject().value(
                QLatin1String("capabilities")).toObject().value(QLatin1String("package.core-signature"));
            require(jsonNumberEquals(declared, 1), QStringLiteral("Signed core must declare package.core-signature v1"));
        }
    }
    checkInventory();
}

void Archive::Private::admitEntries(const ZipCentralDirectory &directory)
{
    require(directory.entryCount() <= kMaxArchiveEntries, QStringLiteral("Too many archive entries"));
    QSet<QString> foldedNames;
    foldedNames.reserve(qsizetype(directory.entryCount()));
    fileIndex.reserve(qsizetype(directory.entryCount()));
    // Rejected here: encryption or patch data, methods other than stored (0) and deflate (8), link
    // or device types, a local header or data outside the file, and empty, overlong, NUL-bearing
    // or non-UTF-8 names.
    directory.forEach([&](quint64 index, const ZipCentralEntry &raw) {
        // General-purpose bit 0 (encrypted) and 6 (strong encryption), bit 5 (patch data).
        require(!(raw.flags & 0x0001) && !(raw.flags & 0x0040) && !(raw.flags & 0x0020) && (raw.method == 0 || raw.method == 8),
                QStringLiteral("Only unencrypted stored/deflate ZIP entries are supported"));
        require(isAllowedEntryType(raw.externalAttributes), QStringLiteral("Archive links and device entries are forbidden"));
        // Bounds are computed without overflow. With fileSize 1000 and a header at 960, 40 bytes
        // remain; 30 go to the local header, so at most 10 compressed bytes are allowed.
        require(raw.localHeaderOffset <= fileSize && fileSize - raw.localHeaderOffset >= kLocalHeaderSize
                    && fileSize - raw.localHeaderOffset - kLocalHeaderSize >= raw.compressedSize,
                QStringLiteral("Archive entry exceeds package length"));
        require(!raw.name.isEmpty() && raw.name.size() <= kMaxEntryName, QStringLiteral("Invalid archive entry name length"));
        require(!raw.name.contains('\0') && harlix::host_path::is_valid_utf8({raw.name.constData(), size_t(raw.name.size())}),
                QStringLiteral("Invalid UTF-8 archive entry name"));

        QString name = QString::fromUtf8(raw.name);
        // The DOS directory attribute (0x10) without a trailing slash fails, since a directory
        // name must end in one.
        const bool isDirectory = name.endsWith(u'/') || (raw.externalAttributes & 0x10);
        if (isDirectory) {
            require(name.endsWith(u'/'), QStringLiteral("Invalid archive directory"));
            name.chop(1);
        }
        normalizePackagePath(name);
        // Files and directories share one case-folded namespace. So A.txt beside a.txt, or a file
        // x beside a folder x/, is a collision.
        const QString folded = foldCase(name);
        if (foldedNames.contains(folded))
            throw Error(QStringLiteral("Duplicate/case-colliding archive entry: ") + name);
        foldedNames.insert(folded);
        if (isDirectory)
            directoryEntries.append(name);
        else
            fileIndex.insert(name, Member{index, raw.uncompressedSize});
    });
}

void Archive::Private::requireLibzipAgrees(const ZipCentralDirectory &directory) const
{
    const QString malformed = QStringLiteral("Cannot read ZIP/ZIP64 package");
    // Both parses must agree on the entry count and, entry by entry, on raw name bytes
    // (ZIP_FL_ENC_RAW, no conversion), sizes and method. This way the libzip index stored in
    // fileIndex streams the same entry that admission judged.
    require(zip_get_num_entries(zip, 0) == zip_int64_t(directory.entryCount()), malformed);
    directory.forEach([&](quint64 index, const ZipCentralEntry &raw) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        require(zip_stat_index(zip, zip_uint64_t(index), ZIP_FL_ENC_RAW, &stat) == 0 && (stat.valid & ZIP_STAT_NAME)
                    && QByteArray(stat.name) == raw.name && stat.size == raw.uncompressedSize
                    && stat.comp_size == raw.compressedSize && stat.comp_method == raw.method,
                malformed);
    });
}

void Archive::Private::checkInventory() const
{
    // The file count allows the declared files, manifest.json and, when a signature was read,
    // manifest.sig.json. Together with the per-file lookups below, this catches extra and missing
    // files.
    const qsizetype expected = manifest.files.size() + 1 + (signature.isEmpty() ? 0 : 1);
    require(fileIndex.size() == expected, QStringLiteral("Archive contains missing or undeclared files"));
    QSet<QString> allowedDirectories;
    auto allowAncestors = [&allowedDirectories](const QString &path) {
        // For a/b/c.txt this adds a/b (slash at 3) and then a (slash at 1). The loop stops at
        // index 0 or when no slash remains.
        for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1))
            allowedDirectories.insert(path.left(slash));
    };
    for (const ManifestFile &declared : manifest.files) {
        const auto member = fileIndex.constFind(declared.path);
        if (member == fileIndex.cend())
            throw Error(QStringLiteral("Missing archive file: ") + declared.path);
        if (member->size != quint64(declared.size))
            throw Error(QStringLiteral("Archive size does not match manifest: ") + declared.path);
        allowAncestors(declared.path);
    }
    // A ZIP directory entry is accepted only if it is declared or is an ancestor of a declared
    // file or directory.
    for (const QString &declared : manifest.directories) {
        allowedDirectories.insert(declared);
        allowAncestors(declared);
    }
    for (const QString &entry : directoryEntries) {
        if (!allowedDirectories.contains(entry))
            throw Error(QStringLiteral("Undeclared archive directory: ") + entry);
    }
}

// Uses the feed's trusted publisher keys.
Archive::Archive(const QString &path)
    : Archive(path, feed::trustedPublisherKeys())
{
}

Archive::Archive(const QString &path, const QJsonObject &trustedKeys)
    : d(std::make_unique<Private>())
{
    // All admission runs here. A failure throws out of the constructor, and d frees the partly
    // opened state.
    d->open(path, trustedKeys);
}

// Defaulted here, where Private is complete, so unique_ptr can destroy it.
Archive::~Archive() = default;

const Manifest &Archive::manifest() const
{
    return d->manifest;
}

QByteArray Archive::signature() const
{
    return d->signature;
}

QString Archive::signatureKeyId() const
{
    return d->signatureKeyId;
}

QByteArray Archive::digest(std::stop_token stop)
{
    QFile &file = d->file;
    const qint64 position = file.pos();
    require(file.seek(0), QStringLiteral("Cannot seek package for authentication"));
    // The position is restored on every path, so a content pass around this call is not disturbed.
    auto restore = [&] { return file.seek(position); };
    try {
        Sha256 hash;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        // Reads the whole file from byte 0 in 1 MiB pieces until a short read. For a 2 MiB file
        // the reads return 1 MiB, 1 MiB and 0, and the last one adds nothing.
        while (true) {
            throwIfCancelled(stop);
            const qint64 read = file.read(buffer.data(), buffer.size());
            require(read >= 0, QStringLiteral("Cannot authenticate package bytes"));
            hash.add(buffer.constData(), read);
            if (read < buffer.size())
                break;
        }
        require(restore(), QStringLiteral("Cannot restore package position"));
        return hash.hexResult();
    } catch (...) {
        restore();
        throw;
    }
}

void Archive::verifyContent(std::stop_token stop, const std::function<void(qint64, qint64)> &progress)
{
    qint64 done = 0;
    for (const ManifestFile &declared : d->manifest.files) {
        throwIfCancelled(stop);
        Sha256 hash;
        qint64 hashed = 0;
        // Chunks must arrive in order and never exceed declared.size. So an oversized entry fails
        // at its first excess chunk rather than after being hashed.
        const bool ok = d->streamEntry(d->fileIndex.value(declared.path).index, [&](const char *data, qint64 offset, qint64 size) {
            throwIfCancelled(stop);
            require(offset == hashed && size <= declared.size - hashed,
                    QStringLiteral("Package payload exceeds its declared size"));
            hash.add(data, size);
            hashed += size;
        });
        // A libzip failure such as a CRC error, a short entry and a wrong digest all raise the
        // same checksum mismatch.
        if (!ok || hashed != declared.size || hash.hexResult() != declared.sha256)
            throw Error(QStringLiteral("Package checksum mismatch: ") + declared.path);
        done += declared.size;
        // Progress advances once per file, measured against the manifest's expandedSize.
        reportProgress(progress, done, d->manifest.expandedSize);
    }
}

void Archive::extract(const QString &directory, std::stop_token stop, const std::function<void(qint64, qint64)> &progress,
                      const DiskSyncObserver &beforeSync)
{
    throwIfCancelled(stop);
    // The target must be an existing, empty real directory. QIODevice::NewOnly below also makes a
    // name that already exists fail instead of being overwritten.
    require(isRealDirectory(directory) && isEmptyDirectory(directory, true),
            QStringLiteral("Package extraction requires a new empty directory"));
    const QDir root(directory);
    const qint64 total = d->manifest.expandedSize;
    qint64 earlier = 0;
    QSet<QString> createdParents;
    // A power loss must never leave a recorded package with empty or short files: each file is
    // flushed before it is closed, each folder once everything in it exists.
    auto syncFile = [&beforeSync](QFile &file) {
        if (beforeSync)
            beforeSync(file.fileName());
        require(platform::syncFileToDisk(file), QStringLiteral("Cannot flush package file"));
    };

    for (const ManifestFile &declared : d->manifest.files) {
        throwIfCancelled(stop);
        const QString target = root.filePath(declared.path);
        const QString parent = QFileInfo(target).path();
        // Each parent is created once per extraction and tracked in createdParents.
        if (!createdParents.contains(parent)) {
            require(QDir().mkpath(parent), QStringLiteral("Cannot create package directory"));
            createdParents.insert(parent);
        }
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            throw Error(QStringLiteral("Cannot create package file: ") + declared.path);

        Sha256 hash;
        qint64 written = 0;
        qint64 lastReport = 0;
        const bool ok = d->streamEntry(d->fileIndex.value(declared.path).index, [&](const char *data, qint64 offset, qint64 size) {
            throwIfCancelled(stop);
            require(offset == written && size <= declared.size - written, QStringLiteral("Expanded file size mismatch"));
            require(out.write(data, size) == size, QStringLiteral("Cannot write package content (check free space)"));
            hash.add(data, size);
            written += size;
            // Within a file, progress is reported only after at least 1 MiB more has been written,
            // and again after each file completes.
            if (progress && written - lastReport >= kChunk) {
                progress(earlier + written, total);
                lastReport = written;
            }
        });
        if (!ok || written != declared.size || hash.hexResult() != declared.sha256)
            throw Error(QStringLiteral("Package checksum mismatch: ") + declared.path);
        const QFile::Permissions permissions = declared.executable
            ? QFile::Permissions(0x7055) // owner rwx, group and others r-x
            : QFile::Permissions(0x6044); // owner rw, group and others r
        // Permissions are set and the data flushed to disk before the file is closed and counted.
        require(out.setPermissions(permissions), QStringLiteral("Cannot set package file permissions"));
        syncFile(out);
        out.close();
        earlier += declared.size;
        reportProgress(progress, earlier, total);
    }

    // Declared empty directories are created after the files, so mkpath also succeeds for ones
    // already made as parents.
    for (const QString &declared : d->manifest.directories)
        require(QDir().mkpath(root.filePath(declared)), QStringLiteral("Cannot create declared empty directory"));

    auto writeNew = [&](const QString &name, const QByteArray &bytes, const QString &failure) {
        QFile out(root.filePath(name));
        require(out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && out.write(bytes) == bytes.size() && out.flush(),
                failure);
        syncFile(out);
    };
    // The installed manifest and signature are the exact bytes read from the archive at open time.
    writeNew(kManifestName, d->manifest.bytes, QStringLiteral("Cannot write installed manifest"));
    if (!d->signature.isEmpty())
        writeNew(kSignatureName, d->signature, QStringLiteral("Cannot write installed core signature"));

    // Every folder below the directory (intermediate ones that mkpath made included), deepest
    // first, then the directory itself.
    QSet<QString> folders;
    auto addWithAncestors = [&folders](const QString &relative) {
        // For a/b this inserts a/b (the slash index starts at the length, 3) and then a. The loop
        // stops when no earlier slash exists.
        for (qsizetype slash = relative.size(); slash > 0; slash = relative.lastIndexOf(u'/', slash - 1))
            folders.insert(relative.left(slash));
    };
    for (const ManifestFile &declared : d->manifest.files) {
        if (const qsizetype slash = declared.path.lastIndexOf(u'/'); slash > 0)
            addWithAncestors(declared.path.left(slash));
    }
    for (const QString &declared : d->manifest.directories)
        addWithAncestors(declared);
    QStringList ordered(folders.cbegin(), folders.cend());
    // Deeper folders come first by slash count, with ties ordered by name, so each folder is
    // flushed after everything inside it. The empty string appended next stands for the root,
    // which is flushed last.
    std::sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) {
        return a.count(u'/') != b.count(u'/') ? a.count(u'/') > b.count(u'/') : a < b;
    });
    ordered.append(QString());
    for (const QString &relative : ordered) {
        throwIfCancelled(stop);
        const QString folder = relative.isEmpty() ? root.path() : root.filePath(relative);
        // beforeSync sees each file and folder path just before it is flushed.
        if (beforeSync)
            beforeSync(folder);
        require(platform::syncDirectoryToDisk(folder), QStringLiteral("Cannot flush package directory"));
    }
}

} // namespace orvanel::packages
