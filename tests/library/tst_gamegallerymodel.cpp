// One game's screenshots: which files of its folder are listed (prefix, the Viper alternate,
// extensions, hidden files, links, special files), their order, deletion, and the folder watch:
// files that come and go, the folder removed and made again, an unchanged reload.
#include "gamegallerymodel.h"
#include "librarytestsupport.h"
#include "screenshotrules.h"
#include "specialfiles.h"

#include <QAbstractItemModelTester>
#include <QFileSystemWatcher>
#include <QSignalSpy>

using namespace orvanel;
using namespace librarytest;

namespace {

// A file with a modification time minutes after a fixed start, so that the order is known.
void writeShot(const QString &path, int minute)
{
    // The placeholder bytes are written first; the modification time can only be set on the file
    // once it exists.
    QVERIFY(writeFile(path, "image"));
    QFile file(path);
    // QFileDevice::setFileTime works only on an open file, so the file is reopened read-write
    // here.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The time is the given minute of one fixed hour in UTC, so a larger minute means a newer
    // file. QTime rejects minutes above 59, which bounds how many files one sequence can order.
    QVERIFY(file.setFileTime(QDateTime(QDate(2024, 1, 1), QTime(10, minute), Qt::UTC), QFileDevice::FileModificationTime));
}

// Reads the file name of each row in row order, so a comparison checks both which files are listed
// and in what order.
QStringList namesOf(const GameGalleryModel &model)
{
    QStringList names;
    for (int row = 0; row < model.count(); ++row)
        names << model.index(row).data(GameGalleryModel::FileNameRole).toString();
    return names;
}

// Builds the map setGallery takes: a directory, as a path or a URL string, and a file-name prefix.
// The hotkey member is never varied here.
QVariantMap gallery(const QString &directory, const QString &prefix)
{
    return QVariantMap{{"directory", directory}, {"prefix", prefix}, {"hotkey", "F12"}};
}

} // namespace

// Each test function gets a new temporary folder from init and loses it in cleanup, so files
// written by one never show up in another.
class tst_GameGalleryModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    // Valid only between init and cleanup, while m_folder holds a folder.
    QString path(const QString &relative) const { return m_folder->filePath(relative); }

