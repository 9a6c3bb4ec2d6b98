/*
 * Installs a downloaded application package: its size and SHA-256 are checked on an open handle,
 * it is extracted through ZipDeviceSource into the staging folder beside "current", and the two
 * folders are then exchanged. openVerifiedPackage must run before extractArchive so that the bytes
 * extracted are the bytes that were hashed. Extraction checks each entry's name, kind and size,
 * and refuses a duplicate by requiring that nothing exists yet at its path. Any failure after the
 * staging folder is created removes that folder and rethrows. waitForProcessExit polls a process's
 * liveness until it is gone or the time runs out.
 */
#include "packageinstall.h"

#include "packages/packageerror.h"
#include "packages/sha256.h"
#include "platform/directorypublish.h"
#include "platform/disksync.h"
#include "platform/processliveness.h"
#include "platform/versionmanifest.h"
#include "zipdevicesource.h"
#include "platform/safeopen.h"
#include "platform/testpause.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <thread>

namespace orvanel::updatehelper {

using packages::require;

namespace {

// Read buffer of 1 MiB. extractArchive allocates it once and reuses it for every entry.
constexpr qint64 kChunkBytes = 1024 * 1024;
// Longer names are refused before they are split into segments.
constexpr qsizetype kMaxEntryNameBytes = 4096;
// The file-type bits of a Unix mode as ZIP's external attributes carry them.
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kRegularType = 0100000;
constexpr quint32 kDirectoryType = 0040000;

// zip_discard closes without writing anything back, which matches the read-only open.
struct ArchiveClose { void operator()(zip_t *archive) const { zip_discard(archive); } };
struct EntryClose { void operator()(zip_file_t *entry) const { zip_fclose(entry); } };

// A relative name whose every segment is a plain name; a trailing "/" marks a folder.
bool isPlainEntryName(const QByteArray &name)
{
    // Empty, overlong, absolute and backslash-containing names are refused up front. A name such
    // as "a/../b" passes here but fails the segment check below.
    if (name.isEmpty() || name.size() > kMaxEntryNameBytes || name.startsWith('/') || name.contains('\\'))
        return false;
    // Only one trailing slash is dropped. "bin/" is the folder bin, while "bin//" leaves "bin/",
    // whose empty last segment is refused.
    const QByteArray path = name.endsWith('/') ? name.chopped(1) : name;
    if (path.isEmpty())
        return false;
    for (const QByteArray &segment : path.split('/')) {
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
        for (const char c : segment) {
            // Control bytes and DEL are refused. Bytes of 0x80 and above pass, so multi-byte UTF-8
            // names are allowed.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return false;
        }
    }
    return true;
}

struct EntryKind
{
    bool directory = false;
    bool executable = false;
};

// An entry is a folder if its name ends in a slash or, for Unix-made entries, its mode says so.
// Entries made on other systems are never marked executable.
EntryKind entryKind(zip_t *archive, zip_uint64_t index, const QByteArray &name)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    require(zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0,
            QStringLiteral("Cannot read update package"));
    EntryKind kind;
    kind.directory = name.endsWith('/');
    if (system == ZIP_OPSYS_UNIX) {
        // The Unix mode sits in the high 16 bits. For a mode of 0100755, the type is 0100000
        // (regular), and 0755 & 0111 is nonzero, so the entry is executable. A type of 0, meaning
        // no mode was recorded, is accepted as a plain entry.
        const quint32 mode = attributes >> 16;
        const quint32 type = mode & kTypeMask;
        require(type == 0 || type == kRegularType || type == kDirectoryType,
                QStringLiteral("Update package contains a link or special file"));
        kind.directory = kind.directory || type == kDirectoryType;
        kind.executable = (mode & 0111) != 0;
    }
    return kind;
}

void makeFolders(const QDir &staging, const QString &relative)
{
    require(staging.mkpath(relative), QStringLiteral("Cannot write the updated application"));
}

void extractFile(zip_t *archive, zip_uint64_t index, quint64 expectedSize, const QString &path, bool executable,
                 QByteArray &buffer)
{
    // Each name once: a second entry of the same name would silently replace the first.
    require(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink(),
            QStringLiteral("Update package contains a duplicate entry"));
    std::unique_ptr<zip_file_t, EntryClose> entry(zip_fopen_index(archive, index, 0));
    require(entry != nullptr, QStringLiteral("Cannot read update package"));
    QFile file(path);
    // NewOnly makes the open fail if something appeared at the path after the check above.
    require(file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered),
            QStringLiteral("Cannot write the updated application"));
    quint64 written = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
        require(read >= 0, QStringLiteral("Update package is damaged"));
        if (read == 0)
            break;
        // A full disk (or a file-size limit) ends here, with the old folder untouched.
        require(file.write(buffer.constData(), read) == read,
                QStringLiteral("Cannot write the updated application (check free space)"));
        written += quint64(read);
    }
    // Reading continues until libzip returns 0, so data that is either shorter or longer than the
    // declared size fails here.
    require(written == expectedSize, QStringLiteral("Update package is damaged"));
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions runnable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // The archive's permission bits are not copied. Owner read/write plus read for all is set, and
    // execute for all is added when any execute bit was present.
    require(file.setPermissions(executable ? readable | runnable : readable),
            QStringLiteral("Cannot write the updated application"));
    file.close();
    // close() flushes, so a write error that appears only then is still reported.
    require(file.error() == QFileDevice::NoError, QStringLiteral("Cannot write the updated application (check free space)"));
}

