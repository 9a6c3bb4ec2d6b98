/*
 * Tests where localSocketDirectory puts the folder for local endpoints, and how localSocketPath
 * builds paths in it. A usable private XDG_RUNTIME_DIR gives runtime/orvanel. Anything suspicious
 * at that place, or a runtime folder that is unset, missing, relative or too long, leads instead
 * to a fresh mkdtemp folder in TMPDIR, with squatted fixed names there left untouched. Before each
 * test, init rebuilds an isolated tree under one QTemporaryDir and points the environment at it.
 * prepare then plants the hostile entry that a data row names.
 */
#include "platform/localsockets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvanel::platform;

namespace {

// Uses lstat, so a link reports itself rather than its target. Returns -1 when nothing is there.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Keeps the type bits together with the permission bits, so one comparison checks both; a
    // private folder yields 040700.
    return int(info.st_mode & (S_IFMT | 07777));
}

} // namespace

class tst_LocalSockets : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // The fixed name that an earlier scheme used, which anybody could make first.
    QString temporarySlot() const { return m_tmp.filePath("tmp/orvanel-") + QString::number(::geteuid()); }

    // A folder that mkdtemp made in the given temporary folder for this process.
    static bool isFreshFolderIn(const QString &folder, const QString &temporary)
    {
        const QString prefix = temporary + QStringLiteral("/orvanel-");
        // The name must be the prefix plus exactly six characters, as a mkdtemp template fills
        // them, and the folder must be a folder of mode 0700.
        return folder.startsWith(prefix) && folder.size() == prefix.size() + 6 && modeOf(folder) == 040700;
    }

    // Puts what a row names at a candidate folder's place.
    bool prepare(const QString &what, const QString &slot)
    {
        if (what == QLatin1String("folder 0755") || what == QLatin1String("folder 0500")) {
            // The mode comes from the row's last four characters read as octal: "folder 0500"
            // gives 0500.
            return QDir().mkpath(slot) && ::chmod(QFile::encodeName(slot).constData(), what.right(4).toUInt(nullptr, 8)) == 0;
        } else if (what == QLatin1String("link")) {
            // The link points at a private 0700 folder, so only the link itself makes the case
            // suspect.
            return QDir().mkpath(m_tmp.filePath("elsewhere")) && ::chmod(QFile::encodeName(m_tmp.filePath("elsewhere")).constData(), 0700) == 0
                && QFile::link(m_tmp.filePath("elsewhere"), slot);
        } else if (what == QLatin1String("file")) {
            QFile file(slot);
            return file.open(QIODevice::WriteOnly);
        } else if (what == QLatin1String("other owner")) {
            // Only root can give a folder away; everybody else cannot make this case.
            return QDir().mkpath(slot) && ::chmod(QFile::encodeName(slot).constData(), 0700) == 0
                && ::chown(QFile::encodeName(slot).constData(), 65534, 65534) == 0;
        } else if (what == QLatin1String("runtime of another user")) {
            // The runtime folder is the parent of the candidate slot; it is handed to another
            // owner rather than the slot.
            const QString runtime = QFileInfo(slot).path();
            return ::chown(QFile::encodeName(runtime).constData(), 65534, 65534) == 0;
        }
        // An empty or unknown row name sets nothing up and counts as success.
        return true;
    }

