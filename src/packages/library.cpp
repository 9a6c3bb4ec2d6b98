/*
 * Holds a package library root on disk: the identity record "library.json", the registry
 * "registry.json" of installed and retired package records, and the folders "objects" and
 * "staging". Every file path is resolved step by step so that a symbolic link placed anywhere
 * along it throws, and record files are read with a size cap and replaced atomically. readRegistry
 * validates each record in full, through packageDirectory and gameStorageRoot, before returning
 * anything. writeRegistry bumps "generation" on each write. A root that is the platform library
 * root shares the platform state root; any other root gets a state folder beside it.
 */
#include "library.h"
#include "platform/savefile.h"

#include "packageerror.h"
#include "packagefs.h"
#include "platform/safeopen.h"
#include "platform/storageroots.h"
#include "publishersignature.h"
#include "validation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

namespace orvanel::packages {

namespace {

// Checked on both sides: before a record file is read, and on the serialised bytes before a record
// is written.
constexpr qint64 kMaxRecordBytes = 67108864; // 64 MiB
// Example: a stored generation of 9007199254740989 is written back as 9007199254740990, and a
// later write that reads 9007199254740990 throws instead.
constexpr qint64 kMaxGeneration = 9007199254740990; // 2^53 - 2, the largest value ever written

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Values that are not strings fail before the hex test; 64 is the length of a SHA-256 digest in
// hex.
bool isLowerHexDigest(const QJsonValue &value)
{
    return value.isString() && isLowerHex(value.toString(), 64);
}

// A stored manifest object must still pass the parser as an installed package (legacy games allowed).
// The AOT readers inside the parser refuse with std::invalid_argument; in a stored record that is a
// damaged registry like any other, which the registry view shows and recovery can set aside.
void checkStoredManifest(const QJsonObject &record)
{
    try {
        // The stored object is serialised back to compact JSON because the parser takes bytes; a
        // record without "manifest" hands it an empty object.
        Manifest::parse(QJsonDocument(record.value(QLatin1String("manifest")).toObject()).toJson(QJsonDocument::Compact), true);
    } catch (const std::invalid_argument &refusal) {
        throw Error(errorText(refusal));
    }
}

} // namespace

Library::Library(const QString &root)
    : Library(root, feed::trustedPublisherKeys())
{
}

// An empty path stays empty instead of being resolved against the working directory, so the check
// below throws for it.
Library::Library(const QString &rootPath, const QJsonObject &keys)
    : root(rootPath.isEmpty() ? QString() : absoluteClean(rootPath)), trustedKeys(keys)
{
    require(!root.isEmpty(), QStringLiteral("Missing library root"));
    // Example of the other branch: root "/x/lib" gives "/x/lib/../data/state", which names
    // "/x/data/state".
    if (root == absoluteClean(platform::libraryRoot()))
        stateRoot = absoluteClean(platform::stateRoot());
    else
        stateRoot = QDir(root).absoluteFilePath(QStringLiteral("../data/state")); // kept uncleaned
}

void Library::ensureRoot() const
{
    // The root's own link test comes first, because the path checks below only look at the entries
    // beneath it.
    require(!isSymbolicLink(root), QStringLiteral("Library root must not be a symbolic link"));
    require(QDir().mkpath(root), QStringLiteral("Cannot create library root"));
    // Each fixed entry is resolved so that a link already in place of any of them throws before it
    // is created or read.
    for (const char *entry : {"library.json", "registry.json", "registry.lock", "objects", "staging"})
        resolveLibraryPath(root, QLatin1String(entry));

    const QString identity = QDir(root).filePath(QStringLiteral("library.json"));
    if (existsNoFollow(identity)) {
        const QJsonObject record = readLibraryRecord(identity);
        // An existing record from anything else throws before "objects" and "staging" are added to
        // that folder.
        require(jsonInteger(record.value(QLatin1String("formatVersion"))) == 1
                    && record.value(QLatin1String("application")) == QJsonValue(QStringLiteral("orvanel")),
                QStringLiteral("Unrecognized package library"));
    } else {
        // The random "id" is what a game installation directory's marker must repeat to belong to
        // this library.
        writeLibraryRecord(identity, QJsonObject{{QStringLiteral("formatVersion"), 1},
                                                 {QStringLiteral("application"), QStringLiteral("orvanel")},
                                                 {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)}});
    }
    const QDir dir(root);
    require(dir.mkpath(QStringLiteral("objects")) && dir.mkpath(QStringLiteral("staging")),
            QStringLiteral("Cannot create package storage"));
}