// Entries are walked in archive order. Parent folders are created on demand, so a file may come
// before its folder's own entry.
void extractArchive(QFile &package, const QString &stagingPath)
{
    ZipDeviceSource source(package);
    const std::unique_ptr<zip_t, ArchiveClose> archive(source.openArchive());
    require(archive != nullptr, QStringLiteral("Update package is not a valid ZIP archive"));
    const QDir staging(stagingPath);
    QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    require(count >= 0, QStringLiteral("Cannot read update package"));
    for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // ZIP_FL_ENC_RAW yields the stored name bytes without charset conversion, so the name
        // checks see exactly what decodeName converts below.
        require(zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &stat) == 0 && (stat.valid & ZIP_STAT_NAME)
                    && (stat.valid & ZIP_STAT_SIZE),
                QStringLiteral("Cannot read update package"));
        const QByteArray name(stat.name);
        require(isPlainEntryName(name), QStringLiteral("Update package contains an unsafe path"));
        const EntryKind kind = entryKind(archive.get(), index, name);
        const QString relative = QFile::decodeName(name.endsWith('/') ? name.chopped(1) : name);
        if (kind.directory) {
            makeFolders(staging, relative);
            continue;
        }
        // slash > 0 skips top-level files. A leading slash cannot reach this point because
        // isPlainEntryName refused it.
        if (const qsizetype slash = relative.lastIndexOf(u'/'); slash > 0)
            makeFolders(staging, relative.left(slash));
        extractFile(archive.get(), index, stat.size, staging.filePath(relative), kind.executable, buffer);
        platform::pauseForTests("extracting");
    }
}

// The path is checked before opening and the size again on the open handle. The hash is then
// computed on that same handle, which extractArchive later reads.
void openVerifiedPackage(QFile &package, const InstallRequest &request)
{
    const QFileInfo info(request.packagePath);
    const QString changed = QStringLiteral("Update package is missing or changed");
    require(!info.isSymLink() && info.isFile() && info.size() == request.size, changed);
    require(platform::openFileForReading(package, request.packagePath, platform::FinalLink::Refuse,
                                         QIODevice::ReadOnly | QIODevice::Unbuffered),
            QStringLiteral("Cannot read update package"));
    require(package.size() == request.size, changed);
    const QByteArray digest = packages::Sha256::hexOfDevice(package, {});
    // An empty digest means the device could not be read, as opposed to a mismatch.
    require(!digest.isEmpty(), QStringLiteral("Cannot read update package"));
    require(digest == request.sha256, QStringLiteral("Update package checksum mismatch"));
}

