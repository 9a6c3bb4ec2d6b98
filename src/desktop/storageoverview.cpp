/*
 * Measures what the front end's locations take on disk and empties the download cache, both on a
 * single std::jthread whose result is posted back to the GUI thread as a queued call. refresh()
 * first copies what the worker needs into a MeasureRequest, so the worker reads no field of the
 * object. measureLocations() builds one map per location in a fixed order, each from
 * scanLocation(), which finds the volume and walks the folder tree. clearDownloadCache() takes the
 * exclusive download-cache lease before its worker starts and lets it go only at the end of
 * cleared(). While busy is set, neither operation starts again.
 */
#include "storageoverview.h"

#include "frontenddocumentstore.h"
#include "packages/library.h"
#include "platform/allocatedsize.h"
#include "platform/storageroots.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>
#include <QMetaObject>
#include <QStorageInfo>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace orvanel {

namespace {

// The location names are fixed English texts; the storage page translates them for display.
const char *const kApplication = QT_TRANSLATE_NOOP("Orvanel", "Application");
const char *const kGamesAndCores = QT_TRANSLATE_NOOP("Orvanel", "Games and cores");
const char *const kPackageStaging = QT_TRANSLATE_NOOP("Orvanel", "Package staging");
const char *const kGameInstallation = QT_TRANSLATE_NOOP("Orvanel", "Game installation directory");
const char *const kSavesAndData = QT_TRANSLATE_NOOP("Orvanel", "Saves and data");
const char *const kCoreData = QT_TRANSLATE_NOOP("Orvanel", "Core data");
const char *const kScreenshots = QT_TRANSLATE_NOOP("Orvanel", "Screenshots");
const char *const kCache = QT_TRANSLATE_NOOP("Orvanel", "Cache");
const char *const kDownloads = QT_TRANSLATE_NOOP("Orvanel", "Downloads");

// Hidden and System include hidden files and special entries; NoDotAndDotDot keeps "." and ".."
// out of the walk, so no folder is entered again.
constexpr QDir::Filters kWalkFilter = QDir::Files | QDir::Dirs | QDir::Drives | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot;

// What the worker measures, copied on the GUI thread.
struct MeasureRequest
{
    // The AppImage file when the program runs from one, else the executable (see programPath()).
    QString program;
    QString version;
    QString capturesDirectory;
    QStringList coreStateDirectories;
    // Set by refresh() from the object's m_entryLimit.
    int entryLimit = StorageOverview::kEntryLimit;
};

// Disk space of a folder tree: every regular file with what is allocated to it; folders and links
// add nothing and are never followed.
qint64 walkedBytes(const QString &path, const std::stop_token &stop, int entryLimit)
{
    qint64 bytes = 0;
    qint64 entries = 0;
    QDirIterator walk(path, kWalkFilter, QDirIterator::Subdirectories);
    for (;;) {
        // Checked before every entry, so a stop request ends even a long walk after at most one
        // more entry; the exception's text becomes the error.
        if (stop.stop_requested())
            throw std::runtime_error(QT_TRANSLATE_NOOP("Orvanel", "Storage scan cancelled"));
        if (!walk.hasNext())
            break;
        walk.next();
        // Folders and links count too: with a limit of 3, the fourth entry of any kind throws,
        // even when it is the last one.
        if (++entries > entryLimit)
            throw std::runtime_error(QT_TRANSLATE_NOOP("Orvanel", "Storage entry limit reached"));
        // The type comes with the directory entry; a link is never asked about its target.
        const QFileInfo entry = walk.fileInfo();
        // A link adds nothing, even when it points at a large file.
        if (!entry.isSymLink() && entry.isFile())
            bytes += platform::allocatedFileSize(entry.filePath());
    }
    return bytes;
}

QVariantMap scanLocation(const QString &name, QString path, const std::stop_token &stop, int entryLimit)
{
    // A relative path is made absolute against the current folder, so the map's path and url are
    // absolute.
    path = QDir(path).absolutePath();
    const QFileInfo info(path);

    // The nearest folder that exists tells which volume the location is on (or would be).
    QString nearest = info.isDir() ? path : info.absolutePath();
    // Climbs parents until one is a folder; the root is its own parent, which ends the loop even
    // when no ancestor exists.
    while (!QFileInfo(nearest).isDir()) {
        const QString parent = QFileInfo(nearest).absolutePath();
        if (parent == nearest)
            break;
        nearest = parent;
    }
    const QStorageInfo storage(nearest);

    qint64 bytes = 0;
    // A location that is itself a link is not followed, and a missing one counts as zero bytes.
    if (!info.isSymLink() && info.exists()) {
        if (info.isFile())
            bytes = platform::allocatedFileSize(path);
        else if (info.isDir())
            bytes = walkedBytes(path, stop, entryLimit);
    }
    // When the volume is not ready, writable is false and freeBytes is -1.
    const bool ready = storage.isReady();
    return QVariantMap{
        {QStringLiteral("name"), name},
        {QStringLiteral("path"), path},
        {QStringLiteral("url"), QUrl::fromLocalFile(info.isDir() ? path : info.absolutePath()).toString()},
        {QStringLiteral("bytes"), bytes},
        {QStringLiteral("exists"), info.exists()},
        {QStringLiteral("storageReady"), ready},
        {QStringLiteral("writable"), ready && !storage.isReadOnly() && QFileInfo(nearest).isWritable()},
        {QStringLiteral("freeBytes"), ready ? storage.bytesAvailable() : qint64(-1)},
    };
}

// Gives the staging and downloads folders inside their roots.
QString withinRoot(const QString &root, const QString &name)
{
    return QDir(root).filePath(name);
}

// The locations in their order. A failure ends the list where it happened and becomes the error.
QVariantList measureLocations(const MeasureRequest &request, const std::stop_token &stop, QString *error)
{
    QVariantList locations;
    const auto scan = [&](const char *name, const QString &path) {
        return scanLocation(QLatin1String(name), path, stop, request.entryLimit);
    };
    // Locations scanned before a failure stay in the list, so the page gets a partial list
    // together with the error.
    try {
        QVariantMap application = scan(kApplication, request.program);
        // The program is listed with its version but without a size.
        application.remove(QStringLiteral("bytes"));
        application.insert(QStringLiteral("version"), request.version);
        locations.append(application);

        // Keys are not needed to read the registry.
        const packages::Library library(platform::libraryRoot(), QJsonObject());
        QVariantMap games = scan(kGamesAndCores, library.root);
        games.insert(QStringLiteral("details"), QVariantList{scan(kPackageStaging, withinRoot(library.root, QStringLiteral("staging")))});
        locations.append(games);

        // An empty or missing stored directory falls back to the library root.
        QString destination =
            FrontendDocumentStore().read(QStringLiteral("storage/game-installation")).value(QLatin1String("directory")).toString();
        if (destination.isEmpty())
            destination = library.root;
        // The current destination comes first, then each distinct non-empty storageRoot of the
        // registry's packages; one equal to the destination is listed once.
        QStringList candidates{destination};
        const QJsonObject packages = library.readRegistry().value(QLatin1String("packages")).toObject();
        for (auto it = packages.begin(); it != packages.end(); ++it) {
            const QString storageRoot = it.value().toObject().value(QLatin1String("storageRoot")).toString();
            if (!storageRoot.isEmpty() && !candidates.contains(storageRoot))
                candidates.append(storageRoot);
        }
        for (const QString &candidate : std::as_const(candidates)) {
            QVariantMap entry = scan(kGameInstallation, candidate);
            // Marks which of the installation entries is the current destination.
            entry.insert(QStringLiteral("currentGameDestination"), candidate == destination);
            locations.append(entry);
        }

        // A data folder inside another one is counted there, not twice.
        const QString stateRoot = QDir(platform::stateRoot()).absolutePath();
        QStringList roots{stateRoot};
        for (const QString &folder : request.coreStateDirectories) {
            // Folders are compared in absolute form, so a core folder equal to the state root is
            // not added a second time.
            if (!folder.isEmpty() && !roots.contains(QDir(folder).absolutePath()))
                roots.append(QDir(folder).absolutePath());
        }
        for (const QString &root : std::as_const(roots)) {
            // A root is skipped when another root is its prefix plus a slash: "/d/state/core" lies
            // under "/d/state", while "/d/state2" does not.
            const bool nested = std::any_of(roots.cbegin(), roots.cend(), [&root](const QString &other) {
                return other != root && root.startsWith(other + u'/');
            });
            if (!nested)
                locations.append(scan(root == stateRoot ? kSavesAndData : kCoreData, root));
        }

        locations.append(scan(kScreenshots, request.capturesDirectory));

        const QString cacheRoot = platform::cacheRoot();
        QVariantMap cache = scan(kCache, cacheRoot);
        const QVariantMap downloads = scan(kDownloads, withinRoot(cacheRoot, QStringLiteral("downloads")));
        // The downloads size is also put on the cache entry as downloadBytes; the cache total
        // already contains it, since downloads lies inside the cache root.
        cache.insert(QStringLiteral("downloadBytes"), downloads.value(QStringLiteral("bytes")));
        cache.insert(QStringLiteral("details"), QVariantList{downloads});
        locations.append(cache);
    } catch (const std::exception &failure) {
        *error = QString::fromUtf8(failure.what());
    }
    return locations;
}

// Empties the download cache. Every entry is looked at before anything is removed, so a link that
// would lead the removal out of the cache stops it with nothing deleted.
void clearDownloads(const std::stop_token &stop)
{
    // Checked once before anything is looked at, so a cleanup stopped at once touches no file.
    if (stop.stop_requested())
        throw std::runtime_error(QT_TRANSLATE_NOOP("Orvanel", "Cache cleanup cancelled"));
    const QString folder = withinRoot(platform::cacheRoot(), QStringLiteral("downloads"));
    const QFileInfo info(folder);
    // No downloads folder and no link in its place: nothing to clear, and the cleanup succeeds.
    if (!info.exists() && !info.isSymLink())
        return;
    // The folder itself must be a real folder, neither a link nor a file.
    if (info.isSymLink() || !info.isDir())
        throw std::runtime_error(QT_TRANSLATE_NOOP("Orvanel", "Download cache is not an ordinary directory"));
    QDirIterator walk(folder, kWalkFilter, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        if (stop.stop_requested())
            throw std::runtime_error(QT_TRANSLATE_NOOP("Orvanel", "Cache cleanup cancelled"));
        walk.next();
        // One link anywhere in the tree ends the cleanup; removeRecursively is reached only after
        // the whole walk.
        if (walk.fileInfo().isSymLink())
            throw std::runtime_error(QT_TRANSLATE_NOOP("Orvanel", "Download cache contains a redirected path"));
    }
    if (!QDir(folder).removeRecursively())
        throw std::runtime_error(QT_TRANSLATE_NOOP("Orvanel", "Could not clear the download cache"));
}

// When APPIMAGE is set, the image file it names is reported instead of the running executable.
QString programPath()
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    return appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
}

} // namespace

