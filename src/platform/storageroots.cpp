/*
 * Works out where the front end keeps its folders, in three tiers: an ORVANEL_*_ROOT environment
 * variable wins, then a portable installation found by portableRoot, then a per-user standard
 * location. portableRoot looks for a valid portable.json or the updater's portable layout,
 * starting in the program's folder (or the AppImage file's folder) and climbing up through its
 * parents. Every root function calls portableRoot again, so each call probes the disk anew.
 */
#include "storageroots.h"

#include "hostplatform.h"
#include "safeopen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace orvanel::platform {
namespace {

// A marker larger than this is refused before any parsing.
constexpr qint64 kPortableMarkerMaxBytes = 4096;
constexpr int kPortableSearchDepth = 5; // the start folder and its four nearest parents

// An unset or empty variable gives an empty string, which every caller reads as "not set";
// otherwise the path is cleaned, so "/home/u/x/../data/" becomes "/home/u/data".
QString environmentPath(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return QString();
    return QDir::cleanPath(QDir::fromNativeSeparators(value));
}

// An empty base, meaning no standard location is known, falls back to the temporary folder, so the
// result still lies under an absolute folder.
QString joinPath(QString base, const QString &relative)
{
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(relative);
}

// True only for a small JSON object whose formatVersion is the number 1 and whose application is
// "orvanel"; a missing, unreadable, oversized or malformed marker counts as no marker.
bool hasPortableJson(const QDir &folder)
{
    QFile file;
    // Read without waiting: a FIFO in the program's folder must not hold every start.
    if (!openFileForReading(file, folder.filePath(QStringLiteral("portable.json")))
        || file.size() > kPortableMarkerMaxBytes)
        return false;
    // Reading one byte past the limit catches a file that grew after size() was checked.
    const QByteArray bytes = file.read(kPortableMarkerMaxBytes + 1);
    if (bytes.size() > kPortableMarkerMaxBytes)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    return object.value(QLatin1String("formatVersion")).toInt(0) == 1
        && object.value(QLatin1String("application")).toString() == QLatin1String("orvanel");
}

// The updater framework's portable layout counts as a portable installation too.
bool hasUpdaterLayout(const QDir &folder)
{
    // All three must exist as files; a folder with only .portable does not pass this test.
    return QFileInfo(folder.filePath(QStringLiteral(".portable"))).isFile()
        && QFileInfo(folder.filePath(QStringLiteral("Update") + executableSuffix())).isFile()
        && QFileInfo(folder.filePath(QStringLiteral("current/sq.version"))).isFile();
}

QString writable(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

} // namespace

QString portableRoot()
{
    // The override is taken without looking for any marker; a relative value is made absolute
    // against the current folder.
    const QString forced = environmentPath("ORVANEL_PORTABLE_ROOT");
    if (!forced.isEmpty())
        return QDir(forced).absolutePath();

    const QString appImage = environmentPath("APPIMAGE");
    QDir folder(appImage.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(appImage).absolutePath());
    // At most five folders are examined: with the program in /opt/a/b/c/d/bin, the search checks
    // bin, d, c, b and a. It also stops early when cdUp fails at the file-system root.
    for (int examined = 1; examined <= kPortableSearchDepth; ++examined) {
        if (hasPortableJson(folder) || hasUpdaterLayout(folder))
            return folder.absolutePath();
        if (examined == kPortableSearchDepth || !folder.cdUp())
            break;
    }
    return QString();
}

QString configRoot()
{
    if (const QString value = environmentPath("ORVANEL_CONFIG_ROOT"); !value.isEmpty())
        return value;
    if (const QString portable = portableRoot(); !portable.isEmpty())
        return joinPath(portable, QStringLiteral("data/config"));
    return joinPath(writable(QStandardPaths::GenericConfigLocation), QStringLiteral("Orvanel"));
}

QString stateRoot()
{
    if (const QString value = environmentPath("ORVANEL_STATE_ROOT"); !value.isEmpty())
        return value;
    if (const QString portable = portableRoot(); !portable.isEmpty())
        return joinPath(portable, QStringLiteral("data/state"));
    return joinPath(writable(QStandardPaths::GenericDataLocation), QStringLiteral("Orvanel/state"));
}

QString cacheRoot()
{
    if (const QString value = environmentPath("ORVANEL_CACHE_ROOT"); !value.isEmpty())
        return value;
    if (const QString portable = portableRoot(); !portable.isEmpty())
        return joinPath(portable, QStringLiteral("cache"));
    // No subfolder is added here, and an empty location is returned as it is rather than being
    // replaced with the temporary folder.
    return writable(QStandardPaths::CacheLocation);
}

QString libraryRoot()
{
    if (const QString value = environmentPath("ORVANEL_LIBRARY_ROOT"); !value.isEmpty())
        return value;
    if (const QString portable = portableRoot(); !portable.isEmpty())
        return joinPath(portable, QStringLiteral("library"));
    return joinPath(writable(QStandardPaths::GenericDataLocation), QStringLiteral("Orvanel/library"));
}

QString coreDataRoot()
{
    if (const QString value = environmentPath("ORVANEL_CORE_DATA_ROOT"); !value.isEmpty())
        return value;
    // The portable case goes through libraryRoot(), which honours ORVANEL_LIBRARY_ROOT first, so
    // that variable can move a portable installation's cores as well.
    if (const QString portable = portableRoot(); !portable.isEmpty())
        return joinPath(libraryRoot(), QStringLiteral("cores"));
    return joinPath(writable(QStandardPaths::GenericDataLocation), QStringLiteral("Orvanel/cores"));
}

// Captures have no environment override; only a portable root changes where they go.
QString capturesRoot()
{
    if (const QString portable = portableRoot(); !portable.isEmpty())
        return joinPath(portable, QStringLiteral("data/captures"));
    return joinPath(writable(QStandardPaths::PicturesLocation), QStringLiteral("orvanel_emu/screen_shot"));
}

QString frontendDatabasePath()
{
    // The override is checked before the portable root. A portable layout keeps the database in
    // "data" itself, not in "data/config", where configRoot() would put it.
    if (const QString value = environmentPath("ORVANEL_CONFIG_ROOT"); !value.isEmpty())
        return joinPath(value, QStringLiteral("orvanel.db"));
    if (const QString portable = portableRoot(); !portable.isEmpty())
        return joinPath(portable, QStringLiteral("data/orvanel.db"));
    return joinPath(configRoot(), QStringLiteral("orvanel.db"));
}

} // namespace orvanel::platform