QJsonObject Library::readRegistry() const
{
    // A link at "registry.json" throws here before the existence test below can take it as present
    // or absent.
    resolveLibraryPath(root, QStringLiteral("registry.json"));
    const QString path = QDir(root).filePath(QStringLiteral("registry.json"));
    if (!existsNoFollow(path))
        return QJsonObject{{QStringLiteral("formatVersion"), 1}, {QStringLiteral("generation"), 0},
                           {QStringLiteral("packages"), QJsonObject()}};

    const QJsonObject registry = readLibraryRecord(path);
    const qint64 format = jsonInteger(registry.value(QLatin1String("formatVersion")));
    require((format == 1 || format == 2) && registry.value(QLatin1String("packages")).isObject(),
            QStringLiteral("Unsupported library registry"));

    const QJsonObject packages = registry.value(QLatin1String("packages")).toObject();
    // One bad record makes the whole read throw; no partial registry is returned.
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        requirePackageId(it.key());
        const QJsonObject record = it.value().toObject();
        const QJsonValue manifest = record.value(QLatin1String("manifest"));
        // The key must equal the stored manifest's "packageId", so two keys cannot claim one
        // manifest.
        require(manifest.isObject() && manifest.toObject().value(QLatin1String("packageId")) == QJsonValue(it.key()),
                QStringLiteral("Invalid installed package identity"));
        checkStoredManifest(record);
        require(isLowerHexDigest(record.value(QLatin1String("manifestDigest"))),
                QStringLiteral("Invalid installed manifest checksum"));
        // A version 1 registry may not carry "storageRoot"; a version 2 registry may, on game
        // records only (checked in gameStorageRoot).
        require(!record.contains(QLatin1String("storageRoot")) || format == 2,
                QStringLiteral("Game storage requires registry version 2"));
        // Called only for its checks of location, identity and redirection; the path itself is
        // discarded.
        packageDirectory(record);
    }

    const QJsonValue retired = registry.value(QLatin1String("retired"));
    // A missing "retired" reads as an empty array; one that is present but not an array throws.
    require(!registry.contains(QLatin1String("retired")) || retired.isArray(), QStringLiteral("Invalid retired package records"));
    for (const QJsonValue element : retired.toArray()) {
        require(element.isObject(), QStringLiteral("Invalid retired package record"));
        const QJsonObject record = element.toObject();
        checkStoredManifest(record);
        require(isLowerHexDigest(record.value(QLatin1String("manifestDigest"))),
                QStringLiteral("Invalid retired manifest checksum"));
        require(!record.contains(QLatin1String("cleanupStarted")) || record.value(QLatin1String("cleanupStarted")).isBool(),
                QStringLiteral("Invalid retired cleanup state"));
        require(!record.contains(QLatin1String("storageRoot")) || format == 2,
                QStringLiteral("Game storage requires registry version 2"));
        packageDirectory(record);
    }
    return registry;
}

void Library::writeRegistry(QJsonObject &registry) const
{
    const qint64 generation = jsonInteger(registry.value(QLatin1String("generation")));
    // The default registry of a missing file carries generation 0, so the first write stores 1; a
    // negative value or one at the cap throws before anything is written.
    require(generation >= 0 && generation < kMaxGeneration, QStringLiteral("Invalid library generation"));
    // The caller's document keeps the new generation even when the write below throws.
    registry.insert(QStringLiteral("generation"), generation + 1);
    writeLibraryRecord(QDir(root).filePath(QStringLiteral("registry.json")), registry);
}

