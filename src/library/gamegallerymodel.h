#pragma once

#include "folderreloadtimer.h"

#include <QAbstractListModel>
#include <QFileSystemWatcher>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace orvanel {

// The screenshots of one game (the QML type GameGalleryModel): the images in the game's
// screenshot folder that carry its prefix, newest first, kept current by watching the folder,
// and deleted on request. The game details page sets `gallery` (the game record's "gallery" map)
// and `systemId`. GUI thread only.
class GameGalleryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap gallery READ gallery WRITE setGallery NOTIFY galleryChanged)
    Q_PROPERTY(QString systemId READ systemId WRITE setSystemId NOTIFY systemIdChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        FileUrlRole = Qt::UserRole + 1, // the file as a URL
        FileNameRole,                   // the file's name with its extension
    };
    Q_ENUM(Role)

    // Folder notifications within this time give one reload; a folder that never rests delays
    // it at most kReloadLatestMs.
    static constexpr int kReloadDelayMs = 100;
    static constexpr int kReloadLatestMs = 500;

    explicit GameGalleryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantMap gallery() const { return m_gallery; }
    void setGallery(const QVariantMap &gallery);
    QString systemId() const { return m_systemId; }
    void setSystemId(const QString &systemId);
    QString error() const { return m_error; }
    int count() const { return int(m_files.size()); }
    // The listed files' absolute paths, in row order.
    const QStringList &files() const { return m_files; }

    // {"fileUrl", "fileName"} of the row; empty outside the rows.
    Q_INVOKABLE QVariantMap screenshotAt(int row) const;
    // The row of a local file URL; -1 when it is not listed.
    Q_INVOKABLE int indexOf(const QUrl &file) const;
    // Deletes a listed file from the disk; false with `error` set when it is not listed or the
    // removal fails.
    Q_INVOKABLE bool removeScreenshot(const QUrl &file);
    Q_INVOKABLE void clearError();

signals:
    void galleryChanged();
    void systemIdChanged();
    void countChanged();
    void errorChanged();

private:
    void reload();
    void setError(const QString &error);

    QVariantMap m_gallery;
    QString m_systemId;
    QStringList m_files;
    QString m_error;
    QFileSystemWatcher m_watcher;
    FolderReloadTimer m_reloadTimer;
};

} // namespace orvanel
