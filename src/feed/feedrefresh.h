#pragma once

#include "transport.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <stop_token>

namespace orvanel::feed {

// What a refresh works on, copied when it starts.
struct RefreshRequest
{
    QString source;         // a secure web address or a local folder
    QString cacheDirectory; // the feed cache folder of the scope
    QString channel;
    QJsonObject publisherKeys;
    Transport transport;
    // Told each step that changes the cache once it is done ("staged", "published", "pointer
    // switched", "trust written"); tests stop a process there.
    std::function<void(const QString &step)> stepDone;
};

// How a refresh ended. The feed, snapshot and flag count only when the error is empty.
struct RefreshOutcome
{
    QJsonObject feed;
    QString snapshotDirectory;
    QString error;
    QString source;
    bool authenticated = false;
};

// Brings the source's feed into the cache and makes it current: under the cache's cross-process
// lock it fetches the document (conditionally when an intact copy from the same source is cached)
// and its signature, checks signature, channel, identity, revision history and publisher trust,
// stages and publishes the snapshot with its banners, switches the pointer and records the
// publisher's new trust state. Runs on a worker thread; never throws.
RefreshOutcome refreshFeedCache(const RefreshRequest &request, std::stop_token stop);

} // namespace orvanel::feed
