#pragma once

#include "packages/packageerror.h"

#include <QString>

namespace orvanel::feed {

// A failed fetch or artifact download: the message a user sees, what failed, and whether trying
// again makes sense. Only an error with a non-negative retry delay is ever retried.
class DownloadError : public packages::Error
{
public:
    enum Kind : int {
        TransportKind = 0, // the connection or the server failed
        ArtifactKind = 1,  // the server or the redirect chain refused this resource
        IntegrityKind = 2, // the data broke a size or content rule
        LocalKind = 3,     // a failure on this machine
    };

    DownloadError(const QString &message, int kind, int retryDelayMs);

    int kind;
    int retryDelayMs; // base delay before a retry in milliseconds, -1 when final
};

// "transport", "artifact", "integrity", and "local" for 3 and any unknown kind.
QString downloadErrorKindName(int kind);

} // namespace orvanel::feed
