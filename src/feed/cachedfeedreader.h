#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanel::feed {

// The feed the cache pointer of a scope names, proven again before anything of it is shown.
struct CachedFeed
{
    QJsonObject feed;          // as parseFeed returned it
    bool authenticated = false; // its signature verified with a pinned key
    QString loadedSource;      // the source it was fetched from
    QString snapshotDirectory; // where its banners are
};

// Loads the snapshot that "active.json" in the cache folder names, without any network access and
// without changing a file: the pointer's hash, the document's checksum and signature, the source
// now selected, the feed's identity, channel and revision history, the publisher trust state and
// every banner. Throws packages::Error with the first check that fails.
CachedFeed readCachedFeed(const QString &cacheDirectory, const QString &source, const QString &channel,
                          const QJsonObject &publisherKeys);

} // namespace orvanel::feed
