/*
 * Fetches application release lists and packages from an update source for the updater framework,
 * reading GitHub repositories through their latest release. fetchIndex asks the API for the latest
 * release, selectPlatformIndex checks that release and finds the platform index asset, and
 * parseLatest narrows the downloaded index to the one full entry of the release's version. Every
 * query goes through get, which draws on one time budget counted from construction by the injected
 * clock or the client's own timer. downloadAsset is not bound by that budget.
 */
#include "githublatestclient.h"

#include "appreleaseindex.h"
#include "packages/packageerror.h"
#include "packages/packageversion.h"
#include "updatesourcerules.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace orvanel {

using packages::require;

namespace {

const QString kIndexPrefix = QStringLiteral("releases.");
const QString kStableIndexSuffix = QStringLiteral("-stable.json");

// Only a JSON false passes; a missing member or null does not, so a release lacking "draft" or
// "prerelease" is refused.
bool isBooleanFalse(const QJsonValue &value)
{
    return value.isBool() && !value.toBool();
}

} // namespace

GitHubLatestClient::GitHubLatestClient(QString source, feed::Transport transport, std::stop_token stop,
                                       ElapsedClock elapsed)
    : source(std::move(source))
    , transport(std::move(transport))
    , stopToken(std::move(stop))
    , m_elapsed(std::move(elapsed))
{
    // The budget of every later query counts from here.
    clock.start();
}

qint64 GitHubLatestClient::elapsedMs() const
{
    return m_elapsed ? m_elapsed() : clock.elapsed();
}

QByteArray GitHubLatestClient::get(const QUrl &url) const
{
    packages::throwIfCancelled(stopToken);
    // The budget is the smaller of the transport's total time-out and 60 seconds, less the time
    // already spent: with a total of 30000 ms and 25000 ms elapsed, this query gets 5000 ms and an
    // idle time-out of at most 5000 ms.
    const qint64 remaining = std::min<qint64>(transport.totalTimeoutMs, kQueryBudgetMs) - elapsedMs();
    require(remaining > 0, QStringLiteral("Application update check timed out"));
    feed::Transport bounded = transport;
    bounded.totalTimeoutMs = int(remaining);
    bounded.idleTimeoutMs = int(std::min<qint64>(remaining, transport.idleTimeoutMs));
    return bounded.get(url, kMaxQueryBytes, stopToken, {}, {}).body;
}

QByteArray GitHubLatestClient::fetchIndex(const QString &indexName) const
{
    // Any other source serves the named list directly, resolved against the source.
    if (!isGitHubRepositoryUrl(source))
        return get(transport.resolve(source, indexName));

    const QStringList parts = gitHubRepositoryParts(source);
    QUrl api = gitHubApiRoot();
    api.setPath(QStringLiteral("/repos/") + parts.join(u'/') + QStringLiteral("/releases/latest"), QUrl::DecodedMode);
    QJsonParseError parseError;
    const QJsonDocument answer = QJsonDocument::fromJson(get(api), &parseError);
    require(parseError.error == QJsonParseError::NoError && answer.isObject(),
            QStringLiteral("Invalid GitHub Latest response"));
    const QJsonObject latest = answer.object();
    // The latest-release answer and the index download are two queries drawing on the same budget.
    const QByteArray indexBytes = get(selectPlatformIndex(latest, indexName));
    return parseLatest(latest, indexName, indexBytes);
}

