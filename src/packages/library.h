#pragma once

#include "archive.h"
#include "manifest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <stop_token>

namespace orvanel::packages {

// Where a package came from, which decides whether it may downgrade an installed one.
enum class InstallPolicy { Feed = 0, Local = 1 };

// The user's confirmation of an unsigned executable package, bound to the archive's digest.
struct InstallConfirmation
{
    QByteArray digest; // whole-file SHA-256 the user confirmed; empty when nothing was confirmed
    bool confirmed = false;
    friend bool operator==(const InstallConfirmation &, const InstallConfirmation &) = default;
};

// The result of Library::install.
struct InstallOutcome
{
    Manifest manifest;
    QString directory;    // absolute path of the installed package directory
    bool changed = false; // false when the identical package was already installed
};

// Native validation of staged content by the package's core: manifest, staging directory, stop token.
using PackageValidator = std::function<void(const Manifest &, const QString &, std::stop_token)>;
using ByteProgress = std::function<void(qint64, qint64)>;

// A value handle on one package library root: "library.json", "registry.json", "registry.lock",
// "objects" and "staging". Every job builds its own; nothing is cached in it. Writers serialise on
// "registry.lock"; readers never lock because "registry.json" is only ever replaced whole.
class Library
{
public:
    // Loads the pinned publisher keys for signature checks.
    explicit Library(const QString &root);
    Library(const QString &root, const QJsonObject &trustedKeys);

    QString root;            // absolute, clean, forward slashes
    QString stateRoot;       // where core user data and its ownership records live
    QJsonObject trustedKeys; // pinned publisher keys handed to signature checks
    DiskSyncObserver beforeDiskSync; // sees each install flush just before it happens (tests only)

    // Makes the root usable: the folder, its identity record "library.json", "objects" and "staging".
    void ensureRoot() const;

    // The validated registry; a missing file reads as {"formatVersion": 1, "generation": 0, "packages": {}}.
    QJsonObject readRegistry() const;

    // Stores "generation" + 1 into the document and replaces "registry.json" atomically. The caller
    // holds "registry.lock".
    void writeRegistry(QJsonObject &registry) const;

    // The absolute package directory of a record (storage root + "path"), refusing redirections.
    QString packageDirectory(const QJsonObject &record) const;

    // The record's "storageRoot" (games in a game installation directory), else the library root.
    QString gameStorageRoot(const QJsonObject &record) const;

    // Adopts a folder as this library's game installation directory (marker, "objects", "staging").
    void selectGameDirectory(const QString &path) const;

    // Throws unless the folder is a game installation directory of this library. Creates nothing.
    void checkGameDirectory(const QString &path) const;

    // Verifies the installed package byte for byte against its registry record, without the lock:
    // "Package is not installed" when it has no record. Progress runs against the declared size.
    void verifyPackage(const QString &packageId, std::stop_token stop, const ByteProgress &progress) const;

    // Moves the package's record to "retired" under the lock; its content stays until it is proved
    // unchanged and removed, at once or (deferCleanup) by the next reconcile. A failed immediate
    // cleanup is only logged.
    void uninstall(const QString &packageId, bool deferCleanup) const;

    // Admission-time housekeeping: removes retired content that verifies, keeps the rest with a
    // warning, and logs package folders no record claims. Does nothing while another operation
    // holds the lock.
    void reconcile() const;

    // Sets a registry that no longer reads aside as "registry.damaged-<time>-<uuid>.json" and starts
    // a fresh one; returns the absolute path of the copy. Installed files stay where they are.
    QString recoverDamagedRegistry() const;

    // Folders under "objects" and "staging" that need the user's review: unregistered and retired
    // content and leftovers of installs. Each item has "packageId", "status", "path" and "url".
    QVariantList reviewItems() const;

    // Throws unless the record's package directory holds exactly its manifest, signature and
    // declared content, byte for byte. Missing files are tolerated only to resume a removal.
    void verifyInstalled(const QJsonObject &record, std::stop_token stop, const ByteProgress &progress,
                         bool tolerateMissing) const;

    // Proves retired content unchanged, marks its cleanup as started in the registry, then removes it.
    void cleanRetired(QJsonObject &record) const;

    // Removes verified retired content, "manifest.json" last so an interrupted removal can resume.
    void removeRetired(const QJsonObject &record) const;

    // Installs one package file transactionally: until the registry write succeeds, readers see the
    // library unchanged, and every failure leaves the previous installation active. The content and
    // its published name are on the disk before the registry names them.
    InstallOutcome install(const QString &packagePath, bool repair, std::stop_token stop, const ByteProgress &progress,
                           const PackageValidator &validator, const QByteArray &inspectedManifestDigest,
                           bool deferReplacedCleanup, InstallPolicy policy,
                           const std::optional<QByteArray> &installedDigestAtInspection,
                           const QString &gameInstallDirectory, const InstallConfirmation &confirmation) const;
};

// Checks a relative path under a base for redirections: no existing step may be a symbolic link and
// every existing step but the last must be a folder. Missing steps pass.
void resolveLibraryPath(const QString &base, const QString &relativePath);

// A library record file: a JSON object of at most 64 MiB.
QJsonObject readLibraryRecord(const QString &path);

// Replaces a library record file atomically (indented JSON, no direct-write fallback).
void writeLibraryRecord(const QString &path, const QJsonObject &object);

// The free-space rule of an install: more than the expanded size plus 16 MiB must be available. A
// negative amount (a volume that cannot be queried) passes.
bool hasRoomForPackage(qint64 availableBytes, qint64 expandedSize);

// The identity a package holds in the library: "coreId" of a core, "gameId" of a game, else "packageId".
QString identityKey(const QJsonObject &manifest);

} // namespace orvanel::packages
