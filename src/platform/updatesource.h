#pragma once

#include "updaterasset.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanel::platform {

// Where the updater framework gets its release list and package files: two callbacks of the
// application's. The framework fetches nothing itself, so every network rule, time limit and
// cancellation stays with the application. The framework may call them from the thread of its
// check or download; a callback reports a failure by its result (it cannot carry an exception
// across the framework) and keeps the reason itself.
class UpdateSource
{
public:
    // The release list for a file name ("releases.<channel>.json"); nothing on failure.
    using ReleaseFeed = std::function<std::optional<QByteArray>(const QString &releaseFileName)>;
    // Download progress in percent, 0 to 100.
    using ReportProgress = std::function<void(int percent)>;
    // Writes the asset's package to the target file; true on success.
    using Download = std::function<bool(const UpdaterAsset &asset, const QString &targetFile, const ReportProgress &report)>;

    UpdateSource(ReleaseFeed releaseFeed, Download download);

    std::optional<QByteArray> releaseFeed(const QString &releaseFileName) const;
    bool download(const UpdaterAsset &asset, const QString &targetFile, const ReportProgress &report) const;

private:
    ReleaseFeed m_releaseFeed;
    Download m_download;
};

// A source from the two callbacks; null, with "Update source requires release feed and download
// callbacks" in *error, when one is missing.
std::shared_ptr<UpdateSource> createUpdateSource(UpdateSource::ReleaseFeed releaseFeed,
                                                 UpdateSource::Download download, QString *error);

} // namespace orvanel::platform
