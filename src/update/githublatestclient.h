#pragma once

#include "feed/transport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <stop_token>

namespace orvanel {

// Reads an application update source for the updater framework: the release list it asks for and
// the package files. A GitHub repository is read through its latest release: the release must be
// published and stable, and the platform index among its assets must name exactly one full package
// of the release's version; the framework then sees a release list of that one package. Other
// sources are read as they are. Nothing here authenticates: the signed index is fetched and checked
// separately, and the framework's candidate is held against it.
//
// Every query of one client (the API answer and the index together) shares one budget of at most 60
// seconds from the client's construction; package downloads are not bound by it. Used by one thread
// at a time.
class GitHubLatestClient
{
public:
    static constexpr int kQueryBudgetMs = 60000;
    static constexpr qint64 kMaxQueryBytes = 4 * 1024 * 1024;

    // Milliseconds since the client was built; tests replace the real clock.
    using ElapsedClock = std::function<qint64()>;

    GitHubLatestClient(QString source, feed::Transport transport, std::stop_token stop, ElapsedClock elapsed = {});

    // One bounded query. Throws "Operation cancelled" or "Application update check timed out" before
    // it starts, and the transport's errors.
    QByteArray get(const QUrl &url) const;

    // The release list for the framework's file name ("releases.<channel>.json").
    QByteArray fetchIndex(const QString &indexName) const;

    // The download address of the platform index among the latest release's assets, once the
    // release passes the rules.
    QUrl selectPlatformIndex(const QJsonObject &latest, const QString &indexName) const;

    // {"Assets": [the one full entry of the release's version]}, compact, from the downloaded index.
    QByteArray parseLatest(const QJsonObject &latest, const QString &indexName, const QByteArray &indexBytes) const;

    // Downloads one package ({"FileName", "Version", "Size", "SHA256"}) into the target, checking its
    // size and digest; progress gets (received, total).
    void downloadAsset(const QJsonObject &asset, const QString &target,
                       const std::function<void(qint64, qint64)> &progress) const;

private:
    qint64 elapsedMs() const;

    QString source;
    feed::Transport transport;
    std::stop_token stopToken;
    QElapsedTimer clock;
    ElapsedClock m_elapsed;
};

} // namespace orvanel
