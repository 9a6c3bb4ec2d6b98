#pragma once

#include <QByteArray>
#include <QString>

// "sq.version" in the application folder of an installation laid out for self-update: which
// package and version the folder holds and which program in it starts the application. A small
// JSON document of this program's own:
//   {"formatVersion": 1, "packageId": "Orvanel", "version": "0.1.4", "mainProgram": "orvanel"}
namespace orvanel::platform {

inline constexpr qint64 kMaxVersionManifestBytes = 64 * 1024;

struct VersionManifest
{
    QString packageId;
    QString version;
    QString mainProgram; // a file name in the application folder
    friend bool operator==(const VersionManifest &, const VersionManifest &) = default;
};

// Throws std::runtime_error "Invalid version manifest" unless the bytes are such a document:
// "formatVersion" 1, "packageId" and "version" texts of 1 to 128 characters without control
// characters, "mainProgram" a plain file name (no "/", not "." or "..").
VersionManifest parseVersionManifest(const QByteArray &bytes);

// Reads and parses the file; "Cannot read version manifest" when it is not a regular file of at
// most kMaxVersionManifestBytes.
VersionManifest readVersionManifest(const QString &path);

QByteArray versionManifestBytes(const VersionManifest &manifest);

} // namespace orvanel::platform
