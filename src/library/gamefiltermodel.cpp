#include "gamefiltermodel.h"

#include "gamelibrarymodel.h"

namespace orvanel {

GameFilterModel::GameFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Every change of the row set that arrives as one of these is a change of the count.
    connect(this, &QAbstractItemModel::modelReset, this, &GameFilterModel::countChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &GameFilterModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &GameFilterModel::countChanged);
}

GameLibraryModel *GameFilterModel::library() const
{
    return qobject_cast<GameLibraryModel *>(sourceModel());
}

void GameFilterModel::setLibrary(GameLibraryModel *library)
{
    if (sourceModel() == library)
        return;
    // The base resets the proxy around the change, which already announces one count change.
    setSourceModel(library);
    emit filtersChanged();
    emit countChanged();
}

void GameFilterModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    m_needle = search.trimmed();
    refilter();
}

void GameFilterModel::setSystemId(const QString &systemId)
{
    if (systemId == m_systemId)
        return;
    m_systemId = systemId;
    refilter();
}

void GameFilterModel::setFavoritesOnly(bool favoritesOnly)
{
    if (favoritesOnly == m_favoritesOnly)
        return;
    m_favoritesOnly = favoritesOnly;
    refilter();
}

void GameFilterModel::refilter()
{
    invalidate();
    emit filtersChanged();
    emit countChanged();
}

QString GameFilterModel::gameIdAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    return index(row, 0).data(GameLibraryModel::GameIdRole).toString();
}

int GameFilterModel::rowOf(const QString &gameId) const
{
    if (const GameLibraryModel *games = library()) {
        const int sourceRow = games->visibleRowOf(gameId);
        return sourceRow < 0 ? -1 : mapFromSource(games->index(sourceRow)).row();
    }
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (index(row, 0).data(GameLibraryModel::GameIdRole).toString() == gameId)
            return row;
    }
    return -1;
}

bool GameFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex source = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!m_systemId.isEmpty() && source.data(GameLibraryModel::SystemIdRole).toString() != m_systemId)
        return false;
    if (m_favoritesOnly && !source.data(GameLibraryModel::FavoriteRole).toBool())
        return false;
    if (m_needle.isEmpty())
        return true;
    return source.data(GameLibraryModel::SearchTitleRole).toString().contains(m_needle, Qt::CaseInsensitive)
           || source.data(GameLibraryModel::SystemNameRole).toString().contains(m_needle, Qt::CaseInsensitive);
}

} // namespace orvanel
