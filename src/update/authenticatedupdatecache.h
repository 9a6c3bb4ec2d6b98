#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The authenticated update cache: the exact index and signature bytes from which an update was
// downloaded, kept below the cache root as "app-auth/<scope>/<digest>/index.json" and
// "signature.json", where the digest is the index's SHA-256. Applying an update after a restart
// verifies this pair again instead of trusting anything stored elsewhere. Refusals are
// packages::Error.
namespace orvanel {

inline constexpr qint64 kMaxAuthenticatedSignatureBytes = 16384;

// "<cache root>/app-auth/<scope>/<digest>": the folder of one cached index.
QString authenticatedIndexFolder(const QString &scope, const QString &digest);

// Reads the cached pair of the digest, checks that the index still hashes to it, verifies the pair
// with the keys and returns the signed full entry of the version.
QJsonObject readAuthenticatedIndex(const QString &scope, const QString &digest, const QString &version,
                                   const QJsonObject &keys);

// A whole file of at most `limit` bytes that is not a symbolic link.
QByteArray readLimitedFile(const QString &path, qint64 limit);

// Writes one cache file atomically, creating its folder; an old file is never left half replaced.
void saveAuthenticatedIndex(const QString &path, const QByteArray &bytes);

} // namespace orvanel
