/*
 * Fetches a channel's release index and its detached signature from an update source with a
 * default transport, then verifies the pair with the given keys. For a GitHub source, both files
 * come from the release of the given version; other sources resolve them against the source
 * itself. The raw bytes are kept beside the parsed index.
 */
#include "signedappindex.h"

#include "appreleaseindex.h"
#include "authenticatedupdatecache.h"
#include "packages/publishersignature.h"
#include "feed/transport.h"
#include "packages/packageerror.h"
#include "packages/packageversion.h"
#include "packages/sha256.h"
#include "updatesourcerules.h"

namespace orvanel {

using packages::require;

SignedAppIndex fetchSignedAppIndex(const QString &source, const QString &channel, const QString &version,
                                   std::stop_token stop, const QJsonObject &keys)
{
    const feed::Transport transport; // HTTPS only, the standard time-outs and retries
    const int kind = checkUpdateSourceUrl(source);
    QString base = source;
    if (kind == GitHubUpdateSource) {
        require(!version.isEmpty(), QStringLiteral("GitHub release version is required"));
        // Throws unless the version is a valid version, before it becomes part of the download
        // path.
        packages::compareVersions(version, version);
        base = gitHubRepositoryBase(source) + QStringLiteral("/releases/download/v") + version;
    }

    SignedAppIndex result;
    const QString indexName = QStringLiteral("releases.") + channel + QStringLiteral(".json");
    result.indexBytes = transport.get(transport.resolve(base, indexName), kMaxAppReleaseIndexBytes, stop, {}, {}).body;
    // The signature name depends on the SHA-256 of the index bytes, so the index must be fetched
    // first.
    const QString signatureName = kind == GitHubUpdateSource
                                      ? QStringLiteral("sig-") + QString::fromLatin1(packages::Sha256::hex(result.indexBytes))
                                            + QStringLiteral(".json")
                                      : feed::signaturePathFor(result.indexBytes);
    result.signatureBytes =
        transport.get(transport.resolve(base, signatureName), kMaxAuthenticatedSignatureBytes, stop, {}, {}).body;
    result.index = parseAppReleaseIndex(result.indexBytes, result.signatureBytes, keys);
    return result;
}

} // namespace orvanel
