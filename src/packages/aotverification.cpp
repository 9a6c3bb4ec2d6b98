/*
 * Verifies an installed add-on directory in a fixed order: manifest, signature or consent,
 * directory inventory, file digests, then each worker. The manifest digest must first equal the
 * one the host admitted. The parsed add-on then supplies the host payload and the ABI mismatch
 * text, which is enforced only at the end and only when hostIndependent is false. Compressed
 * workers are checked by streaming their bundle, and plain ones by reading them whole. Each
 * worker's compiled descriptor is compared with one rebuilt from the manifest, and every failed
 * rule throws, so a returned VerifiedAotPayload means all checks passed.
 */
#include "aotverification.h"

#include "aotfiles.h"
#include "ipc/compatibility.h"
#include "compatibility.h"
#include "manifestsignature.h"
#include "packageerror.h"
#include "packagefs.h"
#include "publishersignature.h"
#include "sha256.h"
#include "platform/safeopen.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace orvanel::packages {

namespace {

constexpr qint64 kMaxWorkerBytes = 268435456; // 256 MiB
constexpr qint64 kMaxSignatureBytes = 16384;

// Checked between steps and, through the hexOfDevice callback, while each declared file is hashed.
void checkCancelled(const std::stop_token &stop)
{
    require(!stop.stop_requested(), QStringLiteral("AOT validation cancelled"));
}

// The descriptor a payload's worker must carry, built from the manifest's own declarations.
QJsonObject expectedDescriptor(const Manifest &manifest, const AotAddon &addon, const AotPlatformPayload &payload)
{
    // Compared with QJsonObject equality, so the worker's descriptor must have exactly these keys
    // with equal values.
    const QJsonObject aot = manifest.json.value(QLatin1String("aot")).toObject();
    return QJsonObject{{QStringLiteral("formatVersion"), 1},
                       {QStringLiteral("abi"), aot.value(QLatin1String("abi"))},
                       {QStringLiteral("boot"), aot.value(QLatin1String("media")).toObject().value(QLatin1String("boot"))},
                       {QStringLiteral("programSha256"), addon.programSha256},
                       {QStringLiteral("directorySha256"), addon.directorySha256},
                       {QStringLiteral("os"), payload.os},
                       {QStringLiteral("arch"), payload.arch},
                       {QStringLiteral("buildId"), payload.buildId},
                       {QStringLiteral("source"), payload.source}};
}

void checkDeclaredFile(const QString &directory, const ManifestFile &declared, const std::stop_token &stop)
{
    QFile file;
    require(platform::openFileForReading(file, resolveAotAddonPath(directory, declared.path), platform::FinalLink::Refuse,
                                         QIODevice::ReadOnly | QIODevice::Unbuffered)
                && file.size() == declared.size,
            QStringLiteral("AOT addon payload size mismatch"));
    const QByteArray digest = Sha256::hexOfDevice(file, [&stop] { checkCancelled(stop); });
    // An empty digest is taken to mean an incomplete read.
    require(!digest.isEmpty(), QStringLiteral("Cannot read complete AOT payload"));
    require(digest == declared.sha256, QStringLiteral("AOT addon payload integrity check failed"));
}

} // namespace

