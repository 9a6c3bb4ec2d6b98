/*
 * Implements the update manager for a layout in which the running program sits in <root>/current,
 * next to an Update helper. createUpdateManager checks the options, finds the layout (or takes the
 * locator it is given), reads the version manifest and builds a FolderUpdateManager. That manager
 * picks the target from a channel's release list and downloads the full package into a packages
 * folder under the cache root. It records the download in pending-update.json, then starts the
 * helper detached with a command built from the asset. Its public calls catch exceptions raised
 * through fail and keep the message for lastError.
 */
#include "updatemanager.h"

#include "hostplatform.h"
#include "nativeprocess.h"
#include "releaselist.h"
#include "savefile.h"
#include "storageroots.h"
#include "updatehelpercommand.h"
#include "versionmanifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>

#include <mutex>
#include <stdexcept>

namespace orvanel::platform {
namespace {

// The downloaded package that waits for the helper, in the packages folder. Written once the
// package file is complete, so that a later process (after a restart of the program) finds it.
const QString kPendingRecord = QStringLiteral("pending-update.json");
// A record larger than this is ignored rather than read.
constexpr qint64 kMaxPendingRecordBytes = 256 * 1024;

[[noreturn]] void fail(const char *message)
{
    throw std::runtime_error(message);
}

// Keeps a file name from the release list inside the packages folder: it must be a single path
// component of at most 255 characters, with no separator of either kind and no NUL.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name.size() <= 255 && name != u"." && name != u".." && !name.contains(u'/')
           && !name.contains(u'\\') && !name.contains(QChar(0));
}

// Upper-case digits pass here; waitExitThenApplyUpdates lowers them before they reach the helper,
// whose parser takes lower case only.
bool isHexDigest(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

// The package file of an asset, when it is a complete regular file.
bool isCompletePackage(const QString &path, const UpdaterAsset &asset)
{
    const QFileInfo info(path);
    // Symbolic links are refused, and the size must equal the asset's exactly, so a truncated or
    // partly written file does not count as complete.
    return info.isFile() && !info.isSymLink() && quint64(info.size()) == asset.size;
}

// A layout exists only when the program runs from a folder named "current" whose parent holds an
// executable helper and whose own sq.version exists. Packages go under the cache root, not the
// installation root; .portable only sets the flag and is not required.
std::optional<UpdateLocator> locateFromRunningProgram()
{
    const QDir current(QCoreApplication::applicationDirPath());
    QDir root = current;
    if (current.dirName() != u"current" || !root.cdUp())
        return std::nullopt;
    UpdateLocator locator;
    locator.rootDirectory = root.absolutePath();
    locator.updateExecutable = root.filePath(QStringLiteral("Update") + executableSuffix());
    locator.packagesDirectory = QDir(cacheRoot()).filePath(QStringLiteral("app-packages"));
    locator.manifestFile = current.filePath(QStringLiteral("sq.version"));
    locator.currentDirectory = current.absolutePath();
    locator.portable = QFileInfo(root.filePath(QStringLiteral(".portable"))).isFile();
    if (!isExecutableFile(locator.updateExecutable) || !QFileInfo(locator.manifestFile).isFile())
        return std::nullopt;
    return locator;
}

// The updater of a portable folder layout: releases come from the source, packages go to the
// locator's packages folder, and the "Update" helper in the root installs them.
class FolderUpdateManager final : public UpdateManager
{
public:
    FolderUpdateManager(std::shared_ptr<UpdateSource> source, UpdateOptions options, UpdateLocator locator,
                        VersionManifest manifest)
        : m_source(std::move(source))
        , m_options(std::move(options))
        , m_locator(std::move(locator))
        , m_manifest(std::move(manifest))
    {
    }

    QString currentVersion() const override { return m_manifest.version; }

    std::optional<UpdaterAsset> updatePendingRestart() override
    {
        // Any exception while reading the record or comparing versions means no pending update;
        // lastError is left untouched.
        try {
            QFile file(recordPath());
            // A missing record, or one over the size limit, means nothing is pending.
            if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)
                || file.size() > kMaxPendingRecordBytes)
                return std::nullopt;
            const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxPendingRecordBytes));
            const UpdaterAsset asset = assetFromJson(document.object().value(QLatin1String("asset")).toObject());
            requireCompleteAsset(asset);
            // Once the helper has installed it, the package is the installed version and no longer
            // waits; a record that names another package or an incomplete file waits for nothing.
            if (asset.packageId != m_manifest.packageId || asset.type != u"Full" || !isPlainFileName(asset.fileName)
                || m_options.compareVersions(asset.version, m_manifest.version) <= 0
                || !isCompletePackage(packagePath(asset), asset))
                return std::nullopt;
            return asset;
        } catch (const std::exception &) {
            // An unreadable record or version means there is nothing to apply.
            return std::nullopt;
        }
    }

    UpdateCheck checkForUpdates(UpdateInfo &info) override
    {
        try {
            const QString name = QStringLiteral("releases.") + m_options.explicitChannel + QStringLiteral(".json");
            const std::optional<QByteArray> list = m_source->releaseFeed(name);
            if (!list)
                fail("Cannot read the release list");
            std::optional<UpdaterAsset> latest;
            std::optional<UpdaterAsset> base;
            // Among full packages of the installed package id, the highest version wins, and the
            // first of several equal versions stays, since only a strictly greater one replaces
            // it.
            for (const UpdaterAsset &asset : parseReleaseList(*list)) {
                if (asset.type != u"Full" || asset.packageId != m_manifest.packageId)
                    continue;
                if (!latest || m_options.compareVersions(asset.version, latest->version) > 0)
                    latest = asset;
                // The base is matched by exact string, not by compareVersions, and a later match
                // replaces an earlier one.
                if (asset.version == m_manifest.version)
                    base = asset;
            }
            if (!latest)
                return UpdateCheck::NoUpdate;
            const int order = m_options.compareVersions(latest->version, m_manifest.version);
            // For example, with 2.0 installed and 1.5 the latest, order is -1, so NoUpdate is
            // returned unless downgrades are allowed; in that case 1.5 is offered and order < 0 is
            // passed as true.
            if (order == 0 || (order < 0 && !m_options.allowVersionDowngrade))
                return UpdateCheck::NoUpdate;
            info = UpdateInfo{*latest, base, {}, order < 0};
            return UpdateCheck::Available;
        } catch (const std::exception &error) {
            m_lastError = QString::fromUtf8(error.what());
            return UpdateCheck::Failure;
        }
    }

    // The download goes straight to the final package path. The record follows only once the file
    // is confirmed complete, so a failed download never shows up as pending.
    bool downloadUpdates(const UpdateInfo &info, const std::function<void(int)> &progress) override
    {
        try {
            const UpdaterAsset &asset = info.targetFullRelease;
            requireCompleteAsset(asset);
            if (asset.type != u"Full")
                fail("Only full packages can be downloaded");
            if (!isPlainFileName(asset.fileName))
                fail("Invalid package file name");
            if (!QDir().mkpath(m_locator.packagesDirectory))
                fail("Cannot create the package folder");
            // Clamps every percentage the source reports into 0..100 and tolerates an empty
            // callback.
            const auto report = [&progress](int percent) {
                if (progress)
                    progress(std::clamp(percent, 0, 100));
            };
            report(0);
            const QString target = packagePath(asset);
            if (!m_source->download(asset, target, report))
                fail("Cannot download the update package");
            if (!isCompletePackage(target, asset))
                fail("Downloaded update package is incomplete");
            // Written last, so a failure at any earlier step leaves no record for a later process
            // to act on.
            writePendingRecord(asset);
            report(100);
            return true;
        } catch (const std::exception &error) {
            m_lastError = QString::fromUtf8(error.what());
            return false;
        }
    }

    // Everything that can be checked is checked before the helper starts: the package is present
    // and complete, the digest is well formed and the helper is executable. Once this returns true
    // the caller quits, and a later failure would belong to the helper alone.
    bool waitExitThenApplyUpdates(const UpdaterAsset &asset, bool silent, bool restart,
                                  const QStringList &restartArguments) override
    {
        Q_UNUSED(silent); // the helper shows nothing either way
        try {
            requireCompleteAsset(asset);
            if (!isPlainFileName(asset.fileName) || !isCompletePackage(packagePath(asset), asset))
                fail("Update package is missing");
            if (!isHexDigest(asset.sha256))
                fail("Invalid update package digest");
            if (!isExecutableFile(m_locator.updateExecutable))
                fail("Update program is missing");

            UpdateHelperCommand command;
            // The helper waits for this process id, so it has to be this process's own.
            command.waitPid = QCoreApplication::applicationPid();
            command.rootDirectory = QDir(m_locator.rootDirectory).absolutePath();
            command.packagePath = QFileInfo(packagePath(asset)).absoluteFilePath();
            // The helper's parser accepts lower-case digits only.
            command.sha256 = asset.sha256.toLower();
            command.size = qint64(asset.size);
            command.version = asset.version;
            command.restart = restart;
            command.restartArguments = restartArguments;

            QProcess helper;
            setNativeProgram(helper, m_locator.updateExecutable);
            helper.setArguments(command.toArguments());
            helper.setWorkingDirectory(command.rootDirectory);
            // Detached, the helper outlives this process: it must not hold on to its terminal or pipes.
            helper.setStandardInputFile(QProcess::nullDevice());
            helper.setStandardOutputFile(QProcess::nullDevice());
            helper.setStandardErrorFile(QProcess::nullDevice());
            qint64 pid = 0;
            // startDetached returns at once; true means only that the helper started, not that the
            // package was installed.
            if (!helper.startDetached(&pid))
                fail("Cannot start the update program");
            return true;
        } catch (const std::exception &error) {
            m_lastError = QString::fromUtf8(error.what());
            return false;
        }
    }

    QString lastError() const override { return m_lastError; }

