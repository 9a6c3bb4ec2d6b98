#pragma once

#include "updaterasset.h"
#include "updatesource.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The updater framework: finds the newest release of a channel through an update source, downloads
// its full package, tells whether a downloaded package waits for a restart, and installs it once
// the program has exited. On Windows this is the platform's updater framework; on this platform
// it is our own, for a portable folder layout:
//
//   <root>/Update            the update helper program
//   <root>/.portable         (a file) the installation is portable
//   <root>/current/          the application folder, with "sq.version" (see versionmanifest.h)
//
// A package is a ZIP archive (".nupkg") of an application folder. The helper swaps a new folder in
// for "current" in one rename. The application's own checks of what it installs (signature, trust
// history, digests) happen around these calls and do not depend on the framework.
namespace orvanel::platform {

// -1, 0 or 1 as the first version ranks below, equal to or above the second; throws for a version
// it cannot read. The framework has no version grammar of its own and orders by the application's.
using VersionOrder = std::function<int(const QString &, const QString &)>;

struct UpdateOptions
{
    QString explicitChannel;                 // the update channel, e.g. "linux-x64-stable"
    bool allowVersionDowngrade = false;
    int maximumDeltasBeforeFallback = 0;     // 0: always the full package
    VersionOrder compareVersions;            // required
};

// Where the installation lives, as the layout probe found it.
struct UpdateLocator
{
    QString rootDirectory;
    QString updateExecutable;
    QString packagesDirectory;
    QString manifestFile;
    QString currentDirectory;
    bool portable = false;
};

enum class UpdateCheck : int {
    Available = 0, // an update was found; the information is set
    Failure = -1,  // see lastError()
    NoUpdate = 1,
};

// One installation's update manager. Used by one thread at a time.
class UpdateManager
{
public:
    virtual ~UpdateManager();

    // The installed version (the version manifest's).
    virtual QString currentVersion() const = 0;

    // A downloaded package above the installed version that waits to be installed; it stays
    // pending across processes until the helper has installed it.
    virtual std::optional<UpdaterAsset> updatePendingRestart() = 0;

    // Reads "releases.<channel>.json" through the source's release feed and picks the highest full
    // package above the installed version (or, when downgrades are allowed, the highest of all).
    virtual UpdateCheck checkForUpdates(UpdateInfo &info) = 0;

    // Has the source write the target's full package as "<packages folder>/<FileName>", then
    // records it as pending. Progress gets percentages from 0 to 100. False on failure.
    virtual bool downloadUpdates(const UpdateInfo &info, const std::function<void(int percent)> &progress) = 0;

    // Starts the update helper, which waits for this process to exit, installs the package and,
    // when asked, starts the application again with the arguments. True once the helper runs; the
    // caller then quits.
    virtual bool waitExitThenApplyUpdates(const UpdaterAsset &asset, bool silent, bool restart,
                                          const QStringList &restartArguments) = 0;

    // Why the last call that reported a failure failed.
    virtual QString lastError() const = 0;
};

// A manager for the source. Without a locator the installation is found from the running program's
// folder. Null, with the reason in *error, when the options or the installation are unusable.
std::unique_ptr<UpdateManager> createUpdateManager(std::shared_ptr<UpdateSource> source, const UpdateOptions &options,
                                                   const std::optional<UpdateLocator> &locator, QString *error);

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
// Test builds only: createUpdateManager builds its managers with this factory while it is set (a
// fake that tests script); an empty factory restores the real one.
using UpdateManagerFactory = std::function<std::unique_ptr<UpdateManager>(
    std::shared_ptr<UpdateSource> source, const UpdateOptions &options, const std::optional<UpdateLocator> &locator,
    QString *error)>;
void setUpdateManagerFactoryForTesting(UpdateManagerFactory factory);
#endif

} // namespace orvanel::platform
