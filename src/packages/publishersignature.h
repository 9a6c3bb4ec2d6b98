#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Publisher signatures: everything the program trusts about releases and executable packages is
// signed with a key compiled into it. These functions answer one question, which feed id the
// signing key speaks for; each caller compares that with the feed id it requires.
namespace orvanel::feed {

// The pinned key set, the compiled-in ":/updates/trusted-keys.json" (key id -> {"n", "e", "feedId"}).
// A resource that is not a JSON object gives an empty set. Throws packages::Error
// "Cannot read publisher keys" when the resource cannot be opened.
QJsonObject trustedPublisherKeys();

// Verifies a detached signature document {"keyId", "algorithm": "RSA-PSS-SHA256", "signature"} over
// exactly the payload bytes (RSA-PSS, SHA-256, MGF1-SHA-256, 32-byte salt) with the named key of
// `keys` and returns that key's feed id. Throws packages::Error with the reason.
QString verifyPublisherSignature(const QByteArray &payload, const QByteArray &signatureDocument,
                                 const QJsonObject &keys);

// "signatures/" + lower-case hex SHA-256 of the signed bytes + ".json": where a feed publishes the
// detached signature of a document.
QString signaturePathFor(const QByteArray &signedBytes);

} // namespace orvanel::feed
