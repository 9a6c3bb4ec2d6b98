#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <stop_token>

// Detached publisher signatures of executable packages ("manifest.sig.json"). A signature covers the
// exact manifest bytes behind a prefix naming the package kind, so one made for a core never
// verifies as an AOT add-on and the reverse.
namespace orvanel::packages {

QByteArray coreSignedText(const QByteArray &manifestBytes);     // "orvanel-core-manifest-v1\n" + bytes
QByteArray aotAddonSignedText(const QByteArray &manifestBytes); // "orvanel-aot-addon-manifest-v1\n" + bytes

// The signing key's id when the document verifies with a key of the feed "orvanel"; any failure is
// the one Error "Core package signature is invalid or uses an untrusted signing key".
QString verifyCoreSignature(const QByteArray &manifestBytes, const QByteArray &signatureDocument, const QJsonObject &keys);

// As above for AOT add-ons: "AOT addon signature is invalid or uses an untrusted signing key".
QString verifyAotAddonSignature(const QByteArray &manifestBytes, const QByteArray &signatureDocument,
                                const QJsonObject &keys);

// Binds a downloaded core file to the release the signed feed authenticated: its SHA-256 must equal
// the record's "sha256" text exactly.
void verifyDownloadedCore(const QString &path, const QVariantMap &authenticatedRecord, std::stop_token stop);

} // namespace orvanel::packages
