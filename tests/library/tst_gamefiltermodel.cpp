// The browser's filter over the library: system, favourites and a search over the family's
// search title and the system name, the count and its signals, and the look-ups by row and id.
#include "gamefiltermodel.h"
#include "librarytestsupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace orvanel;
using namespace librarytest;

namespace {

QStringList idsOf(const GameFilterModel &filter)
{
    QStringList ids;
    for (int row = 0; row < filter.count(); ++row)
        ids << filter.gameIdAt(row);
    return ids;
}

} // namespace

class tst_GameFilterModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryEnvironment> m_environment;
    std::unique_ptr<CoreManager> m_cores;
    std::unique_ptr<GameLibraryModel> m_library;

private slots:
    void init()
    {
        m_environment = std::make_unique<LibraryEnvironment>();
        m_environment->writeCore("igspc", "orvanel.igspc", "igspc", {}, "IGS PC");
        m_environment->writeCore("viper", "orvanel.viper", "konami-viper", {}, "Konami Viper");
        m_cores = m_environment->manager();
        // An IGS PC id names its title: the second game shows as "Speed Driver: Evolution",
        // whatever the catalogue calls it.
        m_cores->useNativeSystem("igspc", {entry("igspc.rf5-m102cn", "Rock Fever 5", {{"browser", QVariantMap{{"family", "rf5"}}}}),
                                           entry("igspc.sd1-m112cn", "Sound Dance", {})});
        const QVariantMap p911{{"family", "p911"}, {"title", "Police 911"}};
        m_cores->useNativeSystem("konami-viper", {entry("konami-viper.p911j", "Police 911 J", {{"region", "Japan"}, {"browser", p911}}),
                                                  entry("konami-viper.p911", "Police 911 U", {{"region", "USA"}, {"browser", p911}}),
                                                  entry("konami-viper.wcombat", "World Combat", {{"region", "Europe"}})});
        m_library = std::make_unique<GameLibraryModel>(m_cores.get());
    }

    void cleanup()
    {
        m_library.reset();
        m_cores.reset();
        m_environment.reset();
    }

    void filters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("favorites");
        QTest::addColumn<QStringList>("rows");
        const QStringList all{"igspc.rf5-m102cn", "igspc.sd1-m112cn", "konami-viper.p911j", "konami-viper.wcombat"};
        QTest::newRow("nothing") << "" << "" << false << all;
        QTest::newRow("blanks around a word") << "  combat  " << "" << false << QStringList{"konami-viper.wcombat"};
        QTest::newRow("capitals") << "ROCK" << "" << false << QStringList{"igspc.rf5-m102cn"};
        // The family's later member is in the row's search title.
        QTest::newRow("a later member's region") << "usa" << "" << false << QStringList{"konami-viper.p911j"};
        QTest::newRow("a later member's title") << "police 911 u" << "" << false << QStringList{"konami-viper.p911j"};
        QTest::newRow("system name only") << "IGS PC" << "" << false << QStringList{"igspc.rf5-m102cn", "igspc.sd1-m112cn"};
        // The search looks in the title the library shows.
        QTest::newRow("the title shown") << "speed driver" << "" << false << QStringList{"igspc.sd1-m112cn"};
        QTest::newRow("a catalogue title not shown") << "sound" << "" << false << QStringList();
        QTest::newRow("system") << "" << "konami-viper" << false << QStringList{"konami-viper.p911j", "konami-viper.wcombat"};
        QTest::newRow("system is case-sensitive") << "" << "Konami-Viper" << false << QStringList();
        QTest::newRow("favourites") << "" << "" << true << QStringList{"igspc.sd1-m112cn", "konami-viper.p911j"};
        QTest::newRow("favourites of one system") << "" << "igspc" << true << QStringList{"igspc.sd1-m112cn"};
        QTest::newRow("no match") << "nothing like it" << "" << false << QStringList();
    }

    void filters()
    {
        QFETCH(QString, search);
        QFETCH(QString, system);
        QFETCH(bool, favorites);
        QFETCH(QStringList, rows);
        m_library->toggleFavorite("igspc.sd1-m112cn");
        m_library->toggleFavorite("konami-viper.p911"); // the family's second member
        GameFilterModel filter;
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setLibrary(m_library.get());
        filter.setSearch(search);
        filter.setSystemId(system);
        filter.setFavoritesOnly(favorites);
        QCOMPARE(idsOf(filter), rows);
        QCOMPARE(filter.count(), rows.size());
        QCOMPARE(filter.search(), search); // kept as set
        for (const QString &id : rows)
            QVERIFY(filter.contains(id));
        QVERIFY(!filter.contains("konami-viper.p911"));
    }

    void signalOrder()
    {
        GameFilterModel filter;
        QStringList order;
        connect(&filter, &GameFilterModel::filtersChanged, this, [&] { order << "filters"; });
        connect(&filter, &GameFilterModel::countChanged, this, [&] { order << "count"; });
        QVERIFY(!filter.library());
        QCOMPARE(filter.count(), 0);
        QCOMPARE(filter.gameIdAt(0), QString());
        QCOMPARE(filter.rowOf("igspc.rf5-m102cn"), -1);
        QVERIFY(!filter.contains(QString()));

        // The base's reset announces one count, then the two signals follow.
        filter.setLibrary(m_library.get());
        QCOMPARE(order, (QStringList{"count", "filters", "count"}));
        QCOMPARE(filter.library(), m_library.get());
        order.clear();
        filter.setLibrary(m_library.get());
        filter.setFavoritesOnly(false);
        filter.setSearch(QString());
        filter.setSystemId(QString());
        QVERIFY(order.isEmpty());

        filter.setSearch("combat");
        QCOMPARE(order, (QStringList{"filters", "count"}));
        QCOMPARE(filter.count(), 1);
        // A different text that trims to the same word is still a change.
        order.clear();
        filter.setSearch(" combat ");
        QCOMPARE(order, (QStringList{"filters", "count"}));
        QCOMPARE(filter.count(), 1);
        order.clear();
        filter.setSystemId("igspc");
        filter.setFavoritesOnly(true);
        QCOMPARE(order, (QStringList{"filters", "count", "filters", "count"}));
        QCOMPARE(filter.count(), 0);
    }

    // Changes in the library reach the proxy: a rebuild as a reset, a favourite as a row that
    // leaves or joins the favourites.
    void followsTheLibrary()
    {
        GameFilterModel filter;
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setLibrary(m_library.get());
        filter.setFavoritesOnly(true);
        QSignalSpy count(&filter, &GameFilterModel::countChanged);
        m_library->toggleFavorite("konami-viper.wcombat");
        QCOMPARE(idsOf(filter), QStringList{"konami-viper.wcombat"});
        QVERIFY(count.size() >= 1);
        count.clear();
        m_cores->rescan();
        QVERIFY(count.size() >= 1);
        QCOMPARE(idsOf(filter), QStringList{"konami-viper.wcombat"});
        m_library->toggleFavorite("konami-viper.wcombat");
        QCOMPARE(filter.count(), 0);
    }

    // The row look-up through the library's id index agrees with reading the rows, before and
    // after a filter change, and gives -1 for an id that is no row.
    void rowOf_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("librarySystem");
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<int>("row");
        QTest::newRow("first row") << "" << "" << "" << "igspc.rf5-m102cn" << 0;
        QTest::newRow("last row") << "" << "" << "" << "konami-viper.wcombat" << 3;
        QTest::newRow("moved up by the search") << "combat" << "" << "" << "konami-viper.wcombat" << 0;
        QTest::newRow("moved up by the system") << "" << "konami-viper" << "" << "konami-viper.p911j" << 0;
        QTest::newRow("filtered out by the search") << "rock" << "" << "" << "konami-viper.wcombat" << -1;
        QTest::newRow("filtered out by the system") << "" << "igspc" << "" << "konami-viper.p911j" << -1;
        QTest::newRow("hidden by the library's own filter") << "" << "" << "konami-viper" << "igspc.rf5-m102cn" << -1;
        QTest::newRow("shown through the library's own filter") << "" << "" << "konami-viper" << "konami-viper.wcombat" << 1;
        // The family shows as its first member's row.
        QTest::newRow("a family's later member") << "" << "" << "" << "konami-viper.p911" << -1;
        QTest::newRow("unknown") << "" << "" << "" << "igspc.nothing" << -1;
        QTest::newRow("other capitals") << "" << "" << "" << "IGSPC.RF5-M102CN" << -1;
        QTest::newRow("empty") << "" << "" << "" << "" << -1;
    }

    void rowOf()
    {
        QFETCH(QString, search);
        QFETCH(QString, system);
        QFETCH(QString, librarySystem);
        QFETCH(QString, gameId);
        QFETCH(int, row);
        GameFilterModel filter;
        filter.setLibrary(m_library.get());
        QCOMPARE(filter.rowOf(gameId), int(idsOf(filter).indexOf(gameId)));
        m_library->setSystemFilter(librarySystem);
        filter.setSearch(search);
        filter.setSystemId(system);
        QCOMPARE(filter.rowOf(gameId), row);
        QCOMPARE(filter.contains(gameId), row >= 0);
        if (row >= 0)
            QCOMPARE(filter.gameIdAt(row), gameId);
        // Cleared again, every row is found where it shows.
        m_library->setSystemFilter(QString());
        filter.setSearch(QString());
        filter.setSystemId(QString());
        const QStringList ids = idsOf(filter);
        for (int shown = 0; shown < ids.size(); ++shown)
            QCOMPARE(filter.rowOf(ids[shown]), shown);
        QCOMPARE(filter.rowOf(gameId), int(ids.indexOf(gameId)));
    }

    // How a filter change reaches a view: not at all while the same rows pass (a view keeps
    // its delegates), as removals and insertions for a few stretches of rows, and as one new
    // layout for rows scattered over many stretches. The rows are right either way.
    void rowChanges_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("reported");
        QTest::newRow("every row passes on") << "" << "game" << "nothing";
        QTest::newRow("a word no row has, with more of it") << "zebra" << "zebra crossing" << "nothing";
        QTest::newRow("a few stretches leave") << "game" << "game 1" << "rows";
        QTest::newRow("a few stretches join") << "game 1" << "game" << "rows";
        QTest::newRow("every other row leaves") << "game" << "even" << "layout";
        QTest::newRow("every other row joins") << "odd" << "" << "layout";
    }

    void rowChanges()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, reported);
        // 4,000 games, "Game 0 Even", "Game 1 Odd" and so on: enough rows for every other row to
        // make one new layout the cheaper.
        QVariantList games;
        for (int game = 0; game < 4000; ++game)
            games << entry(QString("konami-viper.g%1").arg(game), QString("Game %1 %2").arg(game).arg(game % 2 ? "Odd" : "Even"));
        m_cores->useNativeSystem("konami-viper", games);
        GameLibraryModel library(m_cores.get());
        library.setSystemFilter("konami-viper");
        GameFilterModel filter;
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setLibrary(&library);
        filter.setSearch(from);
        QStringList order;
        for (const auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
            connect(&filter, signal, this, [&] { order << "rows"; });
        connect(&filter, &QAbstractItemModel::layoutChanged, this, [&] { order << "layout"; });
        connect(&filter, &QAbstractItemModel::modelReset, this, [&] { order << "reset"; });
        connect(&filter, &GameFilterModel::filtersChanged, this, [&] { order << "filters"; });
        connect(&filter, &GameFilterModel::countChanged, this, [&] { order << "count"; });
        filter.setSearch(to);

        QStringList expected;
        for (int row = 0; row < library.rowCount(); ++row) {
            if (library.index(row).data(GameLibraryModel::SearchTitleRole).toString().contains(to.trimmed(), Qt::CaseInsensitive))
                expected << library.index(row).data(GameLibraryModel::GameIdRole).toString();
        }
        QCOMPARE(idsOf(filter), expected);
        QCOMPARE(order.takeLast(), "count");
        QCOMPARE(order.takeLast(), "filters");
        // The count is announced once, after the filters.
        QVERIFY(!order.contains("count"));
        if (reported == "nothing")
            QVERIFY2(order.isEmpty(), qPrintable(order.join(' ')));
        else
            QVERIFY2(!order.isEmpty() && order.count(reported) == order.size(), qPrintable(order.join(' ')));
        for (int row = 0; row < expected.size(); ++row)
            QCOMPARE(filter.rowOf(expected[row]), row);
    }

    void lookups()
    {
        GameFilterModel filter;
        filter.setLibrary(m_library.get());
        QCOMPARE(filter.gameIdAt(0), "igspc.rf5-m102cn");
        QCOMPARE(filter.gameIdAt(3), "konami-viper.wcombat");
        QCOMPARE(filter.gameIdAt(-1), QString());
        QCOMPARE(filter.gameIdAt(filter.count()), QString());
        QVERIFY(filter.contains("konami-viper.wcombat"));
        QVERIFY(!filter.contains("KONAMI-VIPER.WCOMBAT"));
        QVERIFY(!filter.contains(QString()));
        // The proxy passes the library's role names on.
        QCOMPARE(filter.roleNames(), m_library->roleNames());
    }
};

QTEST_GUILESS_MAIN(tst_GameFilterModel)
#include "tst_gamefiltermodel.moc"
