// The library roots: adding (cleaned paths, duplicates by path and system), removing and switching
// roots, the folders' presence and the delayed check, and the document "library/roots" as the
// sqlite3 command line sees it, damaged and locked included.
#include "gamefilestore.h"
#include "librarytestsupport.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUuid>

using namespace orvanel;
using namespace librarytest;

namespace {

// Joins each root's path with its system filter in brackets when one is set, so a test can compare
// path and filter as one string, e.g. "<base>/Arcade [igspc]"; an empty filter adds nothing.
QStringList pathsOf(const GameFileStore &store)
{
    QStringList paths;
    for (const GameFileStore::Root &root : store.roots())
        paths << root.path + (root.systemFilter.isEmpty() ? QString() : " [" + root.systemFilter + "]");
    return paths;
}

// Reads the "roots" array of the stored document; a document with no "roots" key gives an empty
// array, because a missing key yields an undefined value whose toArray() is empty.
const QJsonArray storedRoots()
{
    return storedOrNone("library/roots").value("roots").toArray();
}

} // namespace

// Each slot gets a fresh LibraryEnvironment from init and loses it in cleanup, so no stored
// document or folder carries over from one test to the next.
class tst_GameFileStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryEnvironment> m_environment;

    // Gives a path under the environment's "games" directory; it creates nothing, so names such as
    // Missing, Other or Later stay absent until a test makes them.
    QString folder(const QString &name) const { return m_environment->path("games/" + name); }

