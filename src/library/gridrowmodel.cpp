/*
 * Shows a flat source list model as rows of `columns` entries, for a list view that draws one grid
 * row per item. attach connects the source's signals to sync, which sets m_rows to the count
 * needed and announces as changed the rows from the first affected one onward. data and cardsAt
 * read the source live through m_roles, which resolveRoles builds from the requested role names.
 * m_rows is the count views were last told and can briefly differ from what the source holds.
 */
#include "gridrowmodel.h"

#include <algorithm>

namespace orvanel {

GridRowModel::GridRowModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void GridRowModel::setSource(QAbstractItemModel *source)
{
    // Setting the same source again causes no reset.
    if (m_source != source)
        attach(source);
}

void GridRowModel::attach(QAbstractItemModel *source)
{
    // The whole model is reset because the content of every row depends on the source. The
    // connections are swapped inside the reset so that no signal from the old source arrives
    // midway.
    beginResetModel();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        // Only top-level source rows make up the grid; changes under a child parent are ignored.
        const auto fromRow = [this](const QModelIndex &parent, int first) {
            if (!parent.isValid())
                sync(first);
        };
        const auto fromTop = [this] { sync(0); };
        m_connections = {
            connect(source, &QAbstractItemModel::rowsInserted, this, fromRow),
            connect(source, &QAbstractItemModel::rowsRemoved, this, fromRow),
            connect(source, &QAbstractItemModel::rowsMoved, this,
                    [this](const QModelIndex &, int first, int, const QModelIndex &, int destination) {
                        // A move touches everything from the smaller of its start and destination.
                        // For example, moving source row 7 to 2 with 3 columns resyncs from grid
                        // row 0.
                        sync(std::min(first, destination));
                    }),
            connect(source, &QAbstractItemModel::modelReset, this, [this] {
                // A reset source may have different role names, so the ids are looked up again
                // before the rows are announced.
                resolveRoles();
                sync(0);
            }),
            connect(source, &QAbstractItemModel::layoutChanged, this, fromTop),
            connect(source, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                        // With no rows, the clamps below would have an upper bound below the lower
                        // one.
                        if (topLeft.parent().isValid() || m_rows == 0)
                            return;
                        // For example, with 3 columns, source rows 4 to 7 map to grid rows 1 to 2.
                        // The clamp keeps a source index that the row count has not yet caught up
                        // with inside the known rows.
                        const int first = std::clamp(topLeft.row() / m_columns, 0, m_rows - 1);
                        const int last = std::clamp(bottomRight.row() / m_columns, first, m_rows - 1);
                        emit dataChanged(index(first), index(last), {CardsRole});
                    }),
            // The pointer is already null here.
            connect(source, &QObject::destroyed, this, [this] { attach(nullptr); }),
        };
    }
    // The roles and m_rows are updated between begin and end of the reset, so views read the new
    // count and roles when the reset ends.
    resolveRoles();
    const int before = m_rows;
    m_rows = wantedRows();
    endResetModel();
    emit sourceChanged();
    if (m_rows != before)
        emit countChanged();
}

void GridRowModel::setColumns(int columns)
{
    // A floor of one keeps the divisions in wantedRows, sync and the dataChanged handler away from
    // zero.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    // Every entry moves to a different row when the width changes, so all rows are announced from
    // row 0.
    sync(0);
    emit columnsChanged();
}

void GridRowModel::setRoles(const QStringList &roles)
{
    if (roles == m_roleNames)
        return;
    m_roleNames = roles;
    // The role ids are resolved before the resync, so the announced rows already carry the new
    // role set.
    resolveRoles();
    sync(0);
    emit rolesChanged();
}

int GridRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant GridRowModel::data(const QModelIndex &index, int role) const
{
    // The check rejects an index from another model, a child index and an out-of-range row.
    if (role != CardsRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    return cardsAt(index.row());
}

QHash<int, QByteArray> GridRowModel::roleNames() const
{
    return {{CardsRole, QByteArrayLiteral("cards")}};
}

QVariantList GridRowModel::cardsAt(int row) const
{
    QVariantList cards;
    if (row < 0 || row >= m_rows)
        return cards;
    // Read from the source as it is now: a row the count has not caught up with yet is short.
    const int first = row * m_columns;
    // For example, 7 source rows with 3 columns: row 2 covers source rows 6 to 8, but end is 7, so
    // it holds one card.
    const int end = std::min(first + m_columns, sourceCount());
    cards.reserve(std::max(0, end - first));
    for (int sourceRow = first; sourceRow < end; ++sourceRow) {
        const QModelIndex at = m_source->index(sourceRow, 0);
        QVariantMap card;
        // Each card is keyed by role name and holds only the names the source knows.
        for (const auto &[id, name] : std::as_const(m_roles))
            card.insert(name, at.data(id));
        cards.append(card);
    }
    return cards;
}

int GridRowModel::sourceCount() const
{
    return m_source ? m_source->rowCount() : 0;
}

int GridRowModel::wantedRows() const
{
    // Ceiling division: 7 source rows with 3 columns give 3 rows; an empty or missing source gives
    // 0.
    return (sourceCount() + m_columns - 1) / m_columns;
}

void GridRowModel::resolveRoles()
{
    m_roles.clear();
    if (!m_source)
        return;
    const QHash<int, QByteArray> names = m_source->roleNames();
    for (const QString &name : std::as_const(m_roleNames)) {
        // The name is looked up by value in the source's role table; -1 marks a name the source
        // lacks, and that name is dropped.
        const int id = names.key(name.toUtf8(), -1);
        if (id >= 0)
            m_roles.append({id, name});
    }
}

// For example, 3 columns, 3 rows, and the source grows from 7 to 10 with the insertion at 7. Then
// first is 2 and last is 2, so row 2 is announced, and then row 3 is inserted. When it shrinks
// from 10 to 4 from source row 3, row 1 is announced and rows 2 to 3 are removed.
void GridRowModel::sync(int firstSourceRow)
{
    const int before = m_rows;
    const int wanted = wantedRows();
    // The rows that stay first, so a view that keeps them shows the new entries before rows
    // come or go at the end.
    const int first = std::max(0, firstSourceRow) / m_columns;
    const int last = std::min(before, wanted) - 1;
    // A change that begins beyond the rows that remain announces nothing here; only the insert or
    // the removal follows.
    if (first <= last)
        emit dataChanged(index(first), index(last), {CardsRole});
    if (wanted > before) {
        beginInsertRows(QModelIndex(), before, wanted - 1);
        m_rows = wanted;
        endInsertRows();
    } else if (wanted < before) {
        beginRemoveRows(QModelIndex(), wanted, before - 1);
        m_rows = wanted;
        endRemoveRows();
    }
    if (m_rows != before)
        emit countChanged();
}

} // namespace orvanel
