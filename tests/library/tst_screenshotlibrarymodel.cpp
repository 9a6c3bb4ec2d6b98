// Every screenshot the front end knows of: the capture folder and the games' folders scanned once
// each, files given to the game with the longest prefix or to "Other screenshots", the period,
// system and search filters and the order, the active gate, deletion and the folder watch.
#include "librarytestsupport.h"
#include "screenshotlibrarymodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <ctime>

using namespace orvanel;
using namespace librarytest;

namespace {

// Noon of the fixed "today", in local time (TZ is fixed for the test).
const QDate kToday(2024, 6, 15);

// Writes the image and then stamps its modification time; the model's capturedAt, period filter
// and order all read that time.
void writeShot(const QString &path, const QDateTime &modified)
{
    QVERIFY(writeFile(path, "image"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Local date and time daysBefore days ahead of kToday; a negative count lies in the future, e.g.
// at(-3, 12) is 2024-06-18 12:00.
QDateTime at(int daysBefore, int hour, int minute = 0)
{
    return QDateTime(kToday.addDays(-daysBefore), QTime(hour, minute));
}

// A game source as the model reads it: browserTitle starts equal to title, and the gallery names a
// folder plus the file-name prefix that claims files for the game.
QVariantMap source(const QString &id, const QString &title, const QString &system, const QString &directory,
                   const QString &prefix)
{
    return QVariantMap{{"id", id},
                       {"title", title},
                       {"browserTitle", title},
                       {"systemId", system},
                       {"gallery", QVariantMap{{"directory", directory}, {"prefix", prefix}}}};
}

// File names in the model's current row order, after filters and sorting.
QStringList namesOf(const ScreenshotLibraryModel &model)
{
    QStringList names;
    for (int row = 0; row < model.count(); ++row)
        names << model.index(row).data(ScreenshotLibraryModel::FileNameRole).toString();
    return names;
}

QStringList titlesOf(const ScreenshotLibraryModel &model)
{
    QStringList titles;
    for (int row = 0; row < model.count(); ++row)
        titles << model.index(row).data(ScreenshotLibraryModel::GameTitleRole).toString();
    return titles;
}

} // namespace

class tst_ScreenshotLibraryModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    QString path(const QString &relative) const { return m_folder->filePath(relative); }
    QString captures() const { return path("captures"); }

    // The clock is pinned to 00:05 on kToday so the period filters never depend on the real date;
    // the tester is parented to the model, so it checks every change and is deleted along with it.
    std::unique_ptr<ScreenshotLibraryModel> makeModel()
    {
        auto model = std::make_unique<ScreenshotLibraryModel>();
        model->setClock([] { return QDateTime(kToday, QTime(0, 5)); });
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
        return model;
    }

    // The four images of the capture folder that the two games share.
    void writeSharedFolder()
    {
        // at(0, 0, 1) is 2024-06-15 00:01, the capturedAt text that rows expects for the first
        // row.
        writeShot(captures() + "/viper-raw-wcombat-0001.png", at(0, 0, 1));
        writeShot(captures() + "/igs-raw-pm3_m100cn-0001.png", at(2, 9));
        writeShot(captures() + "/igs-raw-unknown-0001.jpg", at(10, 9));
        // No source has a prefix for this name, so it lands under "Other screenshots".
        writeShot(captures() + "/uninstalled-game.png", at(40, 9));
    }

    QVariantList sharedSources() const
    {
        // Given as a "file:" URL while the tests pass the capture folder as a plain path; both
        // must name one folder, scanned once.
        const QString folder = QUrl::fromLocalFile(captures()).toString();
        return {source("konami-viper.wcombat-japan", "World Combat", "konami-viper", folder, "viper-raw-wcombat-"),
                source("igspc.pm3-m100cn", "Percussion Master 3", "igspc", folder, "igs-raw-pm3_m100cn-")};
    }

private slots:
    void initTestCase()
    {
        // POSIX "CST-8" is UTC+8; tzset applies it to this process, so local times and the
        // capturedAt texts come out the same on every machine.
        qputenv("TZ", "CST-8");
        tzset();
    }

    // A new temporary folder per test, deleted with everything in it by cleanup.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_folder.reset(); }

    void sharedCaptureFolder_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("titles");
        // Newest first by modification time: 0, 2, 10 and 40 days back.
        const QStringList newest{"viper-raw-wcombat-0001.png", "igs-raw-pm3_m100cn-0001.png", "igs-raw-unknown-0001.jpg",
                                 "uninstalled-game.png"};
        const QString other = "Other screenshots";
        QTest::newRow("all, newest first") << "" << "" << "newest" << newest
                                           << QStringList{"World Combat", "Percussion Master 3", other, other};
        // Upper-case search text still finds "World Combat", so matching ignores case.
        QTest::newRow("COMBAT") << "COMBAT" << "" << "newest" << QStringList{newest[0]} << QStringList{"World Combat"};
        QTest::newRow("uninstalled") << "uninstalled" << "" << "newest" << QStringList{newest[3]} << QStringList{other};
        // The unclaimed "igs-raw-unknown" file still passes the igspc filter (see the system check
        // in rows).
        QTest::newRow("system igspc") << "" << "igspc" << "newest" << QStringList{newest[1], newest[2]}
                                      << QStringList{"Percussion Master 3", other};
        QTest::newRow("oldest first") << "" << "" << "oldest"
                                      << QStringList{newest[3], newest[2], newest[1], newest[0]}
                                      << QStringList{other, other, "Percussion Master 3", "World Combat"};
        // The surrounding blanks are trimmed, and the text matches the game id rather than the
        // title.
        QTest::newRow("by game id, with blanks") << "  igspc.pm3-m100cn " << "" << "newest" << QStringList{newest[1]}
                                                 << QStringList{"Percussion Master 3"};
        QTest::newRow("by file name") << "unknown-0001" << "" << "newest" << QStringList{newest[2]} << QStringList{other};
        // The fallback title is searchable too, in lower case.
        QTest::newRow("by the other title") << "other screenshots" << "" << "newest" << QStringList{newest[2], newest[3]}
                                            << QStringList{other, other};
    }

    void sharedCaptureFolder()
    {
        QFETCH(QString, search);
        QFETCH(QString, system);
        QFETCH(QString, order);
        QFETCH(QStringList, names);
        QFETCH(QStringList, titles);
        writeSharedFolder();
        const auto model = makeModel();
        model->setDirectory(captures());
        model->setGames(sharedSources());
        QCOMPARE(model->totalCount(), 4);
        model->setSearchText(search);
        model->setSystemFilter(system);
        model->setSortOrder(order);
        QCOMPARE(namesOf(*model), names);
        QCOMPARE(titlesOf(*model), titles);
        // totalCount counts every scanned file whatever the filters, so it stays 4 in every row of
        // the data.
        QCOMPARE(model->totalCount(), 4);
    }

    void rows()
    {
        writeSharedFolder();
        const auto model = makeModel();
        model->setDirectory(captures());
        model->setGames(sharedSources());
        // The roles start at Qt::UserRole + 1, which is 257.
        QCOMPARE(model->roleNames(), (QHash<int, QByteArray>{{257, "fileUrl"}, {258, "fileName"}, {259, "gameTitle"},
                                                             {260, "systemId"}, {261, "capturedAt"}}));
        // capturedAt is local time as "yyyy-MM-dd HH:mm"; the 00:01 stamp of the newest file gives
        // "2024-06-15 00:01".
        const QVariantMap first{{"fileUrl", QUrl::fromLocalFile(captures() + "/viper-raw-wcombat-0001.png")},
                                {"fileName", "viper-raw-wcombat-0001.png"},
                                {"gameTitle", "World Combat"},
                                {"systemId", "konami-viper"},
                                {"capturedAt", "2024-06-15 00:01"}};
        QCOMPARE(model->screenshotAt(0), first);
        // Every role of row 0 must give the same value as the map from screenshotAt.
        for (auto it = first.begin(); it != first.end(); ++it)
            QCOMPARE(model->index(0).data(model->roleNames().key(it.key().toLatin1())), it.value());
        // A file of no game takes its system from its prefix, or none.
        QCOMPARE(model->screenshotAt(2).value("systemId").toString(), "igspc");
        QCOMPARE(model->screenshotAt(3).value("systemId").toString(), QString());
        // Rows outside 0..count-1 give an empty map rather than failing.
        QVERIFY(model->screenshotAt(-1).isEmpty());
        QVERIFY(model->screenshotAt(4).isEmpty());
        // 262 is one past the last role, so it gives an invalid QVariant.
        QVERIFY(!model->index(0).data(262).isValid());
        QCOMPARE(model->directoryUrl(), QUrl::fromLocalFile(captures()));
        QVERIFY(model->directoryExists());
    }

    // The longest matching prefix wins, of equal ones the earlier source; an empty prefix
    // claims nothing; a missing "browserTitle" shows "title", an empty one shows empty.
    void attribution()
    {
        const QString folder = path("games");
        writeShot(folder + "/viper-raw-p911-1.png", at(0, 1));
        writeShot(folder + "/viper-raw-p911__2.png", at(0, 2));
        // Matches both "viper-raw-" and "viper-raw-p911ac-"; the longer one wins, so this file
        // shows "Police 911 AC".
        writeShot(folder + "/viper-raw-p911ac-3.png", at(0, 3));
        // Only "viper-raw-" matches, so the file goes to "Short".
        writeShot(folder + "/viper-raw-4.png", at(0, 4));
        QVariantMap noBrowserTitle = source("konami-viper.p911ac", "Police 911 AC", "konami-viper", folder, "viper-raw-p911ac-");
        noBrowserTitle.remove("browserTitle");
        QVariantMap emptyTitle = source("konami-viper.p911", "Police 911", "konami-viper", folder, "viper-raw-p911-");
        // Present but empty, so this source's files show an empty title instead of falling back to
        // "title".
        emptyTitle.insert("browserTitle", "");
        const auto model = makeModel();
        // emptyTitle and twin share a prefix; emptyTitle comes first, so it is the one that claims
        // their files.
        model->setGames({source("konami-viper.short", "Short", "konami-viper", folder, "viper-raw-"),
                         emptyTitle,
                         source("konami-viper.twin", "Twin", "konami-viper", folder, "viper-raw-p911-"),
                         noBrowserTitle,
                         source("konami-viper.none", "None", "konami-viper", folder, "")});
        QCOMPARE(namesOf(*model), (QStringList{"viper-raw-4.png", "viper-raw-p911ac-3.png", "viper-raw-p911__2.png",
                                               "viper-raw-p911-1.png"}));
        QCOMPARE(titlesOf(*model), (QStringList{"Short", "Police 911 AC", "", ""}));
        model->setSearchText(" Police 911 konami-viper.p911 ");
        QCOMPARE(namesOf(*model), (QStringList{"viper-raw-p911__2.png", "viper-raw-p911-1.png"}));

        // A source without a prefix claims nothing: its folder's images are other screenshots.
        model->setSearchText(QString());
        model->setGames({source("konami-viper.none", "None", "konami-viper", folder, "")});
        // QStringList(4, text) is four copies of the same text.
        QCOMPARE(titlesOf(*model), QStringList(4, "Other screenshots"));
    }

    // "week" at 00:05 keeps a file of 00:00 six days before and drops one of a minute earlier;
    // a future file passes every period.
    void periods_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("any") << "any" << QStringList{"future", "today", "six-days", "seven-days", "month-edge", "old"};
        QTest::newRow("today") << "today" << QStringList{"future", "today"};
        QTest::newRow("week") << "week" << QStringList{"future", "today", "six-days"};
        QTest::newRow("month") << "month" << QStringList{"future", "today", "six-days", "seven-days", "month-edge"};
    }

