#pragma once

#include "platform/updatemanager.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

// A scriptable stand-in for the updater framework. It calls the update source's callbacks as the
// real framework does (the release feed for "releases.<channel>.json" on a check, the download for
// "<packages folder>/<FileName>" with progress), answers with what the script says and records
// every apply. Installed through the framework's test factory, every manager the program builds is
// one of these, sharing one script.
namespace testkit {

struct FakeUpdaterScript
{
    struct Apply
    {
        orvanel::platform::UpdaterAsset asset;
        bool silent = false;
        bool restart = false;
        QStringList restartArguments;
    };

    std::mutex mutex; // the framework may be used from a worker while the test reads
    QString currentVersion = QStringLiteral("1.0.0");
    std::optional<orvanel::platform::UpdaterAsset> pendingAsset;
    orvanel::platform::UpdateCheck checkResult = orvanel::platform::UpdateCheck::NoUpdate;
    orvanel::platform::UpdaterAsset target; // the update a check reports
    bool isDowngrade = false;
    bool downloadSucceeds = true;           // after the source's download callback succeeded
    bool applySucceeds = true;
    QString lastError = QStringLiteral("Scripted failure");
    QString createError;                    // non-empty: building a manager fails with it
    QString packagesDirectory;              // where downloads go; default: a folder the test names

    // What happened.
    int managersCreated = 0;
    QStringList releaseFeedRequests;
    QList<orvanel::platform::UpdaterAsset> downloads;
    QList<int> progress;
    QList<Apply> applies;
    orvanel::platform::UpdateOptions lastOptions;
    std::optional<orvanel::platform::UpdateLocator> lastLocator;
    std::shared_ptr<orvanel::platform::UpdateSource> lastSource; // of the latest manager
};

class FakeUpdateManager : public orvanel::platform::UpdateManager
{
public:
    FakeUpdateManager(std::shared_ptr<FakeUpdaterScript> script, std::shared_ptr<orvanel::platform::UpdateSource> source,
                      orvanel::platform::UpdateOptions options, std::optional<orvanel::platform::UpdateLocator> locator);

    QString currentVersion() const override;
    std::optional<orvanel::platform::UpdaterAsset> updatePendingRestart() override;
    orvanel::platform::UpdateCheck checkForUpdates(orvanel::platform::UpdateInfo &info) override;
    bool downloadUpdates(const orvanel::platform::UpdateInfo &info, const std::function<void(int)> &progress) override;
    bool waitExitThenApplyUpdates(const orvanel::platform::UpdaterAsset &asset, bool silent, bool restart,
                                  const QStringList &restartArguments) override;
    QString lastError() const override;

private:
    QString packagesDirectory() const;

    std::shared_ptr<FakeUpdaterScript> m_script;
    std::shared_ptr<orvanel::platform::UpdateSource> m_source;
    orvanel::platform::UpdateOptions m_options;
    std::optional<orvanel::platform::UpdateLocator> m_locator;
    QString m_lastError;
};

// A framework that builds a FakeUpdateManager on the script for every manager asked of it, failing
// with the script's createError when that is set.
orvanel::platform::UpdateManagerFactory fakeUpdaterFramework(std::shared_ptr<FakeUpdaterScript> script);

// Makes every createUpdateManager build a FakeUpdateManager on the script until the returned
// object goes.
class FakeUpdaterInstallation
{
public:
    explicit FakeUpdaterInstallation(std::shared_ptr<FakeUpdaterScript> script);
    ~FakeUpdaterInstallation();
    FakeUpdaterInstallation(const FakeUpdaterInstallation &) = delete;
    FakeUpdaterInstallation &operator=(const FakeUpdaterInstallation &) = delete;
};

} // namespace testkit
