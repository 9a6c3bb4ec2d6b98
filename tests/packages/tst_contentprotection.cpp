/*
 * Tests protectContent, which makes every entry below a package root read-only and, when its
 * second argument is true, writable again, while the root's own mode is left as it was. One case
 * shows a full protect and release over a small tree; another shows that roots which are not owned
 * directories and trees holding links, pipes or multiply linked files are refused before any mode
 * changes. A callback run between the check and the change swaps entries, and nothing outside the
 * tree may move. Further cases cover the entry limit, a stop token requested in advance and an
 * empty root.
 */
#include "packages/contentprotection.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvanel::packages;

namespace {

// Builds three files, the folders dir, dir/sub and an empty folder. In Qt's permission flags
// 0x7755 is read, write and execute for owner and user and read and execute for group and other,
// so a.bin becomes mode 0755 while the other files keep the 0644 the tests expect.
void makeTree(const QString &root)
{
    testkit::writeFile(root + "/a.bin", "a");
    testkit::writeFile(root + "/dir/b.bin", "b");
    testkit::writeFile(root + "/dir/sub/.hidden", "h");
    QFile::setPermissions(root + "/a.bin", QFile::Permissions(0x7755));
    QDir().mkpath(root + "/empty");
}

} // namespace

class tst_ContentProtection : public QObject
{
    Q_OBJECT

private slots:
    void protectsAndReleasesEveryEntryButTheRoot()
    {
        QTemporaryDir root;
        makeTree(root.path());
        // The root gets a mode other than any protect or release would set, so later checks can
        // show it was never touched.
        QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0750) == 0);
        const mode_t rootMode = testkit::modeOf(root.path());

        protectContent(root.path(), false, {});
        // Protecting removes only write bits, so execute bits survive: a.bin goes from 0755 to
        // 0555 and the plain files from 0644 to 0444.
        QCOMPARE(testkit::modeOf(root.filePath("a.bin")), mode_t(0555));
        QCOMPARE(testkit::modeOf(root.filePath("dir/b.bin")), mode_t(0444));
        QCOMPARE(testkit::modeOf(root.filePath("dir/sub/.hidden")), mode_t(0444));
        QCOMPARE(testkit::modeOf(root.filePath("dir")), mode_t(0555));
        QCOMPARE(testkit::modeOf(root.filePath("empty")), mode_t(0555));
        QCOMPARE(testkit::modeOf(root.path()), rootMode);

        protectContent(root.path(), false, {}); // protecting twice is harmless
        QCOMPARE(testkit::modeOf(root.filePath("dir/b.bin")), mode_t(0444));

        // Releasing gives the owner write back: 0555 becomes 0755 and 0444 becomes 0644, and the
        // root still keeps rootMode.
        protectContent(root.path(), true, {});
        QCOMPARE(testkit::modeOf(root.filePath("a.bin")), mode_t(0755));
        QCOMPARE(testkit::modeOf(root.filePath("dir/b.bin")), mode_t(0644));
        QCOMPARE(testkit::modeOf(root.filePath("dir")), mode_t(0755));
        QCOMPARE(testkit::modeOf(root.path()), rootMode);
        // This only succeeds if release really reopened every folder, because a read-only folder
        // cannot have its entries removed.
        QVERIFY(QDir(root.path()).removeRecursively());
    }

    void refusesTreesItCannotAccountFor_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // The first three rows fail on the root itself; the rest fail on an entry inside, and "@"
        // stands for the root path in the message.
        QTest::newRow("root is a link") << "root-link" << "Content permissions require an owned directory";
        QTest::newRow("root is a file") << "root-file" << "Content permissions require an owned directory";
        QTest::newRow("root is missing") << "root-missing" << "Content permissions require an owned directory";
        QTest::newRow("link to a file") << "file-link" << "Content permissions reject a redirected or inaccessible entry: @/dir/link";
        QTest::newRow("dangling link") << "dangling" << "Content permissions reject a redirected or inaccessible entry: @/dir/link";
        QTest::newRow("link to a folder") << "folder-link" << "Content permissions reject a redirected or inaccessible entry: @/dir/link";
        QTest::newRow("named pipe") << "fifo" << "Content permissions reject an unsupported entry: @/dir/pipe";
        // The second name sits outside the tree, so b.bin has a link count of 2 and is refused
        // even though it is a plain file.
        QTest::newRow("hard link out of the tree") << "hard-link" << "Content permissions reject a multiply linked file: @/dir/b.bin";
    }

    void refusesTreesItCannotAccountFor()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QTemporaryDir work;
        // The package sits one level below the temporary folder, so link targets and the outside
        // hard link can live beyond the tree.
        const QString root = work.filePath("package");
        makeTree(root);
        QString target = root;
        if (fault == "root-link") {
            QVERIFY(QFile::link(root, work.filePath("link")));
            target = work.filePath("link");
        }
        if (fault == "root-file")
            target = root + "/a.bin";
        if (fault == "root-missing")
            target = work.filePath("none");
        if (fault == "file-link")
            QVERIFY(QFile::link(root + "/a.bin", root + "/dir/link"));
        if (fault == "dangling")
            QVERIFY(QFile::link(root + "/gone", root + "/dir/link"));
        if (fault == "folder-link")
            QVERIFY(QFile::link(root + "/empty", root + "/dir/link"));
        if (fault == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(root + "/dir/pipe").constData(), 0644) == 0);
        if (fault == "hard-link")
            QVERIFY(::link(QFile::encodeName(root + "/dir/b.bin").constData(), QFile::encodeName(work.filePath("outside")).constData()) == 0);

        QCOMPARE(testkit::failureOf([&] { protectContent(target, false, {}); }), QString(message).replace("@", root));
        // Nothing was changed before the refusal.
        QCOMPARE(testkit::modeOf(root + "/dir/b.bin"), mode_t(0644));
        QCOMPARE(testkit::modeOf(root + "/dir"), mode_t(0755));
    }

    // Between the check and the change an entry is swapped for a link (or a second name) of an
    // entry outside the tree with the same shape: the change refuses it and nothing outside moves.
    void neverFollowsWhatWasSwappedInAfterTheCheck_data()
    {
        // entry is the path inside the package that is swapped; swap says whether a symbolic link
        // or a second hard name of the outside entry replaces it.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("swap");
        QTest::newRow("file for a link") << "dir/b.bin" << "symbolic link";
        QTest::newRow("folder for a link") << "dir" << "symbolic link";
        QTest::newRow("inner folder for a link") << "dir/sub" << "symbolic link";
        QTest::newRow("file for a hard link") << "dir/b.bin" << "hard link";
    }

    void neverFollowsWhatWasSwappedInAfterTheCheck()
    {
        QFETCH(QString, entry);
        QFETCH(QString, swap);
        QTemporaryDir work;
        const QString root = work.filePath("package");
        const QString outside = work.filePath("outside");
        makeTree(root);
        // A second identical tree outside the package gives each swapped-in link a target of the
        // same kind and mode.
        makeTree(outside);
        const QStringList outsideEntries{"a.bin", "dir", "dir/b.bin", "dir/sub", "dir/sub/.hidden", "empty"};
        QList<mode_t> before;
        for (const QString &name : outsideEntries)
            before << testkit::modeOf(outside + "/" + name);

        const QString swapped = root + "/" + entry;
        const QString original = outside + "/" + entry;
        const QString message = testkit::failureOf([&] {
            // The extra callback runs between the check and the change, so the swap happens after
            // the entry was already accepted.
            protectContent(root, false, {}, kContentEntryLimit, [&] {
                // The checked entry is moved away before a link of the same name is put in its
                // place, so the path still exists when the change comes.
                QVERIFY(QDir().rename(swapped, work.filePath("moved-away")));
                if (swap == "symbolic link")
                    QVERIFY(QFile::link(original, swapped));
                else
                    QVERIFY(::link(QFile::encodeName(original).constData(), QFile::encodeName(swapped).constData()) == 0);
            });
        });
        QCOMPARE(message, "Cannot protect package content on this volume");
        // Every outside entry must keep the mode it had before, whether it was a file or a folder.
        for (qsizetype i = 0; i < outsideEntries.size(); ++i)
            QCOMPARE(testkit::modeOf(outside + "/" + outsideEntries[i]), before[i]);
        // The package may be left partly protected, so folders are made writable again before
        // QTemporaryDir removes the tree.
        testkit::makeFoldersWritable(work.path());
    }

    void entryLimit()
    {
        QTemporaryDir root;
        // Nine files in d plus d itself make ten entries below the root.
        for (int i = 0; i < 9; ++i)
            QVERIFY(testkit::writeFile(root.filePath(QString("d/f%1").arg(i)), "x"));
        // The limit is inclusive: ten entries with a limit of 10 still pass.
        protectContent(root.path(), false, {}, 10); // exactly 10 entries below the root
        QCOMPARE(testkit::modeOf(root.filePath("d/f0")), mode_t(0444));
        // Released first, because the read-only folder d would stop the tenth file from being
        // written.
        protectContent(root.path(), true, {}, 10);
        QVERIFY(testkit::writeFile(root.filePath("d/f9"), "x"));
        // Eleven entries exceed the limit, and f0 keeps its released 0644, so the count is checked
        // before any change.
        QCOMPARE(testkit::failureOf([&] { protectContent(root.path(), false, {}, 10); }), "Content permission entry limit exceeded");
        QCOMPARE(testkit::modeOf(root.filePath("d/f0")), mode_t(0644));
    }

    void stopLeavesAPartlyProtectedTreeThatReleaseRestores()
    {
        QTemporaryDir root;
        makeTree(root.path());
        std::stop_source stop;
        // The stop is requested before the call, so it is already set when the walk begins.
        stop.request_stop();
        QCOMPARE(testkit::failureOf([&] { protectContent(root.path(), false, stop.get_token()); }), "Operation cancelled");
        // Protecting again and then releasing with an empty token must still reach every entry,
        // whatever the cancelled run had left.
        protectContent(root.path(), false, {});
        protectContent(root.path(), true, std::stop_token());
        QCOMPARE(testkit::modeOf(root.filePath("dir/b.bin")), mode_t(0644));
    }

    void emptyRootChangesNothing()
    {
        QTemporaryDir root;
        // With no entries below the root there is nothing to change, and the root keeps its mode.
        const mode_t before = testkit::modeOf(root.path());
        protectContent(root.path(), false, {});
        QCOMPARE(testkit::modeOf(root.path()), before);
    }
};

QTEST_GUILESS_MAIN(tst_ContentProtection)
#include "tst_contentprotection.moc"