private slots:
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_folder.reset(); }

    // Files are written in list order at minutes 0, 1, 2 and so on, so the last file of a row is
    // the newest and "listed" gives the expected order.
    void listing_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("systemId");
        QTest::addColumn<QStringList>("listed"); // newest first
        // Only the .png, .JPEG, .Bmp and .jpg files stay, so extensions match regardless of case.
        // The upper-case prefix, gif, webp, jpe, another prefix and a name without an extension
        // drop out. Newest first, file 8 (minute 7) leads and file 1 (minute 0) ends the list.
        QTest::newRow("prefix and extensions")
            << QStringList{"igs-raw-pm3_m100cn-1.png", "IGS-RAW-pm3_m100cn-2.png", "igs-raw-pm3_m100cn-3.JPEG",
                           "igs-raw-pm3_m100cn-4.gif", "igs-raw-pm3_m100cn-5.webp", "igs-raw-pm3_m100cn-6.jpe",
                           "igs-raw-pm3_m100cn-7.Bmp", "igs-raw-pm3_m100cn-8.jpg", "other-9.png", "igs-raw-pm3_m100cn-10"}
            << "igs-raw-pm3_m100cn-" << "igspc"
            << QStringList{"igs-raw-pm3_m100cn-8.jpg", "igs-raw-pm3_m100cn-7.Bmp", "igs-raw-pm3_m100cn-3.JPEG",
                           "igs-raw-pm3_m100cn-1.png"};
        // With the Viper system id, a name whose prefix ends in two underscores instead of the
        // dash also counts. File 2 is newer, so it comes first.
        QTest::newRow("viper alternate") << QStringList{"viper-raw-wcombat-0001.png", "viper-raw-wcombat__0002.PNG"}
                                         << "viper-raw-wcombat-" << "konami-viper"
                                         << QStringList{"viper-raw-wcombat__0002.PNG", "viper-raw-wcombat-0001.png"};
        // Under another system the underscore name is dropped and only the dash name stays.
        QTest::newRow("alternate for Viper only") << QStringList{"viper-raw-wcombat-0001.png", "viper-raw-wcombat__0002.PNG"}
                                                  << "viper-raw-wcombat-" << "igspc"
                                                  << QStringList{"viper-raw-wcombat-0001.png"};
        // This id differs from the Viper one only in case, and that is enough to lose the
        // alternate, so nothing matches.
        QTest::newRow("system is case-sensitive") << QStringList{"viper-raw-wcombat__0002.png"} << "viper-raw-wcombat-"
                                                  << "Konami-Viper" << QStringList();
        // An empty prefix matches every name, but b.txt is still not an image. c.jpg at minute 2
        // precedes a.png at minute 0.
        QTest::newRow("empty prefix lists every image") << QStringList{"a.png", "b.txt", "c.jpg"} << "" << ""
                                                        << QStringList{"c.jpg", "a.png"};
        // A name starting with a dot is left out even when its prefix and extension fit.
        QTest::newRow("hidden files") << QStringList{".shot-1.png", "shot-2.png"} << "" << "" << QStringList{"shot-2.png"};
    }

    void listing()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, prefix);
        QFETCH(QString, systemId);
        QFETCH(QStringList, listed);
        // Minute i follows the list position, which is what the newest-first expectation relies
        // on.
        for (int i = 0; i < files.size(); ++i)
            writeShot(path("shots/" + files[i]), i);
        GameGalleryModel model;
        // The tester checks every signal and index of the model as it changes, and it fails the
        // test through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSystemId(systemId);
        // The directory is given as a file URL string here; folders() covers plain paths.
        model.setGallery(gallery(QUrl::fromLocalFile(path("shots")).toString(), prefix));
        QCOMPARE(namesOf(model), listed);
        // The two roles sit at Qt::UserRole + 1 and + 2 (257 and 258), under these names.
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{257, "fileUrl"}, {258, "fileName"}}));
        if (!listed.isEmpty()) {
            QCOMPARE(model.index(0).data(GameGalleryModel::FileUrlRole).toUrl(),
                     QUrl::fromLocalFile(path("shots/" + listed[0])));
            // screenshotAt returns the same two values the roles give, keyed by the role names.
            QCOMPARE(model.screenshotAt(0),
                     (QVariantMap{{"fileUrl", QUrl::fromLocalFile(path("shots/" + listed[0]))}, {"fileName", listed[0]}}));
        }
        // Rows outside 0..count-1 give an empty map.
        QVERIFY(model.screenshotAt(-1).isEmpty());
        QVERIFY(model.screenshotAt(model.count()).isEmpty());
        // Role 259, one past the last role, has no data.
        QVERIFY(!model.index(0).data(259).isValid());
    }

    // Three files share minute 5 and z.png is older at minute 1. Ties are broken by ascending
    // name, so a, b and c come first and z comes last.
    void sameTimeByName()
    {
        for (const char *name : {"b.png", "a.png", "c.png"})
            writeShot(path(QString("shots/") + name), 5);
        writeShot(path("shots/z.png"), 1);
        GameGalleryModel model;
        model.setGallery(gallery(path("shots"), QString()));
        QCOMPARE(namesOf(model), (QStringList{"a.png", "b.png", "c.png", "z.png"}));
    }

    // Links to images are listed; what is not a regular file never is, and nothing blocks.
    void linksAndSpecialFiles()
    {
        // The link's target lies outside the shown folder, so only the link can make it appear,
        // and it appears under the link's name.
        writeShot(path("elsewhere/target.png"), 1);
        QVERIFY(QDir().mkpath(path("shots")));
        QVERIFY(QFile::link(path("elsewhere/target.png"), path("shots/p-link.png")));
        // Each kind of non-regular file gets a name with the prefix and a .png extension, with
        // spaces turned into dashes, so only its type can keep it out.
        for (const QString &kind : testkit::notAFileKinds())
            QVERIFY(testkit::makeNotAFile(kind, path("shots/p-" + QString(kind).replace(' ', '-') + ".png")));
        GameGalleryModel model;
        model.setGallery(gallery(path("shots"), "p-"));
        QCOMPARE(namesOf(model), QStringList{"p-link.png"});
    }

    void folders_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<int>("rows");
        // folders() replaces "~" with the shots folder, so the first two rows point at an existing
        // folder that holds a.png.
        QTest::newRow("absolute path") << "~" << 1;
        QTest::newRow("file URL") << "file://~" << 1;
        // Relative paths, relative file URLs, non-file URLs, an empty value and a missing folder
        // all list nothing, and none of them sets an error.
        QTest::newRow("relative path") << "shots" << 0;
        QTest::newRow("relative file URL") << "file:shots" << 0;
        QTest::newRow("web address") << "https://example.org/shots" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("missing folder") << "~/missing" << 0;
    }

    void folders()
    {
        QFETCH(QString, directory);
        QFETCH(int, rows);
        writeShot(path("shots/a.png"), 1);
        directory.replace("~", path("shots"));
        GameGalleryModel model;
        model.setGallery(gallery(directory, QString()));
        QCOMPARE(model.count(), rows);
        QCOMPARE(model.error(), QString());
        // A gallery without a folder of the right type is no folder either.
        model.setGallery(QVariantMap{{"directory", QVariantList{path("shots")}}});
        QCOMPARE(model.count(), 0);
    }

    // foldersToWatch gives an existing folder and its parent, or, for a missing path, only its
    // nearest existing ancestor. A path through a file stops at that file's folder, and the root
    // has no parent to add.
    void watchRule()
    {
        QVERIFY(QDir().mkpath(path("a/b")));
        using screenshots::foldersToWatch;
        QCOMPARE(foldersToWatch(path("a/b")), (QStringList{path("a/b"), path("a")}));
        // a/b/c/d is missing, so its nearest existing ancestor, a/b, is the one folder watched.
        QCOMPARE(foldersToWatch(path("a/b/c/d")), QStringList{path("a/b")});
        QVERIFY(writeFile(path("a/file"), "x"));
        // a/file is a file, so the walk up passes it and stops at a.
        QCOMPARE(foldersToWatch(path("a/file/sub")), QStringList{path("a")});
        QCOMPARE(foldersToWatch("/"), QStringList{"/"});
    }

    void deletion()
    {
        // s0 to s4 are written at minutes 0 to 4. other.png is newer but falls outside the prefix
        // "s".
        for (int i = 0; i < 5; ++i)
            writeShot(path(QString("shots/s%1.png").arg(i)), i);
        writeShot(path("shots/other.png"), 9);
        GameGalleryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGallery(gallery(path("shots"), "s"));
        QCOMPARE(namesOf(model), (QStringList{"s4.png", "s3.png", "s2.png", "s1.png", "s0.png"}));
        QSignalSpy count(&model, &GameGalleryModel::countChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        // s2.png sits at row 2 of s4, s3, s2, s1, s0, so rowsRemoved reports first row 2, and the
        // file itself is deleted from disk.
        QVERIFY(model.removeScreenshot(QUrl::fromLocalFile(path("shots/s2.png"))));
        QCOMPARE(namesOf(model), (QStringList{"s4.png", "s3.png", "s1.png", "s0.png"}));
        QVERIFY(!QFile::exists(path("shots/s2.png")));
        QCOMPARE(count.size(), 1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0][1].toInt(), 2);
        // The watcher's reload finds the same list: no reset.
        QTest::qWait(3 * GameGalleryModel::kReloadDelayMs);
        QCOMPARE(resets.size(), 0);

        // Only listed files: a file of the folder outside the prefix, a web address, a gone file.
        QSignalSpy errors(&model, &GameGalleryModel::errorChanged);
        // other.png is in the folder but not listed, so the removal is refused and the file stays.
        QVERIFY(!model.removeScreenshot(QUrl::fromLocalFile(path("shots/other.png"))));
        QCOMPARE(model.error(), "This screenshot is no longer in the gallery.");
        QVERIFY(QFile::exists(path("shots/other.png")));
        QVERIFY(!model.removeScreenshot(QUrl("https://example.org/shots/s1.png")));
        // s2.png was deleted above and is no longer listed.
        QVERIFY(!model.removeScreenshot(QUrl::fromLocalFile(path("shots/s2.png"))));
        // Each failed call clears the previous error before setting its own, so three failures
        // give 1 + 2 + 2 = 5 changes.
        QCOMPARE(errors.size(), 5); // set, cleared and set again twice
        model.clearError();
        QCOMPARE(model.error(), QString());
        // The second clearError finds no error and emits nothing, so the count stays at 6.
        model.clearError();
        QCOMPARE(errors.size(), 6);

        // A removal the file system refuses: the file became a non-empty folder.
        QVERIFY(QFile::remove(path("shots/s1.png")));
        // A non-empty folder under the listed name makes the file-system delete fail while the row
        // is still listed.
        QVERIFY(QDir().mkpath(path("shots/s1.png/inside")));
        QVERIFY(!model.removeScreenshot(QUrl::fromLocalFile(path("shots/s1.png"))));
        // The message is the fixed prefix followed by a non-empty reason from the file system.
        QVERIFY(model.error().startsWith("Could not delete screenshot: "));
        QVERIFY(model.error().size() > QString("Could not delete screenshot: ").size());
        // A failed delete keeps the row: s1.png is still third in s4, s3, s1, s0.
        QCOMPARE(model.indexOf(QUrl::fromLocalFile(path("shots/s1.png"))), 2);
        // A new gallery map clears the error.
        model.setGallery(gallery(path("shots"), "s0"));
        QCOMPARE(model.error(), QString());
    }

    void indexOf()
    {
        writeShot(path("shots/a.png"), 1);
        GameGalleryModel model;
        model.setGallery(gallery(path("shots"), QString()));
        // indexOf matches the exact local path; a name in a different case or a non-file URL gives
        // -1.
        QCOMPARE(model.indexOf(QUrl::fromLocalFile(path("shots/a.png"))), 0);
        QCOMPARE(model.indexOf(QUrl::fromLocalFile(path("shots/A.png"))), -1);
        QCOMPARE(model.indexOf(QUrl("https://example.org/a.png")), -1);
    }

    void propertyWrites()
    {
        // This name fits the prefix only through the Viper alternate.
        writeShot(path("shots/viper-raw-x__1.png"), 1);
        GameGalleryModel model;
        QSignalSpy galleryChanged(&model, &GameGalleryModel::galleryChanged);
        QSignalSpy systemChanged(&model, &GameGalleryModel::systemIdChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setGallery(gallery(path("shots"), "viper-raw-x-"));
        // Without a system id the alternate does not apply, and a load whose list stays empty
        // resets nothing.
        QCOMPARE(model.count(), 0);
        // An equal map changes nothing: there is no second galleryChanged and no reset.
        model.setGallery(gallery(path("shots"), "viper-raw-x-"));
        QCOMPARE(galleryChanged.size(), 1);
        QCOMPARE(resets.size(), 0);
        // Setting the system reloads with the alternate enabled, giving one signal, one reset and
        // one row; the repeated call is ignored.
        model.setSystemId("konami-viper");
        model.setSystemId("konami-viper");
        QCOMPARE(systemChanged.size(), 1);
        QCOMPARE(model.count(), 1);
        QCOMPARE(resets.size(), 1);
    }

    // New and removed files show about 100 ms after the folder changed; a removed folder empties
    // the list, and made again with images it fills it.
    void followsTheFolder()
    {
        writeShot(path("games/shots/a.png"), 1);
        GameGalleryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGallery(gallery(path("games/shots"), QString()));
        QCOMPARE(model.count(), 1);

        // b.png at minute 2 is newer, so it is listed first once the watcher's reload has run;
        // QTRY polls until then.
        writeShot(path("games/shots/b.png"), 2);
        QTRY_COMPARE(namesOf(model), (QStringList{"b.png", "a.png"}));
        // Removing the folder itself empties the list. The model must then watch an ancestor to
        // notice the folder coming back.
        QVERIFY(QDir(path("games/shots")).removeRecursively());
        QTRY_COMPARE(model.count(), 0);
        writeShot(path("games/shots/c.png"), 3);
        QTRY_COMPARE(namesOf(model), QStringList{"c.png"});

        // A folder that does not exist yet is watched through its nearest ancestor.
        GameGalleryModel later;
        // None of later/deep/shots exists yet, so the list is empty and no error is set. Writing
        // d.png creates the folders, and the ancestor watch must follow them down to the file.
        later.setGallery(gallery(path("later/deep/shots"), QString()));
        QCOMPARE(later.count(), 0);
        writeShot(path("later/deep/shots/d.png"), 1);
        QTRY_COMPARE(later.count(), 1);
    }

    // A folder beside the shown one that never rests holds the reload off only briefly.
    void busyNeighbourFolder()
    {
        writeShot(path("shots/a.png"), 1);
        GameGalleryModel model;
        model.setGallery(gallery(path("shots"), QString()));
        QCOMPARE(model.count(), 1);
        // Every 20 ms the timer deletes one of busy-0 and busy-1 and creates the other in the
        // temporary root, which is the parent of shots and is watched alongside it.
        QTimer churn;
        int written = 0;
        QObject::connect(&churn, &QTimer::timeout, [&] {
            // written % 2 removes the file made on the last tick and ++written % 2 makes the other
            // one, so the folder changes on every tick.
            QFile::remove(path(QString("busy-%1").arg(written % 2)));
            QFile file(path(QString("busy-%1").arg(++written % 2)));
            file.open(QIODevice::WriteOnly);
        });
        churn.start(20);
        QVERIFY(QFile::remove(path("shots/a.png")));
        // Even though the neighbour never stops changing, the removal of a.png must show within
        // three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(model.count(), 0, 3000);
    }

    // A burst of changes gives fewer reloads than changes: each file written here notifies
    // several times, and every reload that ran in between would find a longer list.
    void notificationsCoalesce()
    {
        // The folder exists before setGallery, so it is watched directly.
        QVERIFY(QDir().mkpath(path("shots")));
        GameGalleryModel model;
        model.setGallery(gallery(path("shots"), QString()));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        for (int i = 0; i < 5; ++i)
            writeShot(path(QString("shots/%1.png").arg(i)), i);
        QTRY_COMPARE(model.count(), 5);
        // Once the fifth file shows, any reload still pending is waited out, so every reset gets
        // counted.
        QTest::qWait(3 * GameGalleryModel::kReloadDelayMs);
        // On failure the message prints the number of resets.
        QVERIFY2(resets.size() < 5, qPrintable(QString::number(resets.size())));
    }
};

QTEST_GUILESS_MAIN(tst_GameGalleryModel)
#include "tst_gamegallerymodel.moc"
