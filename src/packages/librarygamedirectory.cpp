// Game installation directories: folders outside the library root that hold game packages, tied to
// one library by the marker ".orvanel-games.json".
#include "library.h"

#include "librarylock.h"
#include "packageerror.h"
#include "packagefs.h"
#include "validation.h"

#include <QDir>
#include <QTemporaryFile>

namespace orvanel::packages {

namespace {

// The marker is looked up in the chosen folder itself, never in the library root.
const QString kMarkerName = QStringLiteral(".orvanel-games.json");

} // namespace

void Library::selectGameDirectory(const QString &path) const
{
    require(QDir::isAbsolutePath(path), QStringLiteral("Choose an absolute game installation directory"));
    // ensureRoot runs first so "library.json" exists with an "id" before a new marker copies it;
    // the lock then holds off other writers until the folder is set up.
    ensureRoot();
    const LibraryLock lock(root);
    const QString folder = QDir::cleanPath(path);
    // The comparison happens after cleaning, so "/x/lib/" also matches a root of "/x/lib".
    if (folder == root)
        return; // the library root takes games without marker

    require(!isSymbolicLink(folder), QStringLiteral("Game installation directory must not be a symbolic link"));
    require(isRealDirectory(folder), QStringLiteral("Choose an existing game installation directory"));
    const QString marker = QDir(folder).filePath(kMarkerName);
    if (!existsNoFollow(marker)) {
        // Only an empty folder can be newly adopted; a non-empty one without a marker throws and
        // gets no marker.
        require(isEmptyDirectory(folder, false), QStringLiteral("Choose an empty folder or this library's game installation directory"));
        const QString libraryId = readLibraryRecord(QDir(root).filePath(QStringLiteral("library.json")))
                                      .value(QLatin1String("id")).toString();
        writeLibraryRecord(marker, QJsonObject{{QStringLiteral("formatVersion"), 1}, {QStringLiteral("libraryId"), libraryId}});
    }
    // Both new and existing markers go through this check, so a marker of another library throws
    // here before "objects" or "staging" are made.
    checkGameDirectory(folder);
    const QDir dir(folder);
    require(dir.mkpath(QStringLiteral("objects")) && dir.mkpath(QStringLiteral("staging")),
            QStringLiteral("Cannot create game package storage"));
    // The probe file is removed again when it goes out of scope; only whether it can be opened
    // matters.
    QTemporaryFile check(dir.filePath(QStringLiteral("staging/write-check-XXXXXX")));
    require(check.open(), QStringLiteral("Game installation directory is not writable"));
}

void Library::checkGameDirectory(const QString &path) const
{
    require(QDir::isAbsolutePath(path) && isRealDirectory(path), QStringLiteral("Game installation directory is unavailable"));
    // The marker path is resolved before it is read, so a link in place of the marker throws here.
    resolveLibraryPath(path, kMarkerName);
    const QString libraryId = readLibraryRecord(QDir(root).filePath(QStringLiteral("library.json")))
                                  .value(QLatin1String("id")).toString();
    const QJsonObject marker = readLibraryRecord(QDir(path).filePath(kMarkerName));
    // An empty library id throws even if the marker's id is empty as well, so an unidentified
    // library matches no folder.
    require(!libraryId.isEmpty() && jsonInteger(marker.value(QLatin1String("formatVersion"))) == 1
                && marker.value(QLatin1String("libraryId")).toString() == libraryId,
            QStringLiteral("Game installation directory belongs to another library"));
    resolveLibraryPath(path, QStringLiteral("objects"));
    resolveLibraryPath(path, QStringLiteral("staging"));
}

} // namespace orvanel::packages
