#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace orvanel {

// The rows of a grid over a flat list model (the QML type GridRowModel): row r holds the
// source rows r × columns up to the next row's first, each as a map of the named roles. A list
// view over it keeps whole rows of cards and hands them on as it scrolls. A new column count, a
// source row added or removed and a new source layout change the rows from the first one they
// touch; a change of data changes only the rows that show it.
class GridRowModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(QStringList roles READ roles WRITE setRoles NOTIFY rolesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        CardsRole = Qt::UserRole + 1, // the row's entries: a list of maps, role name to value
    };
    Q_ENUM(Role)

    explicit GridRowModel(QObject *parent = nullptr);

    QAbstractItemModel *source() const { return m_source; }
    void setSource(QAbstractItemModel *source);
    // Never below one.
    int columns() const { return m_columns; }
    void setColumns(int columns);
    // The source roles each entry holds, by name; names the source lacks are left out.
    QStringList roles() const { return m_roleNames; }
    void setRoles(const QStringList &roles);
    int count() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The entries of one grid row, as the cards role gives them; empty outside the rows.
    Q_INVOKABLE QVariantList cardsAt(int row) const;

signals:
    void sourceChanged();
    void columnsChanged();
    void rolesChanged();
    void countChanged();

private:
    void attach(QAbstractItemModel *source);
    int sourceCount() const;
    int wantedRows() const;
    void resolveRoles();
    // Brings the row count to the source's and announces every row from the one holding the
    // source row `firstSourceRow` on as changed.
    void sync(int firstSourceRow);

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    int m_columns = 1;
    QStringList m_roleNames;
    QList<std::pair<int, QString>> m_roles; // source role and name, for the names the source has
    int m_rows = 0;
};

} // namespace orvanel