    void periods()
    {
        QFETCH(QString, period);
        QFETCH(QStringList, names);
        // With the clock at 2024-06-15 00:05, each period starts at midnight: today at 06-15
        // 00:00, week six days back at 06-09 00:00, month 29 days back at 05-17 00:00; seven-days
        // (06-08 23:59) and old (05-16 23:59) sit one minute before the last two.
        writeShot(path("c/future.png"), at(-3, 12));
        writeShot(path("c/today.png"), at(0, 0));
        writeShot(path("c/six-days.png"), at(6, 0));
        writeShot(path("c/seven-days.png"), at(7, 23, 59));
        writeShot(path("c/month-edge.png"), at(29, 0));
        writeShot(path("c/old.png"), at(30, 23, 59));
        const auto model = makeModel();
        model->setDirectory(path("c"));
        // Spied only after the directory is set; "any" must be the default, as choosing it again
        // emits nothing.
        QSignalSpy filters(model.get(), &ScreenshotLibraryModel::filtersChanged);
        model->setPeriodFilter(period);
        QStringList shown = namesOf(*model);
        shown.replaceInStrings(".png", "");
        QCOMPARE(shown, names);
        QCOMPARE(filters.size(), period == "any" ? 0 : 1);
        // Texts outside the four are ignored.
        model->setPeriodFilter("Week");
        model->setPeriodFilter("year");
        QCOMPARE(model->periodFilter(), period);
        QCOMPARE(filters.size(), period == "any" ? 0 : 1);
    }

