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
