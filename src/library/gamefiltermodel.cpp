#include "gamefiltermodel.h"

#include "gamelibrarymodel.h"

namespace orvanel {
namespace {

// A removal or an insertion of one stretch of rows rewrites the base's mapping of every row, while
// one new layout makes a view let go of all its delegates and take them up again. Measured with
// the browser's list over 5,000 rows, the layout costs as much as about 1,300 stretches: beyond
// this many stretches times rows, one new layout is the cheaper.
constexpr qint64 kMostStretchedRows = 6'000'000;

} // namespace

GameFilterModel::GameFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Every change of the row set that arrives as one of these is a change of the count. A
    // filter change announces its count once, after filtersChanged.
    const auto rowSetChanged = [this] {
        if (!m_refiltering)
            emit countChanged();
    };
    connect(this, &QAbstractItemModel::modelReset, this, rowSetChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, rowSetChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, rowSetChanged);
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
    // Every row is tested once against the new settings and compared with what is shown. A view
    // keeps the delegates of the rows that stay: nothing is reported when the same rows pass
    // (as while typing on in a word every row matches), and rows that leave or join are removed
    // or inserted. Only when they lie scattered over very many stretches does one new layout
    // cost a view less than a removal or an insertion for each.
    const QAbstractItemModel *source = sourceModel();
    const int sourceRows = source ? source->rowCount() : 0;
    // Reading the rows makes them when nothing has asked yet, already with the new settings.
    QList<bool> shown(sourceRows, false);
    for (int row = 0, rows = rowCount(); row < rows; ++row)
        shown[mapToSource(index(row, 0)).row()] = true;
    m_verdicts.resize(sourceRows);
    int stretches = 0;
    int direction = 0; // of the stretch being counted: 1 joining, -1 leaving, 0 none
    for (int row = 0; row < sourceRows; ++row) {
        const bool passes = accepts(source->index(row, 0));
        m_verdicts[row] = passes;
        if (passes == shown[row]) {
            // A row that stays shown parts two stretches; one hidden before and after does not.
            if (passes)
                direction = 0;
            continue;
        }
        if (direction != (passes ? 1 : -1)) {
            direction = passes ? 1 : -1;
            ++stretches;
        }
    }
    m_refiltering = true;
    m_useVerdicts = true;
    if (qint64(stretches) * sourceRows > kMostStretchedRows) {
        invalidate();
        rowCount(); // makes the rows while the verdicts are at hand
    } else if (stretches > 0) {
        invalidateRowsFilter();
    }
    m_useVerdicts = false;
    m_refiltering = false;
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
    if (m_useVerdicts && !sourceParent.isValid() && sourceRow < m_verdicts.size())
        return m_verdicts[sourceRow];
    return accepts(sourceModel()->index(sourceRow, 0, sourceParent));
}

bool GameFilterModel::accepts(const QModelIndex &source) const
{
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