QUrl GitHubLatestClient::selectPlatformIndex(const QJsonObject &latest, const QString &indexName) const
{
    require(indexName.startsWith(kIndexPrefix) && indexName.endsWith(kStableIndexSuffix),
            QStringLiteral("GitHub application updates require a stable platform index"));
    require(isBooleanFalse(latest.value(QLatin1String("draft"))) && isBooleanFalse(latest.value(QLatin1String("prerelease"))),
            QStringLiteral("GitHub Latest must be a published stable application release"));
    const QString tag = latest.value(QLatin1String("tag_name")).toString();
    require(tag.startsWith(u'v'), QStringLiteral("GitHub Latest is not an application release; publish the application as Latest"));
    // Only the prefix and ".json" are cut, so the channel keeps its "-stable" ending:
    // "releases.win-x64-stable.json" (28 characters) gives mid(9, 14), which is "win-x64-stable".
    const QString channel = indexName.mid(kIndexPrefix.size(), indexName.size() - kIndexPrefix.size() - 5);
    // The tag without its "v" is checked as the version of a release on that channel.
    checkChannelVersion(QJsonObject{{QStringLiteral("Version"), tag.mid(1)}}, channel);

    const QJsonValue assets = latest.value(QLatin1String("assets"));
    require(assets.isArray(), QStringLiteral("Invalid GitHub Latest asset list"));
    QUrl address;
    bool found = false;
    for (const QJsonValue &element : assets.toArray()) {
        require(element.isObject(), QStringLiteral("Invalid GitHub Latest asset"));
        const QJsonObject asset = element.toObject();
        // Assets with other names are skipped; a second asset with the requested name is refused
        // below rather than picked.
        if (asset.value(QLatin1String("name")) != QJsonValue(indexName))
            continue;
        require(!found, QStringLiteral("Duplicate application platform index in GitHub Latest"));
        const QUrl url(asset.value(QLatin1String("browser_download_url")).toString(), QUrl::TolerantMode);
        // Only an HTTPS address with a host, no user info and no fragment is accepted.
        require(url.isValid() && url.scheme() == u"https" && !url.host(QUrl::FullyDecoded).isEmpty()
                    && url.userInfo().isEmpty() && !url.hasFragment(),
                QStringLiteral("Invalid GitHub release asset URL"));
        address = url;
        found = true;
    }
    require(found, QStringLiteral("GitHub Latest application release is missing the requested platform update index"));
    return address;
}

QByteArray GitHubLatestClient::parseLatest(const QJsonObject &latest, const QString &indexName,
                                           const QByteArray &indexBytes) const
{
    // Repeats the release checks and discards the address, so an index is never narrowed for a
    // release that the rules refuse.
    selectPlatformIndex(latest, indexName);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(indexBytes, &parseError);
    require(parseError.error == QJsonParseError::NoError && document.isObject()
                && document.object().value(QLatin1String("Assets")).isArray(),
            QStringLiteral("Invalid application release index"));
    const QString version = latest.value(QLatin1String("tag_name")).toString().mid(1);
    // The version comes from the tag that passed the checks, and selectFullRelease picks that
    // version's full entry from the index.
    const QJsonObject asset = selectFullRelease(document.object(), version);
    require(asset.value(QLatin1String("PackageId")) == QJsonValue(QStringLiteral("Orvanel")),
            QStringLiteral("GitHub Latest index does not describe the Orvanel application"));
    // The framework is handed a list holding only that one entry.
    const QJsonObject list{{QStringLiteral("Assets"), QJsonArray{asset}}};
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

void GitHubLatestClient::downloadAsset(const QJsonObject &asset, const QString &target,
                                       const std::function<void(qint64, qint64)> &progress) const
{
    const QString fileName = asset.value(QLatin1String("FileName")).toString();
    const QString version = asset.value(QLatin1String("Version")).toString();
    QString base = source;
    if (isGitHubRepositoryUrl(source)) {
        // The version becomes part of the download path: only a version may get there.
        packages::compareVersions(version, version);
        // Packages from a GitHub source are downloaded from the release of their own version, for
        // example "<repository base>/releases/download/v1.2.3".
        base = gitHubRepositoryBase(source) + QStringLiteral("/releases/download/v") + version;
    }
    const QJsonObject entry{
        {QStringLiteral("size"), asset.value(QLatin1String("Size"))},
        {QStringLiteral("sha256"), asset.value(QLatin1String("SHA256")).toString().toLower()},
    };
    transport.artifact(transport.resolve(base, fileName), target, entry, stopToken, progress);
}

} // namespace orvanel
