#pragma once

#include "mirroreddownload.h"
#include "transport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <stop_token>

namespace orvanel::feed {

// What a core download works on, copied when it starts.
struct CoreDownloadRequest
{
    QJsonObject release;       // the feed's entry, exactly as the feed stores it
    QString source;            // the feed source selected when the download started
    QString artifactBase;      // where relative artifact locations are resolved
    QString scope;
    QString downloadsDirectory;
    QString snapshotDirectory; // the loaded feed's snapshot
    QJsonObject publisherKeys;
    Transport transport;
};

// Told what the worker does, from the worker thread.
struct CoreDownloadProgress
{
    std::function<void()> verifying;                              // a package check begins
    std::function<void(qint64 received, qint64 total)> received; // bytes of the current attempt
};

struct CoreDownloadOutcome
{
    QString file;      // the download cache file
    QString error;     // empty on success
    QVariantMap token; // the release token
    QJsonArray report; // one record per location skipped or tried
};

// The download cache file of a release: the artifact's SHA-256, then ".ocore" for a core and
// ".opkg" for anything else.
QString downloadFileName(const QJsonObject &release);

// The six-entry token the package manager hands back before it installs the file.
QVariantMap releaseToken(const QJsonObject &release, const QString &source, const QString &scope);

// Throws unless the file is a package signed by a pinned key, intact, described exactly by the
// release entry and made for this host.
void checkCorePackage(const QString &path, const QJsonObject &release, const QJsonObject &publisherKeys,
                      std::stop_token stop);

// Proves the release against the snapshot's signed feed and the publisher trust state, then brings
// its package into the download cache (reusing an intact cached copy) and checks it. The cache
// file is replaced only by a package that passed the check. Never throws.
CoreDownloadOutcome downloadCorePackage(const CoreDownloadRequest &request, MirrorState &mirrors,
                                        const CoreDownloadProgress &progress, std::stop_token stop);

} // namespace orvanel::feed
