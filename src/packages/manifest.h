#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvanel::packages {

// One file a package declares: where it lives in the package, its SHA-256 and size.
struct ManifestFile
{
    QString path;       // passed normalizePackagePath
    QByteArray sha256;  // 64 lower-case hex characters
    qint64 size = 0;    // 0 .. 2^38
    bool executable = false;
    friend bool operator==(const ManifestFile &, const ManifestFile &) = default;
};

// The parsed "manifest.json" of a core (".ocore"), game or resource (".opkg") package.
struct Manifest
{
    QJsonObject json;          // the whole object, members without a field of their own included
    QByteArray bytes;          // the file exactly as read; signatures cover these bytes
    QByteArray digest;         // lower-case hex SHA-256 of bytes
    QString packageId;
    QString packageVersion;    // core packages only
    QString kind;              // "core", "game" or "resource"
    QString systemId;
    QString coreId;
    QString name;
    QString resourceSubtype;   // "assets" or "aot-addon" for resources
    QList<ManifestFile> files; // manifest order
    QStringList directories;   // declared empty directories, manifest order
    qint64 expandedSize = 0;   // sum of the declared sizes

    // Checks the bytes completely; throws Error (or std::invalid_argument from the AOT readers) with
    // the first failed rule. Legacy (format 1) games are readable only from installed packages.
    static Manifest parse(const QByteArray &bytes, bool allowLegacyGameFormat);

    // Core packages and AOT add-ons carry code the system runs.
    bool isExecutable() const;

    friend bool operator==(const Manifest &, const Manifest &) = default;
};

constexpr qint64 kMaxManifestBytes = 8388608;          // 8 MiB
constexpr qint64 kMaxPackageExpandedSize = 274877906944; // 2^38
constexpr int kMaxManifestFiles = 100000;

// The path joined to the package root, after checking it is a valid package path ("Invalid package
// path: ") that the manifest declares as a file, exactly as spelt ("Undeclared package reference: ").
QString requireDeclaredReference(const Manifest &manifest, const QString &packageRoot, const QString &path);

} // namespace orvanel::packages