    void tiesSortByPath()
    {
        // Three files with one timestamp; their order can only come from their paths.
        for (const char *name : {"b.png", "a.png", "c.png"})
            writeShot(path(QString("c/") + name), at(1, 10));
        writeShot(path("c/z.png"), at(3, 10));
        const auto model = makeModel();
        model->setDirectory(path("c"));
        QCOMPARE(namesOf(*model), (QStringList{"a.png", "b.png", "c.png", "z.png"}));
        model->setSortOrder("oldest");
        // Ties stay in path order when the order flips; only the older z.png moves.
        QCOMPARE(namesOf(*model), (QStringList{"z.png", "a.png", "b.png", "c.png"}));
        QSignalSpy filters(model.get(), &ScreenshotLibraryModel::filtersChanged);
        // "Newest" differs in case from the accepted value, so it is ignored, and setting "oldest"
        // again changes nothing.
        model->setSortOrder("Newest");
        model->setSortOrder("oldest");
        QCOMPARE(filters.size(), 0);
        QCOMPARE(model->sortOrder(), "oldest");
    }

    // A folder named as a path and as a "file:" URL, and a link to an image, list each file once;
    // links, hidden and special files are left out.
    void foldersOnce()
    {
        writeShot(path("c/a.png"), at(1, 10));
        // Hidden, so it is skipped.
        writeShot(path("c/.hidden.png"), at(1, 10));
        // A symbolic link to a.png must not list the same image a second time.
        QVERIFY(QFile::link(path("c/a.png"), path("c/link.png")));
        // A directory with an image extension is a special file and is left out.
        QVERIFY(QDir().mkpath(path("c/folder.png")));
        const auto model = makeModel();
        // The trailing slash, the "file:" URL and "./c" below all name the same folder; "zz"
        // claims no file.
        model->setDirectory(path("c") + "/");
        model->setGames({source("g", "G", "s", QUrl::fromLocalFile(path("c")).toString(), "zz"),
                         source("h", "H", "s", path("./c"), "zz")});
        QCOMPARE(namesOf(*model), QStringList{"a.png"});
        QCOMPARE(model->totalCount(), 1);
    }