private:
    // The record's name is fixed, so each completed download replaces the previous record.
    QString recordPath() const { return QDir(m_locator.packagesDirectory).filePath(kPendingRecord); }
    QString packagePath(const UpdaterAsset &asset) const
    {
        return QDir(m_locator.packagesDirectory).filePath(asset.fileName);
    }

    void writePendingRecord(const UpdaterAsset &asset) const
    {
        const QJsonObject record{{QStringLiteral("formatVersion"), 1}, {QStringLiteral("asset"), assetToJson(asset)}};
        const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
        QSaveFile file(recordPath());
        // Without the direct-write fallback, the record is replaced whole or not at all, so a
        // reader never sees half a record.
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commitSaveFile(file))
            fail("Cannot record the downloaded update");
    }

    std::shared_ptr<UpdateSource> m_source;
    UpdateOptions m_options;
    UpdateLocator m_locator;
    VersionManifest m_manifest;
    QString m_lastError;
};

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
// The factory sits behind a mutex so that one thread may set it while another creates managers.
struct FactorySlot
{
    std::mutex mutex;
    UpdateManagerFactory factory;
};

FactorySlot &factorySlot()
{
    static FactorySlot slot;
    return slot;
}
#endif

} // namespace

UpdateManager::~UpdateManager() = default;

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
void setUpdateManagerFactoryForTesting(UpdateManagerFactory factory)
{
    FactorySlot &slot = factorySlot();
    const std::lock_guard lock(slot.mutex);
    slot.factory = std::move(factory);
}
#endif

