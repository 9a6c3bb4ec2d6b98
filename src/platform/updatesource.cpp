/*
 * Wraps the application's release-feed and download callbacks in an UpdateSource that forwards
 * each call unchanged. createUpdateSource builds a source only when both callbacks are set, so the
 * forwarding methods never invoke an empty std::function.
 */
#include "updatesource.h"

namespace orvanel::platform {

UpdateSource::UpdateSource(ReleaseFeed releaseFeed, Download download)
    : m_releaseFeed(std::move(releaseFeed))
    , m_download(std::move(download))
{
}

std::optional<QByteArray> UpdateSource::releaseFeed(const QString &releaseFileName) const
{
    return m_releaseFeed(releaseFileName);
}

bool UpdateSource::download(const UpdaterAsset &asset, const QString &targetFile, const ReportProgress &report) const
{
    return m_download(asset, targetFile, report);
}

std::shared_ptr<UpdateSource> createUpdateSource(UpdateSource::ReleaseFeed releaseFeed,
                                                 UpdateSource::Download download, QString *error)
{
    // Invoking an empty std::function throws std::bad_function_call, so a source with a missing
    // callback is refused here instead.
    if (!releaseFeed || !download) {
        if (error)
            *error = QStringLiteral("Update source requires release feed and download callbacks");
        return nullptr;
    }
    if (error)
        error->clear();
    return std::make_shared<UpdateSource>(std::move(releaseFeed), std::move(download));
}

} // namespace orvanel::platform