    void directory_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("url");
        QTest::addColumn<bool>("exists");
        // "~" becomes the capture folder at the replace below.
        QTest::newRow("folder") << "~" << true << true;
        QTest::newRow("file URL") << "file://~" << true << true;
        QTest::newRow("missing folder") << "~/missing" << true << false;
        // A relative path and a web address both give no directory URL at all; a missing absolute
        // folder gives a URL but does not exist.
        QTest::newRow("relative") << "captures" << false << false;
        QTest::newRow("web address") << "https://example.org/c" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void directory()
    {
        QFETCH(QString, directory);
        QFETCH(bool, url);
        QFETCH(bool, exists);
        writeShot(captures() + "/a.png", at(1, 1));
        writeShot(path("game/b.png"), at(1, 2));
        directory.replace("~", captures());
        const auto model = makeModel();
        model->setDirectory(directory);
        model->setGames({source("g", "G", "s", path("game"), "b")});
        QCOMPARE(model->directoryUrl().isEmpty(), !url);
        QCOMPARE(model->directoryExists(), exists);
        // The games' folders are scanned whatever the capture folder is.
        QCOMPARE(namesOf(*model), exists ? (QStringList{"b.png", "a.png"}) : QStringList{"b.png"});
    }

    // Inactive, the model never scans and keeps its rows; turned on, it scans at once.
    void activeGate()
    {
        writeShot(path("c/a.png"), at(1, 1));
        const auto model = makeModel();
        model->setDirectory(path("c"));
        QCOMPARE(model->count(), 1);
        QSignalSpy active(model.get(), &ScreenshotLibraryModel::activeChanged);
        model->setActive(false);
        // A second call with the same value emits nothing.
        model->setActive(false);
        QCOMPARE(active.size(), 1);
        writeShot(path("c/b.png"), at(1, 2));
        // Neither an explicit reload nor waiting three reload delays scans while inactive.
        model->reload();
        QTest::qWait(3 * ScreenshotLibraryModel::kReloadDelayMs);
        QCOMPARE(model->count(), 1);
        model->setGames({source("g", "G", "s", path("c"), "b")});
        // New sources do not trigger a scan while inactive, so the count stays at the single old
        // file.
        QCOMPARE(model->totalCount(), 1);
        model->setActive(true);
        QCOMPARE(model->count(), 2);
        // The first scan after activation claims b.png for G through its prefix "b".
        QCOMPARE(titlesOf(*model), (QStringList{"G", "Other screenshots"}));
    }