// capturesDirectory starts at the default screenshot root; the main function may set another one
// before refresh().
StorageOverview::StorageOverview(QObject *parent, int entryLimit)
    : QObject(parent)
    , capturesDirectory(platform::capturesRoot())
    , m_entryLimit(entryLimit)
{
}

StorageOverview::~StorageOverview()
{
    // Requesting the stop first lets a walk or cleanup end at its next entry instead of running to
    // its end before the join.
    m_worker.request_stop();
    if (m_worker.joinable())
        m_worker.join();
}

void StorageOverview::refresh()
{
    // Ignored while measuring or clearing; the running operation emits changed when it finishes.
    if (m_busy)
        return;
    // The last worker has posted its result already; the join only collects it.
    if (m_worker.joinable())
        m_worker.join();
    // busy and an empty error are published before the worker starts.
    m_busy = true;
    m_error.clear();
    emit changed();

    // Copied here on the GUI thread; the worker then reads only this copy, never the fields the
    // main function may change.
    const MeasureRequest request{programPath(), QCoreApplication::applicationVersion(), capturesDirectory,
                                 coreStateDirectories, m_entryLimit};
    m_worker = std::jthread([this, request](std::stop_token stop) {
        QString error;
        const QVariantList locations = measureLocations(request, stop, &error);
        // Posted to the object's GUI thread, where measured() sets the properties; the worker
        // itself touches none of them.
        QMetaObject::invokeMethod(this, [this, locations, error] { measured(locations, error); }, Qt::QueuedConnection);
    });
}

