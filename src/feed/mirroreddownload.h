#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <stop_token>

namespace orvanel::feed {

struct Transport;

// What the release feed object remembers between downloads for as long as it lives (never stored):
// hosts that just failed at the transport level, and the host that delivered last.
struct MirrorState
{
    QHash<QString, std::chrono::steady_clock::time_point> cooldowns; // source key -> expiry, at most 64
    QString preferredKey;
};

// One download location of an artifact, in feed order.
struct ArtifactLocation
{
    QString name;
    QUrl url;          // relative feed URLs already resolved against the artifact base
    QString sourceKey; // "local", or scheme://host:port (port 443 when the URL has none)
};

// The source key of a URL: locations sharing one share cooldown and preference.
QString artifactSourceKey(const QUrl &url);

// Brings the artifact into the target file from the first location that delivers a copy passing
// the transport's size and digest checks and the caller's package check. The last host that
// delivered goes first; hosts that failed at the transport level are skipped for a minute. Each
// attempt is staged in a private folder next to the target, removed however the call ends; the
// target is replaced only by the final commit. The report receives one record per location skipped
// or tried. Throws packages::Error ("All artifact locations failed:" and one line per location
// when none delivered), leaving the target unchanged.
void downloadMirrored(MirrorState &state, const Transport &transport, const QString &artifactBase,
                      const QJsonObject &artifact, const QString &target,
                      const std::function<void(const QString &stagedFile)> &packageCheck, QJsonArray &report,
                      std::stop_token stop, const std::function<void(long long, long long)> &progress);

} // namespace orvanel::feed