VerifiedAotPayload verifyAotPayload(const QString &directory, const QByteArray &admittedManifestSha256,
                                    bool codeExecutionConsent, const AotAbi &coreAbi, const QJsonObject &trustedKeys,
                                    bool hostIndependent, std::stop_token stopToken)
{
    checkCancelled(stopToken);
    require(QDir::isAbsolutePath(directory) && isRealDirectory(directory), QStringLiteral("AOT addon directory is unavailable"));

    VerifiedAotPayload result;
    result.manifest = Manifest::parse(readAotAddonFile(resolveAotAddonPath(directory, QStringLiteral("manifest.json")),
                                                       kMaxManifestBytes),
                                      false);
    const Manifest &manifest = result.manifest;
    require(manifest.digest == admittedManifestSha256, QStringLiteral("AOT addon manifest changed after host admission"));
    // A host-bound check goes through platformMismatch. A host-independent one only needs the
    // frontend requirements under hostRequirements to be met.
    if (!hostIndependent) {
        platformMismatch(manifest);
    } else {
        const QString error = compat::frontendRequirementError(manifest.json.value(QLatin1String("hostRequirements")).toObject());
        require(error.isEmpty(), error);
    }

    result.addon = parseAotAddon(manifest.json);
    const AotAddon &addon = result.addon;
    result.mismatch = addon.abiMismatch(coreAbi, hostPlatform(), hostArchitecture());
    const AotPlatformPayload *hostPayload = addon.payloadFor(hostPlatform(), hostArchitecture());
    if (hostPayload)
        result.payload = *hostPayload;

    // Expected files: manifest.json, every declared path and, when present, manifest.sig.json.
    QSet<QString> inventory{QStringLiteral("manifest.json")};
    for (const ManifestFile &declared : manifest.files)
        inventory.insert(declared.path);

    const QString signaturePath = resolveAotAddonPath(directory, QStringLiteral("manifest.sig.json"));
    // Without a signature file the add-on runs only with consent. With one, it must verify against
    // trustedKeys, or against the feed's publisher keys when trustedKeys is empty.
    if (!existsNoFollow(signaturePath)) {
        require(codeExecutionConsent, QStringLiteral("Unofficial AOT addon requires explicit code-execution consent"));
    } else {
        const QJsonObject keys = trustedKeys.isEmpty() ? feed::trustedPublisherKeys() : trustedKeys;
        result.signingKeyId = verifyAotAddonSignature(manifest.bytes, readAotAddonFile(signaturePath, kMaxSignatureBytes), keys);
        inventory.insert(QStringLiteral("manifest.sig.json"));
    }

    // The whole tree first, so an extra or missing file is reported before a damaged one.
    const QDir root(directory);
    QDirIterator walk(directory, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        // Links are refused anywhere in the tree, and each regular file must remove one expected
        // path. So an undeclared or non-regular file fails, and anything left afterwards is
        // missing.
        const QString path = walk.next();
        const QFileInfo info = walk.fileInfo();
        require(!info.isSymLink(), QStringLiteral("AOT addon contains a redirected file"));
        if (info.isDir())
            continue;
        const QString relative = root.relativeFilePath(path);
        require(info.isFile() && inventory.remove(relative), QStringLiteral("AOT addon contains an undeclared file"));
    }
    require(inventory.isEmpty(), QStringLiteral("AOT addon inventory is incomplete"));

    for (const ManifestFile &declared : manifest.files)
        checkDeclaredFile(directory, declared, stopToken);

    for (const AotPlatformPayload &payload : addon.payloads) {
        if (!payload.bundle)
            continue;
        const AotBundle &bundle = *payload.bundle;
        bundle.verifyBlob(directory, stopToken);
        // The first index entry is the worker, and its descriptor must equal the one rebuilt from
        // the manifest. inspect then checks each member's executable header and compiled
        // descriptor against its own index entry, forming the chain manifest, index, executable.
        require(bundle.entries.front().descriptor == expectedDescriptor(manifest, addon, payload),
                QStringLiteral("Compressed AOT index/manifest declarations disagree"));
        const auto inspectWorker = [&payload](const AotBundleEntry &entry, const QByteArray &bytes) {
            checkAotExecutablePlatform(bytes, payload.os, payload.arch);
            require(readCompiledAotDescriptor(bytes) == entry.descriptor,
                    QStringLiteral("Compressed AOT executable/index declarations disagree"));
        };
        // inspect runs after verifyBlob, so only a blob of the declared size and digest is
        // decompressed.
        bundle.inspect(directory, inspectWorker, stopToken);
    }
    for (const AotPlatformPayload &payload : addon.payloads) {
        if (payload.bundle)
            continue;
        checkCancelled(stopToken);
        // Plain workers of every platform are read whole, up to 256 MiB each.
        const QByteArray bytes = readAotAddonFile(resolveAotAddonPath(directory, payload.worker), kMaxWorkerBytes);
        checkAotExecutablePlatform(bytes, payload.os, payload.arch);
        require(readCompiledAotDescriptor(bytes) == expectedDescriptor(manifest, addon, payload),
                QStringLiteral("AOT executable/manifest declarations disagree"));
    }

    // Without a payload for this host, the result is returned only for a host-independent check;
    // otherwise mismatch becomes the failure message.
    if (!hostPayload) {
        require(hostIndependent, result.mismatch);
        return result;
    }
    if (hostPayload->bundle) {
        // A compressed host worker keeps an empty workerPath. Its digest comes from the index
        // entry that inspect already matched.
        result.workerSha256 = hostPayload->bundle->entries.front().sha256;
        require(hostIndependent || result.mismatch.isEmpty(), result.mismatch);
        return result;
    }
    const QString workerPath = resolveAotAddonPath(directory, hostPayload->worker);
    // The host worker is read and hashed again here, so workerSha256 and workerPath describe the
    // bytes checked now. A manifest entry for the same path must agree in size and digest.
    const QByteArray worker = readAotAddonFile(workerPath, kMaxWorkerBytes);
    checkAotExecutablePlatform(worker, hostPayload->os, hostPayload->arch);
    result.workerSha256 = Sha256::hex(worker);
    for (const ManifestFile &declared : manifest.files) {
        if (declared.path == hostPayload->worker)
            require(declared.size == worker.size() && declared.sha256 == result.workerSha256,
                    QStringLiteral("AOT executable integrity check failed"));
    }
    require(readCompiledAotDescriptor(worker) == expectedDescriptor(manifest, addon, *hostPayload),
            QStringLiteral("AOT manifest and compiled executable declarations disagree"));
    result.workerPath = workerPath;
    require(hostIndependent || result.mismatch.isEmpty(), result.mismatch);
    return result;
}

} // namespace orvanel::packages