void StorageOverview::measured(const QVariantList &locations, const QString &error)
{
    // Sets locations, error and busy together and emits changed once for all three.
    m_locations = locations;
    m_error = error;
    m_busy = false;
    emit changed();
}

void StorageOverview::clearDownloadCache()
{
    if (m_busy)
        return;
    // The guard is asked first; a non-empty text becomes the error, and no lease is taken.
    if (clearGuard) {
        m_error = clearGuard();
        if (!m_error.isEmpty()) {
            emit changed();
            return;
        }
    }
    // An empty lease means the download cache cannot be had exclusively now; the cleanup is
    // refused at once instead of waiting.
    m_downloadLease = DownloadCacheAccess::acquireExclusive();
    if (!m_downloadLease) {
        // The English text is stored; QT_TRANSLATE_NOOP only marks it for the catalogue.
        m_error = QStringLiteral(
            QT_TRANSLATE_NOOP("Orvanel", "Wait for the package operation to finish before clearing downloads"));
        emit changed();
        return;
    }
    // busy is false here, so the last worker has already posted its result; the join only collects
    // it.
    if (m_worker.joinable())
        m_worker.join();
    m_busy = true;
    m_error.clear();
    emit changed();

    // Any failure, a stop request included, comes back as the exception's text.
    m_worker = std::jthread([this](std::stop_token stop) {
        QString error;
        try {
            clearDownloads(stop);
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        QMetaObject::invokeMethod(this, [this, error] { cleared(error); }, Qt::QueuedConnection);
    });
}

void StorageOverview::cleared(const QString &error)
{
    // busy is cleared before refresh(), which would otherwise return at once.
    m_busy = false;
    // Held until the new measurement has started, so no download slips in between.
    const std::shared_ptr<DownloadCacheAccess::Lease> lease = std::exchange(m_downloadLease, nullptr);
    m_error = error;
    emit changed();
    // Only a successful cleanup measures again; after a failure the error stays and the old sizes
    // are kept.
    if (error.isEmpty())
        refresh();
}

} // namespace orvanel