private slots:
    void init()
    {
        m_environment = std::make_unique<LibraryEnvironment>();
        // Only Arcade exists when a test starts, which is why its rows report as available and
        // Missing reports as absent.
        QDir().mkpath(folder("Arcade"));
    }

    void cleanup() { m_environment.reset(); }

    void roles()
    {
        GameFileStore store;
        // For the rest of the slot, the tester checks every change signal and index against the
        // item-model contract and fails the test on any breach.
        QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.addRoot(QUrl::fromLocalFile(folder("Arcade")), "igspc");
        // The roles start one past Qt::UserRole (256) and run in this order: rootId, path,
        // rootEnabled, available, systemFilter.
        QCOMPARE(store.roleNames(), (QHash<int, QByteArray>{{257, "rootId"}, {258, "path"}, {259, "rootEnabled"},
                                                            {260, "available"}, {261, "systemFilter"}}));
        const QModelIndex row = store.index(0);
        const QString id = row.data(GameFileStore::RootIdRole).toString();
        // The id is a UUID in its 36-character text form, with no braces and in lower case.
        QCOMPARE(id.size(), 36);
        QVERIFY(!QUuid::fromString(id).isNull());
        QVERIFY(!id.contains('{'));
        QCOMPARE(id, id.toLower());
        QCOMPARE(row.data(GameFileStore::PathRole).toString(), folder("Arcade"));
        QCOMPARE(row.data(GameFileStore::RootEnabledRole), QVariant(true));
        QCOMPARE(row.data(GameFileStore::AvailableRole), QVariant(true));
        QCOMPARE(row.data(GameFileStore::SystemFilterRole).toString(), "igspc");
        // A role past the last one and a row past the end both give an invalid QVariant rather
        // than a default value.
        QVERIFY(!row.data(262).isValid());
        QVERIFY(!store.index(1).data(GameFileStore::PathRole).isValid());
        // Rows are editable, and as a flat list a row has no children.
        QVERIFY(store.flags(row) & Qt::ItemIsEditable);
        QCOMPARE(store.rowCount(row), 0);
        QCOMPARE(store.rootCount(), 1);
    }

    void addRoots_data()
    {
        QTest::addColumn<QStringList>("added"); // "path|system" in order; a path "~" stands for the test folder
        QTest::addColumn<QStringList>("roots");
        QTest::newRow("trailing separator is the same folder") << QStringList{"~/Arcade|", "~/Arcade/|"}
                                                              << QStringList{"~/Arcade"};
        QTest::newRow("another system is another root") << QStringList{"~/Arcade|", "~/Arcade/|igspc"}
                                                        << QStringList{"~/Arcade", "~/Arcade [igspc]"};
        QTest::newRow("paths compare case-sensitively") << QStringList{"~/Arcade|", "~/arcade|"}
                                                        << QStringList{"~/Arcade", "~/arcade"};
        QTest::newRow("dot parts are cleaned") << QStringList{"~/x/../Arcade/./|", "~/Arcade|"}
                                               << QStringList{"~/Arcade"};
        QTest::newRow("doubled separators") << QStringList{"~//Arcade|"} << QStringList{"~/Arcade"};
        // An empty path and a relative path are refused: they add no row, emit no signal and write
        // no document.
        QTest::newRow("empty folder") << QStringList{"|"} << QStringList();
        QTest::newRow("relative folder") << QStringList{"games/Arcade|"} << QStringList();
    }

    void addRoots()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, roots);
        const QString base = m_environment->path("games");
        GameFileStore store;
        QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&store, &GameFileStore::rootsChanged);
        for (const QString &line : added) {
            QString path = line.section('|', 0, 0);
            path.replace("~", base);
            // Absolute paths become file URLs; anything else is parsed as a plain URL, so the
            // store receives a URL that names no absolute local folder.
            const QUrl url = path.startsWith('/') ? QUrl::fromLocalFile(path) : QUrl(path);
            store.addRoot(url, line.section('|', 1));
        }
        QStringList expected = roots;
        expected.replaceInStrings("~", base);
        QCOMPARE(pathsOf(store), expected);
        // One rootsChanged for each root actually added: with "~/Arcade" then "~/Arcade/", two
        // calls give one root and one signal.
        QCOMPARE(changed.size(), expected.size());
        // Written in the order added, the switch on; presence is never stored.
        const QJsonArray stored = storedRoots();
        QCOMPARE(stored.size(), expected.size());
        for (int i = 0; i < stored.size(); ++i) {
            const QJsonObject root = stored[i].toObject();
            // QJsonObject::keys() is sorted, so this demands exactly these four keys with no
            // "available" among them.
            QCOMPARE(root.keys(), (QStringList{"enabled", "id", "path", "systemFilter"}));
            QCOMPARE(root["path"].toString(), store.roots()[i].path);
            QCOMPARE(root["id"].toString(), store.roots()[i].rootId);
            QCOMPARE(root["enabled"].toBool(), true);
        }
        // With nothing added, no document has to exist, so the format version is checked only
        // after a write.
        if (!expected.isEmpty())
            QCOMPARE(storedDocument("library/roots")["formatVersion"].toInt(), 1);
    }

    // A stored path is taken as it is; the comparison cleans it, so adding the clean form is
    // still a duplicate. Damaged elements are dropped; "enabled" defaults to on.
    void loadsStoredRoots()
    {
        const QString arcade = folder("Arcade");
        // Of these seven elements only the first three survive. The empty id is kept, while an
        // element with no path, a path that is not a string, an "enabled" that is not a bool, and
        // a non-object are all dropped.
        seedDocument("library/roots",
                     {{"formatVersion", 7},
                      {"keep", "me"},
                      {"roots", QJsonArray{QJsonObject{{"id", "a"}, {"path", arcade + "/"}},
                                           QJsonObject{{"id", "b"}, {"path", folder("Missing")}, {"enabled", false},
                                                       {"systemFilter", "igspc"}},
                                           QJsonObject{{"id", ""}, {"path", arcade}},
                                           QJsonObject{{"id", "c"}},
                                           QJsonObject{{"id", "d"}, {"path", 5}},
                                           QJsonObject{{"id", "e"}, {"path", arcade}, {"enabled", "no"}},
                                           "not an object"}}});
        GameFileStore store;
        // The stored trailing separator stays as it was, and rows one and three both load although
        // they clean to the same folder.
        QCOMPARE(pathsOf(store), (QStringList{arcade + "/", folder("Missing") + " [igspc]", arcade}));
        QCOMPARE(store.index(0).data(GameFileStore::AvailableRole).toBool(), true);
        QCOMPARE(store.index(1).data(GameFileStore::AvailableRole).toBool(), false);
        QCOMPARE(store.index(1).data(GameFileStore::RootEnabledRole).toBool(), false);
        QCOMPARE(store.index(2).data(GameFileStore::RootEnabledRole).toBool(), true);
        // The clean Arcade path matches an existing root once that root's path is cleaned, so the
        // count stays at 3 and the document is left alone.
        store.addRoot(QUrl::fromLocalFile(arcade), QString());
        QCOMPARE(store.rootCount(), 3);
        QCOMPARE(storedDocument("library/roots")["formatVersion"].toInt(), 7); // nothing written

        // The first write after loading sets formatVersion to 1, keeps the unknown "keep" key and
        // stores only the rows still held, so the dropped elements are gone.
        store.removeRoot(2);
        const QJsonObject stored = storedDocument("library/roots");
        QCOMPARE(stored["formatVersion"].toInt(), 1);
        QCOMPARE(stored["keep"].toString(), "me");
        QCOMPARE(stored["roots"].toArray().size(), 2);
        QCOMPARE(stored["roots"][0]["path"].toString(), arcade + "/");
    }

    void removeAndSwitch()
    {
        GameFileStore store;
        QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.addRoot(QUrl::fromLocalFile(folder("Arcade")));
        store.addRoot(QUrl::fromLocalFile(folder("Other")));
        QSignalSpy changed(&store, &GameFileStore::rootsChanged);
        QSignalSpy rows(&store, &QAbstractItemModel::dataChanged);

        // Switching a root changes only that row's enabled role: it emits no rootsChanged, but the
        // new value is written at once.
        store.setRootEnabled(1, false);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][2].value<QList<int>>(), QList<int>{GameFileStore::RootEnabledRole});
        QCOMPARE(storedRoots()[1]["enabled"].toBool(), false);

        // The current value, a row out of range or another role change nothing and write nothing.
        refuseWrites();
        // Any save attempt from here on would warn and fail the test, so each of the calls below
        // must skip writing entirely.
        QTest::failOnWarning(QRegularExpression("Cannot save"));
        store.setRootEnabled(1, false);
        store.setRootEnabled(2, true);
        store.setRootEnabled(-1, true);
        store.removeRoot(2);
        store.removeRoot(-1);
        // Setting the current value through setData still returns true. Other roles and an index
        // out of range return false, since only the enabled switch is editable.
        QVERIFY(store.setData(store.index(1), false, GameFileStore::RootEnabledRole));
        QVERIFY(!store.setData(store.index(1), "igspc", GameFileStore::SystemFilterRole));
        QVERIFY(!store.setData(store.index(1), "/elsewhere", GameFileStore::PathRole));
        QVERIFY(!store.setData(store.index(5), true, GameFileStore::RootEnabledRole));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(store.rootCount(), 2);
        allowWrites();

        // setData takes the same path as setRootEnabled: one dataChanged and an immediate write.
        QVERIFY(store.setData(store.index(1), true, GameFileStore::RootEnabledRole));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(storedRoots()[1]["enabled"].toBool(), true);
        // Removing a row changes the list of roots, so unlike a switch it emits rootsChanged.
        store.removeRoot(0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(pathsOf(store), QStringList{folder("Other")});
        QCOMPARE(storedRoots().size(), 1);
    }

    // A folder made after start-up shows as missing until a check; two checks within the delay
    // check once.
    void rescan()
    {
        GameFileStore store;
        // Presence is read when a root is added and not again until a rescan, so a folder made
        // later still reads as missing.
        store.addRoot(QUrl::fromLocalFile(folder("Later")));
        QCOMPARE(store.index(0).data(GameFileStore::AvailableRole).toBool(), false);
        QVERIFY(QDir().mkpath(folder("Later")));
        QCOMPARE(store.index(0).data(GameFileStore::AvailableRole).toBool(), false);

        QSignalSpy scanning(&store, &GameFileStore::scanningChanged);
        QSignalSpy rows(&store, &QAbstractItemModel::dataChanged);
        QElapsedTimer clock;
        clock.start();
        // rescan raises scanning at once and starts a delayed check; a second call while one is
        // pending emits no new scanningChanged and leads to one check.
        store.rescan();
        QVERIFY(store.scanning());
        store.rescan();
        QCOMPARE(scanning.size(), 1);
        // QTRY_COMPARE runs the event loop until the timer's check ends scanning, which is the
        // second scanningChanged.
        QTRY_COMPARE(scanning.size(), 2);
        QVERIFY(clock.elapsed() >= 300); // the delay of about 350 ms, never much shorter
        QVERIFY(!store.scanning());
        // Only the row whose presence changed is reported, and only with AvailableRole.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][2].value<QList<int>>(), QList<int>{GameFileStore::AvailableRole});
        QCOMPARE(store.index(0).data(GameFileStore::AvailableRole).toBool(), true);

        // A file of the folder's name is no folder.
        QVERIFY(QDir(folder("Later")).removeRecursively());
        // A regular file now sits at the folder's path; the check must want a directory, not just
        // an existing path.
        QVERIFY(writeFile(folder("Later"), "x"));
        store.rescan();
        QTRY_VERIFY(!store.scanning());
        QCOMPARE(store.index(0).data(GameFileStore::AvailableRole).toBool(), false);
    }

    // After a failed read the stored roots are read again at the next save, and the changes made
    // since are applied to them; while the read still fails, nothing is written.
    void saveAfterAFailedRead()
    {
        seedDocument("library/roots", {});
        // Plain JSON that fails to parse, written through the command line, makes the store's read
        // fail; the read happens in the constructor, so the warning is expected before
        // construction.
        sqlite("UPDATE documents SET payload='[broken' WHERE key='library/roots';");
        const QString damaged = "Invalid frontend document; original record retained";
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Cannot read library roots: " + damaged));
        GameFileStore store;
        QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Cannot save library roots: " + damaged));
        // The save re-reads the document, fails again and warns; the new root stays in memory and
        // the stored payload is untouched.
        store.addRoot(QUrl::fromLocalFile(folder("New")));
        QCOMPARE(store.rootCount(), 1);
        QCOMPARE(sqlite("SELECT payload FROM documents WHERE key='library/roots';"), "[broken");

        const QString stored = QJsonDocument(QJsonObject{
            {"roots", QJsonArray{QJsonObject{{"id", "kept"}, {"path", folder("Arcade")}},
                                 QJsonObject{{"id", "old"}, {"path", folder("Old")}, {"enabled", true}}}}}).toJson(QJsonDocument::Compact);
        // Repairs the record behind the store's back, so the next save's read succeeds.
        sqlite("UPDATE documents SET payload='" + stored + "' WHERE key='library/roots';");
        QSignalSpy changed(&store, &GameFileStore::rootsChanged);
        // Row 0 was New when this call was made; after the read merges the stored roots in, New
        // follows them as row 2 and is the root switched off, while the stored roots keep their
        // ids and order.
        store.setRootEnabled(0, false);
        QCOMPARE(pathsOf(store), (QStringList{folder("Arcade"), folder("Old"), folder("New")}));
        QCOMPARE(store.index(2).data(GameFileStore::RootEnabledRole).toBool(), false);
        // Presence is computed for the merged rows as well; Arcade exists.
        QCOMPARE(store.index(0).data(GameFileStore::AvailableRole).toBool(), true);
        QCOMPARE(changed.size(), 1);
        const QJsonArray roots = storedRoots();
        QCOMPARE(roots.size(), 3);
        QCOMPARE(roots[0]["id"].toString(), "kept");
        QCOMPARE(roots[2]["enabled"].toBool(), false);

        // From here on, saves are ordinary ones.
        store.removeRoot(1);
        // This save writes the in-memory list directly, with no read merging anything back.
        QCOMPARE(storedRoots().size(), 2);
    }

    // Another process holds the write lock: the change warns and stays, the next save writes it.
    void writeLockHeldElsewhere()
    {
        GameFileStore store;
        store.addRoot(QUrl::fromLocalFile(folder("Arcade")));
        WriteLockHolder lock;
        QVERIFY(lock.acquire());
        // The warning starts with the database's lock error; the new root stays in memory while
        // the stored array keeps one element.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot save library roots: database is locked"));
        store.addRoot(QUrl::fromLocalFile(folder("Second")));
        QCOMPARE(store.rootCount(), 2);
        QCOMPARE(storedRoots().size(), 1);
        lock.release();
        // Any later save writes the whole list, so Second and the switch land together.
        store.setRootEnabled(0, false);
        const QJsonArray roots = storedRoots();
        QCOMPARE(roots.size(), 2);
        QCOMPARE(roots[1]["path"].toString(), folder("Second"));
        QCOMPARE(roots[0]["enabled"].toBool(), false);
    }
};

// The test runs with a core application and no GUI; its event loop drives the store's timer during
// QTRY waits.
QTEST_GUILESS_MAIN(tst_GameFileStore)
#include "tst_gamefilestore.moc"
