#pragma once

#include "gamelibrarymodel.h"

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

namespace orvanel {

// The game browser's view of the library (the QML type GameFilterModel): the library's rows,
// in its order, narrowed to one system, to favourites and to a search text, with the count of
// rows left and look-ups by row and by game id. It does not own the library.
class GameFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(orvanel::GameLibraryModel *library READ library WRITE setLibrary NOTIFY filtersChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filtersChanged)
    Q_PROPERTY(QString systemId READ systemId WRITE setSystemId NOTIFY filtersChanged)
    Q_PROPERTY(bool favoritesOnly READ favoritesOnly WRITE setFavoritesOnly NOTIFY filtersChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit GameFilterModel(QObject *parent = nullptr);

    // The source model when it is a game library; null otherwise.
    GameLibraryModel *library() const;
    void setLibrary(GameLibraryModel *library);
    // Kept as set; the filter trims it.
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    QString systemId() const { return m_systemId; }
    void setSystemId(const QString &systemId);
    bool favoritesOnly() const { return m_favoritesOnly; }
    void setFavoritesOnly(bool favoritesOnly);
    int count() const { return rowCount(); }

    // The game id at a row; empty outside the rows.
    Q_INVOKABLE QString gameIdAt(int row) const;
    // The row that shows the game id (exact comparison); -1 when none. Over a game library this
    // goes through its id index instead of reading every row.
    Q_INVOKABLE int rowOf(const QString &gameId) const;
    // Whether a row shows the game id (exact comparison).
    Q_INVOKABLE bool contains(const QString &gameId) const { return rowOf(gameId) >= 0; }

signals:
    void filtersChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void refilter();
    // Whether a row of the library passes the current settings.
    bool accepts(const QModelIndex &source) const;

    QString m_search;
    QString m_needle; // the search without surrounding white space, as the filter uses it
    QString m_systemId;
    bool m_favoritesOnly = false;
    bool m_refiltering = false; // inside refilter: its rows' removals and insertions count once
    // Each library row's verdict under the new settings, which refilter works out once and the
    // base then reads back (while m_useVerdicts) instead of testing every row again.
    QList<bool> m_verdicts;
    bool m_useVerdicts = false;
};

} // namespace orvanel
