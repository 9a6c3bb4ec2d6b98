#pragma once

#include "platform/updaterasset.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <stop_token>

// The signed application release index: the release list of one update channel
// ("releases.<channel>.json") with a detached publisher signature. Every application update passes
// these checks; each refusal is a packages::Error with a fixed message. Nothing here keeps state
// or writes anything.
namespace orvanel {

inline constexpr qint64 kMaxAppReleaseIndexBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxAppPackageBytes = Q_INT64_C(8) * 1024 * 1024 * 1024;

// Verifies the signature over the exact index bytes with the keys (only a key of the feed
// "orvanel.app" may sign application releases), then validates the index; returns its object.
QJsonObject parseAppReleaseIndex(const QByteArray &indexBytes, const QByteArray &signatureBytes, const QJsonObject &keys);

// The validation that follows a verified signature: JSON, the asset list and every entry's members.
QJsonObject validateAppReleaseIndex(const QByteArray &indexBytes);

// The one "Full" entry whose "Version" is exactly the version.
QJsonObject selectFullRelease(const QJsonObject &index, const QString &version);

// Refuses a prerelease version on a channel that ends in "-stable"; build metadata is ignored.
void checkChannelVersion(const QJsonObject &asset, const QString &channel);

// Refuses a candidate that differs from the signed entry: package, version, type and file name
// exactly, the digest in any letter case, the size exactly.
void matchSignedAsset(const QJsonObject &signedAsset, const QString &packageId, const QString &version,
                      const QString &type, const QString &fileName, const QString &sha256, qint64 size);

// matchSignedAsset for the updater framework's record of a package.
void matchFrameworkAsset(const QJsonObject &signedAsset, const platform::UpdaterAsset &candidate);

// Refuses a package file whose size or SHA-256 differs from the signed entry. Hashes in 1 MiB
// chunks and stops with "Operation cancelled" before a chunk once a stop is requested.
void verifyDownloadedPackage(const QString &path, const QJsonObject &signedAsset, std::stop_token stop);

// The path of a package file name in the framework's package folder, once the name is valid.
QString checkPackageFileName(const QString &directory, const QString &fileName);

} // namespace orvanel
