/*
 * Verifies detached publisher signatures on core and AOT add-on manifests, and checks a downloaded
 * core file against its authenticated hash. Each public verifier puts a kind-specific tag in front
 * of the manifest bytes and passes the result to one shared helper. That helper checks the form of
 * the key id, runs the publisher signature check and requires the signing key to belong to the
 * expected feed, turning any failure into one message chosen by the caller. verifyDownloadedCore
 * does not use the signature path: it streams the file through SHA-256, checking for cancellation
 * as it goes, and compares hex text.
 */
#include "manifestsignature.h"

#include "packageerror.h"
#include "publishersignature.h"
#include "platform/safeopen.h"
#include "sha256.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace orvanel::packages {

namespace {

QString verifyPackageSignature(const QByteArray &signedText, const QByteArray &signatureDocument,
                               const QJsonObject &keys, const QString &message)
{
    // Key ids start with an ASCII letter or digit and hold at most 128 characters in all; \A and
    // \z anchor the whole string, so nothing may trail the last allowed character.
    static const QRegularExpression keyIdPattern(QStringLiteral("\\A[a-zA-Z0-9][a-zA-Z0-9._-]{0,127}\\z"));
    // Any exception from parsing or verification, including the Error thrown by require, ends in
    // the single catch below.
    try {
        // A missing or non-string keyId reads as an empty string, which the pattern rejects
        // because it needs at least one character. The id is read here only to be returned; the
        // signature check looks it up on its own.
        const QString keyId = QJsonDocument::fromJson(signatureDocument).object().value(QLatin1String("keyId")).toString();
        require(keyIdPattern.match(keyId).hasMatch(), message);
        // Only keys of the publisher's own feed may sign packages; the application key may not.
        require(feed::verifyPublisherSignature(signedText, signatureDocument, keys) == u"orvanel", message);
        return keyId;
    } catch (const std::exception &) {
        throw Error(message); // the cause is deliberately not reported
    }
}

} // namespace

QByteArray coreSignedText(const QByteArray &manifestBytes)
{
    return QByteArrayLiteral("orvanel-core-manifest-v1\n") + manifestBytes;
}

QByteArray aotAddonSignedText(const QByteArray &manifestBytes)
{
    return QByteArrayLiteral("orvanel-aot-addon-manifest-v1\n") + manifestBytes;
}

QString verifyCoreSignature(const QByteArray &manifestBytes, const QByteArray &signatureDocument, const QJsonObject &keys)
{
    return verifyPackageSignature(coreSignedText(manifestBytes), signatureDocument, keys,
                                  QStringLiteral("Core package signature is invalid or uses an untrusted signing key"));
}

QString verifyAotAddonSignature(const QByteArray &manifestBytes, const QByteArray &signatureDocument,
                                const QJsonObject &keys)
{
    return verifyPackageSignature(aotAddonSignedText(manifestBytes), signatureDocument, keys,
                                  QStringLiteral("AOT addon signature is invalid or uses an untrusted signing key"));
}

void verifyDownloadedCore(const QString &path, const QVariantMap &authenticatedRecord, std::stop_token stop)
{
    QFile file;
    // With FinalLink::Follow, a path whose last component is a symbolic link is opened through
    // that link.
    require(platform::openFileForReading(file, path, platform::FinalLink::Follow, QIODevice::ReadOnly | QIODevice::Unbuffered),
            QStringLiteral("Cannot inspect the downloaded core"));
    // The callback runs during hashing, so a stop request aborts a long read with "Operation
    // cancelled". An empty digest means the read itself failed.
    const QByteArray digest = Sha256::hexOfDevice(file, [&stop] { throwIfCancelled(stop); });
    require(!digest.isEmpty(), QStringLiteral("Cannot verify the downloaded core"));
    // The comparison is exact text, so the record must spell the hash just as hexOfDevice does. A
    // missing field gives an empty string, which never equals the non-empty digest checked above.
    require(QString::fromLatin1(digest) == authenticatedRecord.value(QStringLiteral("sha256")).toString(),
            QStringLiteral("Downloaded core changed after authentication"));
}

} // namespace orvanel::packages
