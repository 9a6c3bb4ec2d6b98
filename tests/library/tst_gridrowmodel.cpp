// The grid's rows over a flat model: how the source rows fall into rows of cards, and which rows
// a change of the source or of the column count announces, checked by the model tester as well.
#include "gridrowmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using namespace orvanel;

namespace {

// Both roles sit above Qt::UserRole so they cannot clash with Qt's own roles, and sourceOf names
// them so the grid can pick them out by the names given to setRoles.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kTitleRole = Qt::UserRole + 2;

// Builds a flat model of count items with ids g0, g1 and so on and titles to match, so a layout
// string such as "g0 g1|g2" can be read straight off the row numbers; the caller owns the model
// and the model owns its items.
std::unique_ptr<QStandardItemModel> sourceOf(int count)
{
    auto source = std::make_unique<QStandardItemModel>();
    source->setItemRoleNames({{kIdRole, "gameId"}, {kTitleRole, "title"}});
    for (int row = 0; row < count; ++row) {
        auto *item = new QStandardItem;
        item->setData(QStringLiteral("g%1").arg(row), kIdRole);
        item->setData(QStringLiteral("Title %1").arg(row), kTitleRole);
        source->appendRow(item);
    }
    return source;
}

// The new item has no owner until insertRow or appendRow hands it to the source model.
QStandardItem *itemOf(const QString &id)
{
    auto *item = new QStandardItem;
    item->setData(id, kIdRole);
    item->setData(QStringLiteral("Title ") + id, kTitleRole);
    return item;
}

// Each row's game ids, joined: "g0 g1|g2".
QString layout(const GridRowModel &rows)
{
    QStringList shown;
    for (int row = 0; row < rows.rowCount(); ++row) {
        QStringList ids;
        // Each card is a map from role name to value, so the layout can only be read when "gameId"
        // is among the roles set on the grid.
        for (const QVariant &card : rows.index(row).data(GridRowModel::CardsRole).toList())
            ids << card.toMap().value(QStringLiteral("gameId")).toString();
        shown << ids.join(QLatin1Char(' '));
    }
    return shown.join(QLatin1Char('|'));
}

// The rows each dataChanged signal named, "first-last", in order.
QStringList changedRows(const QSignalSpy &spy)
{
    QStringList ranges;
    for (const QList<QVariant> &signal : spy)
        ranges << QStringLiteral("%1-%2").arg(signal.at(0).toModelIndex().row()).arg(signal.at(1).toModelIndex().row());
    return ranges;
}

} // namespace

class tst_GridRowModel : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void entries();
    void sourceChanges_data();
    void sourceChanges();
    void columnChange();
    void sourceReplaced();
};

void tst_GridRowModel::rows_data()
{
    QTest::addColumn<int>("games");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << 0 << 3 << "";
    QTest::newRow("one short row") << 2 << 3 << "g0 g1";
    QTest::newRow("full rows") << 6 << 3 << "g0 g1 g2|g3 g4 g5";
    QTest::newRow("a short last row") << 5 << 2 << "g0 g1|g2 g3|g4";
    QTest::newRow("one column") << 3 << 1 << "g0|g1|g2";
    // A column count of zero is treated as one, so two games give two rows of one card.
    QTest::newRow("columns never below one") << 2 << 0 << "g0|g1";
}

void tst_GridRowModel::rows()
{
    QFETCH(int, games);
    QFETCH(int, columns);
    QFETCH(QString, expected);
    const auto source = sourceOf(games);
    GridRowModel rows;
    // The tester is attached before any setup, so it also checks the signals sent while columns,
    // roles and source are set.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows.setColumns(columns);
    rows.setRoles({"gameId", "title"});
    rows.setSource(source.get());
    QCOMPARE(layout(rows), expected);
    QCOMPARE(rows.count(), rows.rowCount());
    // An index past the last row, or below zero, gives an empty list rather than failing.
    QCOMPARE(rows.cardsAt(rows.count()), QVariantList());
    QCOMPARE(rows.cardsAt(-1), QVariantList());
}

// An entry holds the named roles the source has, under their names, and nothing else.
void tst_GridRowModel::entries()
{
    const auto source = sourceOf(2);
    GridRowModel rows;
    rows.setSource(source.get());
    rows.setColumns(2);
    rows.setRoles({"title", "noSuchRole"});
    const QVariantList cards = rows.cardsAt(0);
    QCOMPARE(cards.size(), 2);
    // "noSuchRole" is not named by the source, so the second card holds only its title.
    QCOMPARE(cards.at(1).toMap(), (QVariantMap{{"title", "Title 1"}}));
    QCOMPARE(rows.roleNames().value(GridRowModel::CardsRole), QByteArray("cards"));
}