std::unique_ptr<UpdateManager> createUpdateManager(std::shared_ptr<UpdateSource> source, const UpdateOptions &options,
                                                   const std::optional<UpdateLocator> &locator, QString *error)
{
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    {
        FactorySlot &slot = factorySlot();
        UpdateManagerFactory factory;
        {
            const std::lock_guard lock(slot.mutex);
            // The factory is copied under the lock and called outside it, so a factory that sets
            // the slot itself does not deadlock.
            factory = slot.factory;
        }
        if (factory)
            return factory(std::move(source), options, locator, error);
    }
#endif
    // The message is written only when the caller passed an error pointer; a null pointer is
    // allowed.
    const auto refuse = [error](const QString &message) -> std::unique_ptr<UpdateManager> {
        if (error)
            *error = message;
        return nullptr;
    };
    if (!source)
        return refuse(QStringLiteral("Update source is required"));
    if (!options.compareVersions)
        return refuse(QStringLiteral("Update options require a version order"));
    if (options.explicitChannel.isEmpty())
        return refuse(QStringLiteral("Update channel is required"));
    // A locator that is passed in is used as it is, without checking that its helper or manifest
    // exists.
    const std::optional<UpdateLocator> found = locator ? locator : locateFromRunningProgram();
    if (!found)
        return refuse(QStringLiteral("Application is not installed in an update layout"));
    try {
        // A manifest that cannot be read throws, and its message becomes the returned error.
        VersionManifest manifest = readVersionManifest(found->manifestFile);
        // On success the error text is cleared, so no stale message from an earlier call remains.
        if (error)
            error->clear();
        return std::make_unique<FolderUpdateManager>(std::move(source), options, *found, std::move(manifest));
    } catch (const std::exception &failure) {
        return refuse(QString::fromUtf8(failure.what()));
    }
}

} // namespace orvanel::platform