private slots:
    void init()
    {
        // This removes the temporary root itself as well; the mkpath calls below recreate it along
        // with the runtime and tmp folders.
        QDir(m_tmp.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_tmp.filePath("runtime")));
        QVERIFY(QDir().mkpath(m_tmp.filePath("tmp")));
        qputenv("ORVANEL_STATE_ROOT", m_tmp.filePath("state").toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_tmp.filePath("runtime").toUtf8());
        qputenv("TMPDIR", m_tmp.filePath("tmp").toUtf8());
    }

    void directory_data()
    {
        QTest::addColumn<QString>("runtime");  // the XDG_RUNTIME_DIR value; "-" leaves it unset
        QTest::addColumn<QString>("prepare");  // what is already at runtime/orvanel
        QTest::addColumn<QString>("expected"); // "temporary" for the folder in the temporary folder
        // The run of r's alone takes all the room left after the longest endpoint name, so with
        // the prefix before it and /orvanel after it no endpoint path can fit.
        const QString longRuntime = "@tmp@/runtime/" + QString(kMaxLocalSocketPathBytes - kLongestLocalSocketNameBytes, u'r');
        QTest::newRow("runtime folder") << "@tmp@/runtime" << "" << "@tmp@/runtime/orvanel";
        QTest::newRow("open folder is refused") << "@tmp@/runtime" << "folder 0755" << "temporary";
        QTest::newRow("folder without write access is refused") << "@tmp@/runtime" << "folder 0500" << "temporary";
        QTest::newRow("link is not trusted") << "@tmp@/runtime" << "link" << "temporary";
        QTest::newRow("file in the way") << "@tmp@/runtime" << "file" << "temporary";
        QTest::newRow("folder of another user") << "@tmp@/runtime" << "other owner" << "temporary";
        QTest::newRow("runtime folder of another user") << "@tmp@/runtime" << "runtime of another user" << "temporary";
        QTest::newRow("no runtime folder") << "-" << "" << "temporary";
        QTest::newRow("runtime folder does not exist") << "@tmp@/gone" << "" << "temporary";
        QTest::newRow("relative runtime folder ignored") << "runtime" << "" << "temporary";
        QTest::newRow("runtime folder too long for a socket") << longRuntime << "" << "temporary";
    }

    void directory()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, prepare);
        QFETCH(QString, expected);
        runtime.replace("@tmp@", m_tmp.path());
        expected.replace("@tmp@", m_tmp.path());
        if (runtime == QLatin1String("-"))
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        // Only runtime folders inside the test's runtime tree are created. That way "@tmp@/gone"
        // stays missing and the relative "runtime" is never made.
        if (runtime.startsWith(m_tmp.filePath("runtime/")))
            QVERIFY(QDir().mkpath(runtime));
        // Setting a case up can fail without privileges, for example the chown calls when not
        // running as root; such rows are skipped rather than failed.
        if (!this->prepare(prepare, m_tmp.filePath("runtime/orvanel")))
            QSKIP("This user cannot set the case up");

        // The storage roots play no part.
        qputenv("ORVANEL_STATE_ROOT", m_tmp.filePath(QString(200, u's')).toUtf8());
        qputenv("ORVANEL_PORTABLE_ROOT", m_tmp.filePath("portable").toUtf8());
        const QString folder = localSocketDirectory();
        // Unset at once, because init does not reset this variable for later rows.
        qunsetenv("ORVANEL_PORTABLE_ROOT");
        if (expected == QLatin1String("temporary"))
            QVERIFY2(isFreshFolderIn(folder, m_tmp.filePath("tmp")), qPrintable(folder));
        else
            QCOMPARE(folder, expected);
        // Whichever branch was taken, the result must be a private folder of mode 0700.
        QCOMPARE(modeOf(folder), 040700);
        QVERIFY(isPrivateFolder(folder));
        // Every endpoint of the process meets in the one folder.
        QCOMPARE(localSocketDirectory(), folder);
        QCOMPARE(localSocketPath("x"), folder + "/x");
        // The longest name the code allows must still fit within the byte limit in the chosen
        // folder.
        QVERIFY(QFile::encodeName(localSocketPath(QString(kLongestLocalSocketNameBytes, u'n'))).size() <= kMaxLocalSocketPathBytes);
    }

    void squattedTemporaryFolder_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::newRow("file in the way") << "file";
        QTest::newRow("open folder") << "folder 0755";
        QTest::newRow("link") << "link";
        QTest::newRow("folder of another user") << "other owner";
    }

    // Without a runtime folder, whatever somebody put in the shared temporary folder first, a
    // fresh private folder is made beside it, and theirs is left alone.
    void squattedTemporaryFolder()
    {
        QFETCH(QString, prepare);
        qunsetenv("XDG_RUNTIME_DIR");
        if (!this->prepare(prepare, temporarySlot()))
            QSKIP("This user cannot set the case up");
        // The squatter's type and mode are recorded so the test can show afterwards that they were
        // not touched.
        const int squatterMode = modeOf(temporarySlot());
        const QString folder = localSocketDirectory();
        QVERIFY2(isFreshFolderIn(folder, m_tmp.filePath("tmp")), qPrintable(folder));
        QCOMPARE(modeOf(temporarySlot()), squatterMode);
    }

    // Without a temporary folder that leaves room for an endpoint there is no private folder.
    void noPrivateFolder()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        // This temporary folder leaves only the longest name's length of room, so adding the
        // private folder's own name makes every endpoint path too long.
        const QString temporary = m_tmp.filePath(QString(kMaxLocalSocketPathBytes - kLongestLocalSocketNameBytes, u't'));
        QVERIFY(QDir().mkpath(temporary));
        qputenv("TMPDIR", temporary.toUtf8());
        try {
            localSocketDirectory();
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot create a private folder for local connections"));
        }
    }

    // A temporary folder that does not exist is no reason to go without: the system's one serves.
    void missingTemporaryFolder()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", m_tmp.filePath("gone").toUtf8());
        const QString folder = localSocketDirectory();
        // A TMPDIR that does not exist makes the code fall back to /tmp.
        QVERIFY2(isFreshFolderIn(folder, QStringLiteral("/tmp")), qPrintable(folder));
    }

    void pathLengthLimit()
    {
        const QString folder = localSocketDirectory();
        // The room is the byte limit minus the folder and its separating slash. For example, a
        // 40-byte folder under a limit of 100 leaves 59, so a 59-character name reaches exactly
        // 100 and a 60-character one throws.
        const int room = kMaxLocalSocketPathBytes - int(QFile::encodeName(folder).size()) - 1;
        QVERIFY(room > 1);
        QCOMPARE(localSocketPath(QString(room, 'a')).size(), kMaxLocalSocketPathBytes);
        try {
            localSocketPath(QString(room + 1, 'a'));
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Local connection path is too long"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_LocalSockets)
#include "tst_localsockets.moc"