    // A scan that finds the same captures only announces the count; a file deleted outside
    // leaves about 120 ms later, one deleted here at once.
    void scansAndDeletion()
    {
        // Hours 0, 1 and 2 a day back, so newest first is 2, 1, 0.
        for (int i = 0; i < 3; ++i)
            writeShot(path(QString("c/%1.png").arg(i)), at(1, i));
        const auto model = makeModel();
        model->setDirectory(path("c"));
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy count(model.get(), &ScreenshotLibraryModel::countChanged);
        // The same three files again: no reset, but countChanged still fires once.
        model->reload();
        QCOMPARE(resets.size(), 0);
        QCOMPARE(count.size(), 1);

        // A deletion requested here removes the file and resets the model at once.
        QVERIFY(model->removeScreenshot(QUrl::fromLocalFile(path("c/1.png"))));
        QCOMPARE(namesOf(*model), (QStringList{"2.png", "0.png"}));
        QCOMPARE(resets.size(), 1);
        QVERIFY(!QFile::exists(path("c/1.png")));

        QVERIFY(QFile::remove(path("c/0.png")));
        // Deleted outside the model, the file drops out only after the folder watch rescans, so
        // the check polls.
        QTRY_COMPARE(namesOf(*model), QStringList{"2.png"});

        // Only shown files are deleted: one filtered out stays on the disk.
        writeShot(path("c/kept.png"), at(1, 9));
        model->setSearchText("2.png");
        // kept.png is scanned in but hidden by the search: total 2, shown 1.
        QTRY_COMPARE(model->totalCount(), 2);
        QCOMPARE(model->indexOf(QUrl::fromLocalFile(path("c/kept.png"))), -1);
        // Only a shown row can be deleted; the refusal sets the error and leaves the file on disk.
        QVERIFY(!model->removeScreenshot(QUrl::fromLocalFile(path("c/kept.png"))));
        QCOMPARE(model->error(), "This screenshot is no longer in the gallery.");
        QVERIFY(QFile::exists(path("c/kept.png")));
        // A non-local URL is refused as well.
        QVERIFY(!model->removeScreenshot(QUrl("https://example.org/c/2.png")));
        model->clearError();
        QCOMPARE(model->error(), QString());

        // A removal the file system refuses.
        QVERIFY(QFile::remove(path("c/2.png")));
        // A non-empty directory now stands where the file was; the call below comes before any
        // rescan, so the row is still shown and the delete fails in the file system.
        QVERIFY(QDir().mkpath(path("c/2.png/inside")));
        QVERIFY(!model->removeScreenshot(QUrl::fromLocalFile(path("c/2.png"))));
        QVERIFY(model->error().startsWith("Could not delete screenshot: "));
    }

    // Changes of the watched folders arrive as one scan shortly after the last of them.
    void followsTheFolders()
    {
        const auto model = makeModel();
        // The folder does not exist yet; the watch must notice it once the writes below create it.
        model->setDirectory(path("later/c"));
        QCOMPARE(model->count(), 0);
        QVERIFY(!model->directoryExists());
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        for (int i = 0; i < 5; ++i)
            writeShot(path(QString("later/c/%1.png").arg(i)), at(1, i));
        QTRY_COMPARE(model->count(), 5);
        QVERIFY(model->directoryExists());
        // Waiting three reload delays lets any late scans land before the resets are counted.
        QTest::qWait(3 * ScreenshotLibraryModel::kReloadDelayMs);
        // Five writes must be merged into fewer than five resets.
        QVERIFY2(resets.size() < 5, qPrintable(QString::number(resets.size())));
    }

    // A folder beside the watched one that never rests (a busy temporary folder) holds the
    // rescan off only briefly: the page still learns that its folder has gone.
    void busyNeighbourFolder()
    {
        writeShot(path("c/a.png"), at(1, 1));
        const auto model = makeModel();
        model->setDirectory(path("c"));
        QCOMPARE(model->count(), 1);
        QTimer churn;
        int written = 0;
        // Every 20 ms one of two files beside the watched folder is replaced, so the parent folder
        // never stays still.
        QObject::connect(&churn, &QTimer::timeout, [&] {
            QFile::remove(path(QString("busy-%1").arg(written % 2)));
            writeFile(path(QString("busy-%1").arg(++written % 2)), "x");
        });
        churn.start(20);
        QVERIFY(QDir(path("c")).removeRecursively());
        // Even under that churn, the loss of the folder must show within three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(model->count(), 0, 3000);
        QVERIFY(!model->directoryExists());
    }

    void retranslate()
    {
        writeShot(path("c/a.png"), at(1, 1));
        const auto model = makeModel();
        model->setDirectory(path("c"));
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy count(model.get(), &ScreenshotLibraryModel::countChanged);
        // A retranslation re-announces every row with one reset and one countChanged, so texts
        // such as "Other screenshots" are read again.
        model->retranslate();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(count.size(), 1);
    }
};

// No GUI application is needed; the model only scans files.
QTEST_GUILESS_MAIN(tst_ScreenshotLibraryModel)
#include "tst_screenshotlibrarymodel.moc"