QString Library::packageDirectory(const QJsonObject &record) const
{
    // Example: path "objects/p/v1" with manifest packageId "p" and storageRoot "/games" gives
    // "/games/objects/p/v1"; "objects/q/v1" throws as an identity mismatch, and "objects/p" throws
    // for having two segments.
    const QString path = normalizePackagePath(record.value(QLatin1String("path")).toString());
    const QStringList segments = path.split(u'/');
    require(segments.size() == 3 && segments.front() == u"objects", QStringLiteral("Invalid installed package location"));
    require(segments.at(1) == record.value(QLatin1String("manifest")).toObject().value(QLatin1String("packageId")).toString(),
            QStringLiteral("Package directory identity mismatch"));
    const QString storage = gameStorageRoot(record);
    resolveLibraryPath(storage, path);
    return QDir(storage).filePath(path);
}

QString Library::gameStorageRoot(const QJsonObject &record) const
{
    if (!record.contains(QLatin1String("storageRoot")))
        return root;
    const QString storage = record.value(QLatin1String("storageRoot")).toString();
    // A storage root is accepted only on a game manifest, and only as an absolute path that
    // cleaning leaves unchanged, so "/games/" and "/a/../games" throw.
    require(record.value(QLatin1String("manifest")).toObject().value(QLatin1String("kind")) == QJsonValue(QStringLiteral("game"))
                && QDir::isAbsolutePath(storage) && QDir::cleanPath(storage) == storage,
            QStringLiteral("Invalid game storage location"));
    return storage;
}

void resolveLibraryPath(const QString &base, const QString &relativePath)
{
    // Every registry read resolves each record's path: one look at each step, and none below a
    // step that does not exist, keeps that cheap on the GUI thread.
    const QStringList segments = normalizePackagePath(relativePath).split(u'/');
    // A relative base is made absolute against the working directory before walking.
    QString current = QDir::isAbsolutePath(base) ? base : QDir::current().absoluteFilePath(base);
    // Example: base "/lib" and "objects/p/v1" look at "/lib/objects" and "/lib/objects/p", both of
    // which must be folders, then at "/lib/objects/p/v1", which may be a file.
    for (qsizetype i = 0; i < segments.size(); ++i) {
        current = QDir(current).filePath(segments.at(i));
        const EntryKind kind = entryKind(current);
        if (kind == EntryKind::Link)
            throw Error(QStringLiteral("Redirected library path: ") + relativePath);
        if (kind == EntryKind::Missing)
            return; // nothing exists below it, so nothing below can redirect
        if (i + 1 < segments.size())
            require(kind == EntryKind::Directory, QStringLiteral("Invalid library directory"));
    }
}

QJsonObject readLibraryRecord(const QString &path)
{
    QFile file;
    // Records and markers sit where a user can reach them: a link or a FIFO put in their place is
    // refused at once.
    if (!platform::openFileForReading(file, path, platform::FinalLink::Refuse))
        throw Error(QStringLiteral("Cannot read library record: ") + path);
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    require(file.size() <= kMaxRecordBytes, QStringLiteral("Library record is too large"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error or a document that is not an object, such as a top-level array, throws with
    // the path.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Error(QStringLiteral("Invalid library record: ") + path);
    return document.object();
}

void writeLibraryRecord(const QString &path, const QJsonObject &object)
{
    // QSaveFile writes to a temporary file and renames it over the target only on commit; if it is
    // dropped before committing, the old record stays as it was.
    QSaveFile file(path);
    require(platform::openSaveFile(file), QStringLiteral("Cannot write library record"));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // The size is checked on the serialised bytes before anything is written, so an oversized
    // registry never replaces the current one.
    require(bytes.size() <= kMaxRecordBytes, QStringLiteral("Library registry exceeds the supported size"));
    // A short write counts as a failure just like a failed commit.
    require(file.write(bytes) == bytes.size() && platform::commitSaveFile(file), QStringLiteral("Cannot commit library record"));
}

QString identityKey(const QJsonObject &manifest)
{
    // Example: kind "core" yields "coreId"; a missing kind or any other kind yields "packageId".
    const QString kind = manifest.value(QLatin1String("kind")).toString();
    if (kind == u"core")
        return manifest.value(QLatin1String("coreId")).toString();
    if (kind == u"game")
        return manifest.value(QLatin1String("gameId")).toString();
    return manifest.value(QLatin1String("packageId")).toString();
}

} // namespace orvanel::packages