// A change of the source announces every row from the first it touches (its entries move on),
// and rows come or go at the end; a change of data announces only the rows that show it.
void tst_GridRowModel::sourceChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<int>("countSignals");
    // Seven games in three columns make the rows g0-g2, g3-g5 and g6; position 4 lies in row 4/3 =
    // 1, and eight games still fill three rows, so rows 1 to 2 are announced and the count stays
    // the same.
    QTest::newRow("insert in the second row") << "insert 4" << "g0 g1 g2|g3 x g4|g5 g6" << QStringList{"1-2"} << 0;
    QTest::newRow("insert starts a row") << "insert 7" << "g0 g1 g2|g3 g4 g5|g6 x" << QStringList{"2-2"} << 0;
    // Each of the two appends announces row 2 on its own; nine games still fill exactly three
    // rows.
    QTest::newRow("insert after full rows") << "append 2" << "g0 g1 g2|g3 g4 g5|g6 x x" << QStringList{"2-2", "2-2"} << 0;
    // The third append brings ten games and a fourth row, which is inserted rather than announced,
    // so there are still only two announcements and one count signal.
    QTest::newRow("a row more") << "append 3" << "g0 g1 g2|g3 g4 g5|g6 x x|x" << QStringList{"2-2", "2-2"} << 1;
    // Six games fill two rows: rows 0 to 1 shift and are announced, and row 2 is removed.
    QTest::newRow("remove from the first row") << "remove 0" << "g1 g2 g3|g4 g5 g6" << QStringList{"0-1"} << 1;
    QTest::newRow("remove the last") << "remove 6" << "g0 g1 g2|g3 g4 g5" << QStringList{} << 1;
    // Only the title changes, a role the grid was not asked for, yet row 4/3 = 1 is still
    // announced.
    QTest::newRow("data of one game") << "data 4" << "g0 g1 g2|g3 g4 g5|g6" << QStringList{"1-1"} << 0;
    QTest::newRow("sorted anew") << "sort" << "g6 g5 g4|g3 g2 g1|g0" << QStringList{"0-2"} << 0;
    QTest::newRow("cleared") << "clear" << "" << QStringList{} << 1;
}

void tst_GridRowModel::sourceChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(QStringList, changed);
    QFETCH(int, countSignals);
    const auto source = sourceOf(7);
    GridRowModel rows;
    rows.setRoles({"gameId"});
    rows.setColumns(3);
    rows.setSource(source.get());
    // Attached after setup, so the tester and the spies see only the change under test.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy dataSpy(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy countSpy(&rows, &GridRowModel::countChanged);
    const QStringList words = change.split(QLatin1Char(' '));
    // "sort" and "clear" carry no number, so at stays 0 for them.
    const int at = words.size() > 1 ? words.at(1).toInt() : 0;
    if (words.at(0) == "insert") {
        source->insertRow(at, itemOf("x"));
    } else if (words.at(0) == "append") {
        for (int i = 0; i < at; ++i)
            source->appendRow(itemOf("x"));
    } else if (words.at(0) == "remove") {
        source->removeRow(at);
    } else if (words.at(0) == "data") {
        source->item(at)->setData(QStringLiteral("Renamed"), kTitleRole);
    } else if (words.at(0) == "sort") {
        source->setSortRole(kIdRole);
        source->sort(0, Qt::DescendingOrder);
    } else {
        source->clear();
        source->setItemRoleNames({{kIdRole, "gameId"}, {kTitleRole, "title"}});
    }
    QCOMPARE(layout(rows), expected);
    QCOMPARE(changedRows(dataSpy), changed);
    QCOMPARE(countSpy.size(), countSignals);
    QCOMPARE(rows.count(), rows.rowCount());
}

// A new column count keeps the rows a view holds and announces them all, then adds or drops
// rows at the end.
void tst_GridRowModel::columnChange()
{
    const auto source = sourceOf(7);
    GridRowModel rows;
    rows.setRoles({"gameId"});
    rows.setColumns(3);
    rows.setSource(source.get());
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy dataSpy(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    // Seven games in two columns need four rows instead of three: the three existing rows are
    // announced and one row is inserted after them.
    rows.setColumns(2);
    QCOMPARE(layout(rows), "g0 g1|g2 g3|g4 g5|g6");
    QCOMPARE(changedRows(dataSpy), QStringList{"0-2"});
    QCOMPARE(inserted.size(), 1);
    // The second argument of rowsInserted is the first new row, here row 3.
    QCOMPARE(inserted.at(0).at(1).toInt(), 3);
    rows.setColumns(4);
    QCOMPARE(layout(rows), "g0 g1 g2 g3|g4 g5 g6");
    // Going from two columns to four drops rows from four to two without a model reset.
    QCOMPARE(reset.size(), 0);
}

// Another source, or none, starts the rows anew.
void tst_GridRowModel::sourceReplaced()
{
    auto source = sourceOf(4);
    const auto other = sourceOf(1);
    GridRowModel rows;
    rows.setRoles({"gameId"});
    rows.setColumns(2);
    // The count goes from 0 to 2 rows with the first source and from 2 to 1 with the second.
    QSignalSpy countSpy(&rows, &GridRowModel::countChanged);
    rows.setSource(source.get());
    QCOMPARE(layout(rows), "g0 g1|g2 g3");
    rows.setSource(other.get());
    QCOMPARE(layout(rows), "g0");
    QCOMPARE(countSpy.size(), 2);
    // A source that goes away leaves no rows behind.
    rows.setSource(source.get());
    // Destroying the source model while it is set leaves the grid with no source and no rows.
    source.reset();
    QCOMPARE(rows.count(), 0);
    QCOMPARE(rows.source(), nullptr);
}

// The moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_GridRowModel)
#include "tst_gridrowmodel.moc"
