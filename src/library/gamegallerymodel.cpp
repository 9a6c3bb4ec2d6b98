/*
 * Lists a game's screenshots as a model: reload reads the folder named by the gallery map's
 * "directory", keeps image files whose names start with its "prefix" or the system's alternate
 * prefix, sorts them newest first and resets the model only when the list changed. A folder
 * watcher feeds a FolderReloadTimer whose timeout calls reload, while setGallery and setSystemId
 * reload at once. removeScreenshot deletes only a listed file and removes its one row; failures
 * land in the error property rather than being thrown.
 */
#include "gamegallerymodel.h"

#include "screenshotrules.h"
#include "variantfields.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace orvanel {

GameGalleryModel::GameGalleryModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_reloadTimer(kReloadDelayMs, kReloadLatestMs)
{
    // A burst of notifications (a capture writes, then renames) gives one reload after the last.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_reloadTimer, &FolderReloadTimer::notify);
    connect(&m_reloadTimer, &FolderReloadTimer::timeout, this, &GameGalleryModel::reload);
}

int GameGalleryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant GameGalleryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_files.size())
        return {};
    switch (role) {
    case FileUrlRole:
        return QUrl::fromLocalFile(m_files[index.row()]);
    case FileNameRole:
        return QFileInfo(m_files[index.row()]).fileName();
    default:
        return {};
    }
}

QHash<int, QByteArray> GameGalleryModel::roleNames() const
{
    return {{FileUrlRole, "fileUrl"}, {FileNameRole, "fileName"}};
}

void GameGalleryModel::setGallery(const QVariantMap &gallery)
{
    if (gallery == m_gallery)
        return;
    // A new gallery clears any error left from the previous one before the reload.
    setError(QString());
    m_gallery = gallery;
    reload();
    emit galleryChanged();
}

void GameGalleryModel::setSystemId(const QString &systemId)
{
    if (systemId == m_systemId)
        return;
    m_systemId = systemId;
    reload();
    emit systemIdChanged();
}

QVariantMap GameGalleryModel::screenshotAt(int row) const
{
    if (row < 0 || row >= m_files.size())
        return {};
    return QVariantMap{{QStringLiteral("fileUrl"), QUrl::fromLocalFile(m_files[row])},
                       {QStringLiteral("fileName"), QFileInfo(m_files[row]).fileName()}};
}

int GameGalleryModel::indexOf(const QUrl &file) const
{
    // Only local files can match, by their exact local path; e.g. an http URL gives -1.
    return file.isLocalFile() ? int(m_files.indexOf(file.toLocalFile())) : -1;
}

bool GameGalleryModel::removeScreenshot(const QUrl &file)
{
    setError(QString());
    // Only a file this gallery lists is ever deleted.
    const int row = indexOf(file);
    // A file not in the current list is refused here rather than deleted by its path.
    if (row < 0) {
        setError(tr("This screenshot is no longer in the gallery."));
        return false;
    }
    QFile screenshot(m_files[row]);
    if (!screenshot.remove()) {
        setError(tr("Could not delete screenshot: %1").arg(screenshot.errorString()));
        return false;
    }
    // Only the deleted file's row goes, so views keep the other delegates; a later reload that
    // finds the same files changes nothing.
    beginRemoveRows(QModelIndex(), row, row);
    m_files.removeAt(row);
    endRemoveRows();
    emit countChanged();
    return true;
}

void GameGalleryModel::clearError()
{
    setError(QString());
}

void GameGalleryModel::setError(const QString &error)
{
    // Equal text emits nothing, so clearing an already clear error is silent.
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void GameGalleryModel::reload()
{
    // Stopping the timer drops notifications already waiting, since this reload reads the folder
    // anew.
    m_reloadTimer.stop();
    const QString folder = screenshots::localDirectory(fields::text(m_gallery.value(QStringLiteral("directory"))));
    screenshots::watchExactly(m_watcher, folder.isEmpty() ? QStringList() : screenshots::foldersToWatch(folder));

    const QString prefix = fields::text(m_gallery.value(QStringLiteral("prefix")));
    const QString alternate = screenshots::alternatePrefix(m_systemId, prefix);
    QList<QFileInfo> taken;
    // A missing or non-directory folder gives an empty list, which still resets the model when
    // files were shown.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        for (const QFileInfo &file : screenshots::imageFiles(folder, true)) {
            const QString name = file.fileName();
            // An empty prefix takes every image; otherwise e.g. prefix "snap_" takes "snap_01.png"
            // but not "shot_01.png", unless "shot_" is the alternate.
            if (prefix.isEmpty() || name.startsWith(prefix) || (!alternate.isEmpty() && name.startsWith(alternate)))
                taken.append(file);
        }
    }
    // Newest first; files of one time by name.
    std::stable_sort(taken.begin(), taken.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime aTime = a.lastModified();
        const QDateTime bTime = b.lastModified();
        // Files with equal times fall back to name order; stable_sort keeps listing order when
        // names are equal too.
        if (aTime != bTime)
            return aTime > bTime;
        return a.fileName() < b.fileName();
    });
    // Absolute paths are the row identity that indexOf and removeScreenshot compare against.
    QStringList files;
    for (const QFileInfo &file : std::as_const(taken))
        files.append(file.absoluteFilePath());

    // The same list keeps the views' delegates and decoded thumbnails.
    if (files == m_files)
        return;
    const qsizetype before = m_files.size();
    beginResetModel();
    m_files = files;
    endResetModel();
    // countChanged fires only on a size change; a list of equal length with other files just
    // resets.
    if (m_files.size() != before)
        emit countChanged();
}

} // namespace orvanel
