/*
 * Fakes the updater framework's manager for tests: each FakeUpdateManager takes its answers from a
 * FakeUpdaterScript it shares with the test and records there what was asked of it, while still
 * calling the given UpdateSource so the program's feed and download callbacks really run.
 * fakeUpdaterFramework wraps creation in a factory that also records each manager's options,
 * locator and source, and FakeUpdaterInstallation installs that factory for its own lifetime.
 * Every touch of the script happens under its mutex, as managers may run on a worker while the
 * test reads.
 */
#include "fakeupdatemanager.h"

namespace testkit {

using namespace orvanel::platform;

FakeUpdateManager::FakeUpdateManager(std::shared_ptr<FakeUpdaterScript> script, std::shared_ptr<UpdateSource> source,
                                     UpdateOptions options, std::optional<UpdateLocator> locator)
    : m_script(std::move(script))
    , m_source(std::move(source))
    , m_options(std::move(options))
    , m_locator(std::move(locator))
{
}

QString FakeUpdateManager::currentVersion() const
{
    const std::lock_guard lock(m_script->mutex);
    return m_script->currentVersion;
}

std::optional<UpdaterAsset> FakeUpdateManager::updatePendingRestart()
{
    const std::lock_guard lock(m_script->mutex);
    return m_script->pendingAsset;
}

UpdateCheck FakeUpdateManager::checkForUpdates(UpdateInfo &info)
{
    // With channel "beta" the feed asked for is "releases.beta.json"; the name is recorded before
    // the source is called, so even a failed read is listed.
    const QString name = QStringLiteral("releases.") + m_options.explicitChannel + QStringLiteral(".json");
    {
        const std::lock_guard lock(m_script->mutex);
        m_script->releaseFeedRequests.append(name);
    }
    // Like the real framework, a release list that cannot be read is a failed check.
    if (!m_source->releaseFeed(name)) {
        m_lastError = QStringLiteral("Cannot read the release list");
        return UpdateCheck::Failure;
    }
    const std::lock_guard lock(m_script->mutex);
    // Only a scripted Failure sets the error text, and only Available fills info; otherwise info
    // stays as the caller passed it.
    if (m_script->checkResult == UpdateCheck::Failure)
        m_lastError = m_script->lastError;
    if (m_script->checkResult == UpdateCheck::Available)
        info = UpdateInfo{m_script->target, std::nullopt, {}, m_script->isDowngrade};
    return m_script->checkResult;
}

bool FakeUpdateManager::downloadUpdates(const UpdateInfo &info, const std::function<void(int)> &progress)
{
    const UpdaterAsset &asset = info.targetFullRelease;
    try {
        requireCompleteAsset(asset);
    } catch (const std::exception &error) {
        m_lastError = QString::fromUtf8(error.what());
        return false;
    }
    // Each percent is first recorded in the script, with the lock released again before the
    // caller's callback runs.
    const auto report = [this, &progress](int percent) {
        {
            const std::lock_guard lock(m_script->mutex);
            m_script->progress.append(percent);
        }
        if (progress)
            progress(percent);
    };
    QDir().mkpath(packagesDirectory());
    if (!m_source->download(asset, QDir(packagesDirectory()).filePath(asset.fileName), report)) {
        m_lastError = QStringLiteral("Cannot download the update package");
        return false;
    }
    const std::lock_guard lock(m_script->mutex);
    m_script->downloads.append(asset);
    // The download is listed even when the script then makes it fail after the source succeeded.
    if (!m_script->downloadSucceeds) {
        m_lastError = m_script->lastError;
        return false;
    }
    // From here on updatePendingRestart reports this asset.
    m_script->pendingAsset = asset;
    return true;
}

bool FakeUpdateManager::waitExitThenApplyUpdates(const UpdaterAsset &asset, bool silent, bool restart,
                                                 const QStringList &restartArguments)
{
    const std::lock_guard lock(m_script->mutex);
    // The apply is recorded before its outcome is decided, so failed applies are listed too.
    m_script->applies.append({asset, silent, restart, restartArguments});
    if (!m_script->applySucceeds)
        m_lastError = m_script->lastError;
    return m_script->applySucceeds;
}

// The error text belongs to this manager, not to the shared script.
QString FakeUpdateManager::lastError() const
{
    return m_lastError;
}

// The script's folder wins, then the locator's, then a fixed folder under the system temp
// directory.
QString FakeUpdateManager::packagesDirectory() const
{
    const std::lock_guard lock(m_script->mutex);
    if (!m_script->packagesDirectory.isEmpty())
        return m_script->packagesDirectory;
    return m_locator ? m_locator->packagesDirectory : QDir::temp().filePath(QStringLiteral("fake-update-packages"));
}

UpdateManagerFactory fakeUpdaterFramework(std::shared_ptr<FakeUpdaterScript> script)
{
    return [script](std::shared_ptr<UpdateSource> source, const UpdateOptions &options,
                    const std::optional<UpdateLocator> &locator, QString *error) -> std::unique_ptr<UpdateManager> {
        const std::lock_guard lock(script->mutex);
        // A scripted creation error returns no manager and leaves managersCreated and the last*
        // fields untouched; the error pointer may be null.
        if (!script->createError.isEmpty()) {
            if (error)
                *error = script->createError;
            return nullptr;
        }
        ++script->managersCreated;
        script->lastOptions = options;
        script->lastLocator = locator;
        script->lastSource = source;
        return std::make_unique<FakeUpdateManager>(script, std::move(source), options, locator);
    };
}

FakeUpdaterInstallation::FakeUpdaterInstallation(std::shared_ptr<FakeUpdaterScript> script)
{
    setUpdateManagerFactoryForTesting(fakeUpdaterFramework(std::move(script)));
}

FakeUpdaterInstallation::~FakeUpdaterInstallation()
{
    // An empty factory takes the fake out again when the installation ends.
    setUpdateManagerFactoryForTesting({});
}

} // namespace testkit
