#pragma once

#include "folderreloadtimer.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace orvanel {

// Every screenshot the front end knows of (the QML type ScreenshotLibraryModel): the images in
// the capture folder and in each game's screenshot folder, each given to the game with the longest
// matching prefix or to "Other screenshots", filtered by period, system and search, ordered by
// time. The screenshot library page binds `directory` to the capture folder setting and `games`
// to the library's gallery sources, and `active` to its visibility: an inactive model never scans.
// GUI thread only.
class ScreenshotLibraryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString directory READ directory WRITE setDirectory NOTIFY sourcesChanged)
    Q_PROPERTY(QUrl directoryUrl READ directoryUrl NOTIFY sourcesChanged)
    Q_PROPERTY(bool directoryExists READ directoryExists NOTIFY countChanged)
    Q_PROPERTY(QVariantList games READ games WRITE setGames NOTIFY sourcesChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filtersChanged)
    Q_PROPERTY(QString systemFilter READ systemFilter WRITE setSystemFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString periodFilter READ periodFilter WRITE setPeriodFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString sortOrder READ sortOrder WRITE setSortOrder NOTIFY filtersChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    enum Role {
        FileUrlRole = Qt::UserRole + 1, // the file as a URL
        FileNameRole,                   // the file's name with its extension
        GameTitleRole,                  // the game's title, translated, or "Other screenshots"
        SystemIdRole,                   // the game's system, or the one its prefix names
        CapturedAtRole,                 // the file's modification time, local "yyyy-MM-dd HH:mm"
    };
    Q_ENUM(Role)

    // One screenshot found by a scan.
    struct Capture
    {
        QString path;         // absolute
        QString fileName;
        QString gameTitle;    // untranslated; translated when shown or searched
        QString searchKey;    // the file name, then the game's title, id and display title
        QString systemId;
        QDateTime capturedAt; // the file's modification time

        friend bool operator==(const Capture &, const Capture &) = default;
    };

    // Folder notifications within this time give one scan; a folder that never rests delays it
    // at most kReloadLatestMs.
    static constexpr int kReloadDelayMs = 120;
    static constexpr int kReloadLatestMs = 500;
    // The current local time; the periods count back from its date. Tests pass a fixed clock.
    using Clock = std::function<QDateTime()>;

    explicit ScreenshotLibraryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool active() const { return m_active; }
    void setActive(bool active);
    QString directory() const { return m_directory; }
    void setDirectory(const QString &directory);
    QUrl directoryUrl() const;
    bool directoryExists() const;
    QVariantList games() const { return m_games; }
    void setGames(const QVariantList &games);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString systemFilter() const { return m_systemFilter; }
    void setSystemFilter(const QString &systemId);
    QString periodFilter() const { return m_periodFilter; }
    // "any", "today", "week" (today and the six days before) or "month" (and the 29 before).
    void setPeriodFilter(const QString &period);
    QString sortOrder() const { return m_sortOrder; }
    // "newest" or "oldest".
    void setSortOrder(const QString &order);
    int count() const { return int(m_visibleRows.size()); }
    int totalCount() const { return int(m_captures.size()); }
    QString error() const { return m_error; }
    const QList<Capture> &captures() const { return m_captures; }

    void setClock(Clock clock) { m_clock = std::move(clock); }

    Q_INVOKABLE void reload();
    // Filters again, for a new interface language.
    Q_INVOKABLE void retranslate();
    // The row's {"fileUrl", "fileName", "gameTitle", "systemId", "capturedAt"}; empty outside the rows.
    Q_INVOKABLE QVariantMap screenshotAt(int row) const;
    // The first shown row of a local file URL; -1 when it is not shown.
    Q_INVOKABLE int indexOf(const QUrl &file) const;
    // Deletes a shown file from the disk, then scans again; false with `error` set when it is not
    // shown or the removal fails.
    Q_INVOKABLE bool removeScreenshot(const QUrl &file);
    Q_INVOKABLE void clearError();

signals:
    void activeChanged();
    void sourcesChanged();
    void filtersChanged();
    void countChanged();
    void errorChanged();

private:
    // The row's values by role; the same values by name for screenshotAt.
    QVariant roleValue(const Capture &capture, int role) const;
    QVariantMap rowMap(const Capture &capture) const;
    QList<int> filteredRows() const;
    void refilter();
    void setError(const QString &error);

    QString m_directory;
    QString m_searchText;
    QString m_systemFilter;
    QString m_error;
    QString m_periodFilter = QStringLiteral("any");
    QString m_sortOrder = QStringLiteral("newest");
    QVariantList m_games;
    bool m_active = true;
    QList<Capture> m_captures;
    QList<int> m_visibleRows;
    QFileSystemWatcher m_watcher;
    FolderReloadTimer m_reloadTimer;
    Clock m_clock;
};

} // namespace orvanel
