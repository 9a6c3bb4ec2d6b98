#pragma once

#include "aotaddon.h"
#include "manifest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <stop_token>

namespace orvanel::packages {

// What the verification of an installed AOT add-on established.
struct VerifiedAotPayload
{
    Manifest manifest;
    AotAddon addon;
    AotPlatformPayload payload; // this host's payload; empty when there is none
    QString workerPath;         // the host's plain worker; empty for none or a compressed one
    QString signingKeyId;       // empty for an unsigned add-on
    QByteArray workerSha256;    // the host worker's digest; empty when there is no host payload
    QString mismatch;           // why the add-on does not fit the core ABI; empty when it fits
};

// Verifies an installed add-on directory before its code may run: the manifest the host admitted,
// a trusted signature or the user's consent, exactly the declared files with their digests, and
// every worker (plain or compressed) an executable of its platform whose compiled descriptor repeats
// the manifest. With hostIndependent false this host must be able to run it with coreAbi. Reads only.
VerifiedAotPayload verifyAotPayload(const QString &directory, const QByteArray &admittedManifestSha256,
                                    bool codeExecutionConsent, const AotAbi &coreAbi, const QJsonObject &trustedKeys,
                                    bool hostIndependent, std::stop_token stopToken);

} // namespace orvanel::packages
