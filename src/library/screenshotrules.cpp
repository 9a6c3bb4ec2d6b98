#include "screenshotrules.h"

#include "variantfields.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QSet>
#include <QUrl>

namespace orvanel::screenshots {

QString localDirectory(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : text;
    // A relative folder would depend on the program's working folder: it names none, whether it
    // came as a path or inside a "file:" URL.
    if (path.isEmpty() || QDir::isRelativePath(path))
        return QString();
    return path;
}

bool isImage(const QString &fileName)
{
    const QString suffix = fileName.mid(fileName.lastIndexOf(u'.') + 1).toLower();
    return fileName.contains(u'.')
           && (suffix == u"bmp" || suffix == u"png" || suffix == u"jpg" || suffix == u"jpeg");
}

QString alternatePrefix(const QString &systemId, const QString &prefix)
{
    if (systemId != u"konami-viper" || !prefix.startsWith(u"viper-raw-") || !prefix.endsWith(u'-'))
        return QString();
    return prefix.chopped(1) + QStringLiteral("__");
}

bool matchesGallery(const QString &fileName, const QVariantMap &source)
{
    const QString prefix = fields::text(fields::map(source.value(QStringLiteral("gallery"))).value(QStringLiteral("prefix")));
    if (prefix.isEmpty())
        return false;
    if (fileName.startsWith(prefix))
        return true;
    const QString alternate = alternatePrefix(fields::text(source.value(QStringLiteral("systemId"))), prefix);
    return !alternate.isEmpty() && fileName.startsWith(alternate);
}

QStringList foldersToWatch(const QString &folder)
{
    QFileInfo current(folder);
    // Only a directory counts as present: a file of the folder's name is no folder to watch.
    while (!current.isDir()) {
        const QString parent = current.absolutePath();
        if (parent == current.absoluteFilePath())
            return {};
        current = QFileInfo(parent);
    }
    const QString found = QDir::cleanPath(current.absoluteFilePath());
    QStringList folders{found};
    if (found == QDir::cleanPath(QFileInfo(folder).absoluteFilePath())) {
        const QString parent = QDir::cleanPath(current.absolutePath());
        if (parent != found)
            folders.append(parent);
    }
    return folders;
}

void watchExactly(QFileSystemWatcher &watcher, const QStringList &folders)
{
    const QSet<QString> wanted(folders.cbegin(), folders.cend());
    const QStringList watched = watcher.directories();
    QStringList gone;
    for (const QString &folder : watched) {
        if (!wanted.contains(folder))
            gone.append(folder);
    }
    if (!gone.isEmpty())
        watcher.removePaths(gone);
    QStringList added;
    for (const QString &folder : wanted) {
        if (!watched.contains(folder))
            added.append(folder);
    }
    if (!added.isEmpty())
        watcher.addPaths(added);
}

QList<QFileInfo> imageFiles(const QString &folder, bool followLinks)
{
    QDir::Filters filters = QDir::Files | QDir::Readable;
    if (!followLinks)
        filters |= QDir::NoSymLinks;
    QList<QFileInfo> files;
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // isFile follows a link to its target and is true for regular files only. Hidden files are
        // left out by the filter already; the name test keeps that independent of the platform.
        if (entry.isFile() && !entry.fileName().startsWith(u'.') && isImage(entry.fileName()))
            files.append(entry);
    }
    return files;
}

} // namespace orvanel::screenshots
