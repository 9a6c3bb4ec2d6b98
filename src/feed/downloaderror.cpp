/*
 * The constructor keeps the kind and retry delay beside the base error's message, and the name
 * function maps kinds to short labels for reports.
 */
#include "downloaderror.h"

namespace orvanel::feed {

DownloadError::DownloadError(const QString &message, int kind, int retryDelayMs)
    : packages::Error(message)
    , kind(kind)
    , retryDelayMs(retryDelayMs)
{
}

QString downloadErrorKindName(int kind)
{
    switch (kind) {
    case DownloadError::TransportKind:
        return QStringLiteral("transport");
    case DownloadError::ArtifactKind:
        return QStringLiteral("artifact");
    case DownloadError::IntegrityKind:
        return QStringLiteral("integrity");
    default:
        return QStringLiteral("local");
    }
}

} // namespace orvanel::feed
