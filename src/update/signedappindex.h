#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <stop_token>

namespace orvanel {

// A platform release index as a source served it, with its detached signature, verified.
struct SignedAppIndex
{
    QByteArray indexBytes;     // exactly as served
    QByteArray signatureBytes; // exactly as served
    QJsonObject index;         // the verified, validated index
};

// Fetches "releases.<channel>.json" and its signature from an application update source and verifies
// them with the keys (the program passes its pinned publisher keys). Beside the index of a local
// folder or HTTPS source the signature is "signatures/<sha256>.json"; a GitHub source serves both as
// assets of the release of the version ("sig-<sha256>.json"), below
// "<repository>/releases/download/v<version>/". Throws packages::Error (feed::DownloadError for
// transport failures).
SignedAppIndex fetchSignedAppIndex(const QString &source, const QString &channel, const QString &version,
                                   std::stop_token stop, const QJsonObject &keys);

} // namespace orvanel
