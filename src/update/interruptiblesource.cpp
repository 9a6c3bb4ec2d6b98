/*
 * Adapts the GitHub release client to the updater framework's two source callbacks and builds the
 * framework's manager over it. The callbacks catch every exception, record it in the shared source
 * result and hand the framework an empty list or false in its place. For a GitHub source, the one
 * discovered package is recorded as well. createManager checks the source address, installs a
 * fresh source result and wraps the adapter in the framework's source. It then passes that source,
 * with fixed options and the locator, to the setup's framework factory.
 */
#include "interruptiblesource.h"

#include "githublatestclient.h"
#include "packages/packageerror.h"
#include "packages/packageversion.h"
#include "platform/testpause.h"
#include "updatesourcerules.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace orvanel {

using packages::require;

namespace {

// What the framework finds when the source failed: a release list without packages, so that it
// reports no update and the updater raises the recorded failure instead.
const QByteArray kEmptyReleaseList = QByteArrayLiteral("{\"Assets\":[]}");

// The framework's two requests, served through the GitHub release adapter. Failures stay here (in
// the shared source result) and never cross the framework as exceptions.
class InterruptibleSource
{
public:
    InterruptibleSource(GitHubLatestClient client, std::shared_ptr<SourceResult> sourceResult, bool gitHubSource)
        : client(std::move(client))
        , sourceResult(std::move(sourceResult))
        , gitHubSource(gitHubSource)
    {
    }

    QByteArray GetReleaseFeed(const QString &releaseFileName) const
    {
        try {
            const QByteArray bytes = client.fetchIndex(releaseFileName);
            // The list just built must hold exactly one package object; otherwise this throws and
            // the failure is recorded like any fetch error.
            if (gitHubSource)
                sourceResult->setDiscovered(discoveredGitHubAsset(bytes));
            return bytes;
        } catch (const std::exception &error) {
            sourceResult->fail(error);
            return kEmptyReleaseList;
        }
    }

    bool DownloadReleaseEntry(const platform::UpdaterAsset &asset, const QString &targetFile,
                              const platform::UpdateSource::ReportProgress &progress) const
    {
        try {
            // The framework's unsigned size is capped at INT64_MAX so that it cannot turn negative
            // as a signed JSON value.
            const QJsonObject entry{
                {QStringLiteral("FileName"), asset.fileName},
                {QStringLiteral("Version"), asset.version},
                {QStringLiteral("Size"), qint64(std::min<quint64>(asset.size, quint64(INT64_MAX)))},
                {QStringLiteral("SHA256"), asset.sha256},
            };
            bool paused = false;
            client.downloadAsset(entry, targetFile, [&](qint64 received, qint64 total) {
                // The size was held against the signed index before the download started.
                const qint64 percent = received * 100 / std::max<qint64>(total, 1);
                if (progress)
                    progress(qint16(percent));
                // Pauses at most once per download, and only while the file is partly received.
                if (!paused && received > 0 && received < total) {
                    paused = true;
                    platform::pauseForTests("downloading");
                }
            });
            return true;
        } catch (const std::exception &error) {
            sourceResult->fail(error);
            return false;
        }
    }

private:
    GitHubLatestClient client;
    std::shared_ptr<SourceResult> sourceResult;
    bool gitHubSource;
};

int compareApplicationVersions(const QString &a, const QString &b)
{
    return packages::compareVersions(a, b);
}

} // namespace

QJsonObject discoveredGitHubAsset(const QByteArray &releaseList)
{
    // Invalid JSON yields an empty object and so an empty array, which the size test refuses.
    const QJsonArray assets = QJsonDocument::fromJson(releaseList).object().value(QLatin1String("Assets")).toArray();
    require(assets.size() == 1 && assets.first().isObject(),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "GitHub Latest did not select one full application package")));
    return assets.first().toObject();
}

std::unique_ptr<platform::UpdateManager> createManager(AppUpdaterPrivate &state, const AppUpdaterSetup &setup,
                                                       const QString &source, const QString &channel,
                                                       std::stop_token stop)
{
    platform::UpdateOptions options;
    options.explicitChannel = channel;
    options.allowVersionDowngrade = false;
    options.maximumDeltasBeforeFallback = 0;
    // The framework orders versions with the same comparison the packages use.
    options.compareVersions = &compareApplicationVersions;

    checkUpdateSourceUrl(source);
    // A fresh result is made for each manager before the adapter, so the adapter and the updater
    // share this one.
    state.sourceResult = std::make_shared<SourceResult>();

    auto adapter = std::make_shared<const InterruptibleSource>(GitHubLatestClient(source, setup.transport, std::move(stop)),
                                                               state.sourceResult, isGitHubRepositoryUrl(source));
    QString error;
    // The reason is read when a check fails, so the framework's own message is used if it set one.
    const auto frameworkReason = [&error] {
        return error.isEmpty() ? QStringLiteral("Cannot start the updater framework") : error;
    };
    // Each callback holds the adapter by shared pointer, keeping it alive for as long as the
    // framework keeps the source.
    std::shared_ptr<platform::UpdateSource> updateSource = platform::createUpdateSource(
        [adapter](const QString &name) -> std::optional<QByteArray> { return adapter->GetReleaseFeed(name); },
        [adapter](const platform::UpdaterAsset &asset, const QString &target,
                  const platform::UpdateSource::ReportProgress &progress) {
            return adapter->DownloadReleaseEntry(asset, target, progress);
        },
        &error);
    require(updateSource != nullptr, frameworkReason());

    // A setup without a framework factory is refused with the same reason as a failed one.
    require(bool(setup.framework), frameworkReason());
    std::unique_ptr<platform::UpdateManager> manager =
        setup.framework(std::move(updateSource), options, state.locator, &error);
    require(manager != nullptr, frameworkReason());
    return manager;
}

} // namespace orvanel