platform::VersionManifest manifestOf(const QString &applicationFolder)
{
    try {
        // Any failure to read the manifest becomes one package error, so a package without the
        // file is reported as not an application folder.
        return platform::readVersionManifest(QDir(applicationFolder).filePath(QStringLiteral("sq.version")));
    } catch (const std::exception &) {
        throw packages::Error(QStringLiteral("Update package is not an application folder"));
    }
}

} // namespace

QString stagingDirectory(const QString &rootDirectory)
{
    return QDir(rootDirectory).filePath(QStringLiteral("current.staging"));
}

void removeStaging(const QString &rootDirectory)
{
    const QString staging = stagingDirectory(rootDirectory);
    const QFileInfo info(staging);
    // A link or non-folder at the staging path is removed as a single entry, so the target of a
    // link is never touched.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        QFile::remove(staging);
    else if (info.exists())
        QDir(staging).removeRecursively(); // removes links inside, never what they point to
    // Both tests are needed because exists() follows links and reports false for a dangling one.
    require(!QFileInfo::exists(staging) && !QFileInfo(staging).isSymLink(),
            QStringLiteral("Cannot remove the staging folder of an earlier update"));
}

QString installPackage(const InstallRequest &request)
{
    const QDir root(request.rootDirectory);
    const QString current = root.filePath(QStringLiteral("current"));
    const QString staging = stagingDirectory(request.rootDirectory);
    const QFileInfo currentInfo(current);
    require(currentInfo.isDir() && !currentInfo.isSymLink(), QStringLiteral("Installation has no application folder"));
    // Leftovers of an interrupted install are removed first, so that the mkdir below can demand a
    // fresh folder.
    removeStaging(request.rootDirectory);

    QFile package(request.packagePath);
    openVerifiedPackage(package, request);
    // mkdir fails if the folder already exists, which guarantees extraction starts from an empty
    // folder.
    require(root.mkdir(QStringLiteral("current.staging")), QStringLiteral("Cannot write the updated application"));
    try {
        extractArchive(package, staging);
        // The version is checked before anything is synced or swapped, so a wrong package never
        // replaces "current".
        require(manifestOf(staging).version == request.version,
                QStringLiteral("Update package does not hold the expected application version"));
        // Everything extracted reaches the disk before the new folder takes the old one's name.
        require(platform::syncFileSystem(staging), QStringLiteral("Cannot write the updated application (check free space)"));
        std::error_code error;
        // After the exchange, the staging path holds the old application folder.
        require(platform::exchangeDirectories(current, staging, error),
                QStringLiteral("Cannot swap in the updated application: ") + platform::systemErrorText(error));
        platform::pauseForTests("exchanged");
    } catch (const std::exception &) {
        // The staging folder is removed whole and the error propagates unchanged to the caller.
        QDir(staging).removeRecursively();
        throw;
    }
    // Flushes the root folder itself, so that the renamed entries persist.
    platform::syncDirectoryToDisk(request.rootDirectory);
    // The main program is read from the manifest now installed as "current".
    return QDir(current).filePath(manifestOf(current).mainProgram);
}

bool waitForProcessExit(qint64 pid, int timeoutMs)
{
    // The start time is read once and passed to every liveness check. Polling runs every 50 ms, so
    // the wait can exceed timeoutMs by about one sleep.
    const QDateTime started = platform::processStartTime(pid);
    QElapsedTimer waited;
    waited.start();
    while (platform::processLiveness(pid, started) != platform::ProcessLiveness::Gone) {
        if (waited.elapsed() >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace orvanel::updatehelper
