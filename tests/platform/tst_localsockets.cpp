#include "platform/localsockets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvanel::platform;

namespace {

int modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & (S_IFMT | 07777));
}

} // namespace

class tst_LocalSockets : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    QString temporarySlot() const { return m_tmp.filePath("tmp/orvanel-") + QString::number(::geteuid()); }

    // Puts what a row names at a candidate folder's place.
    bool prepare(const QString &what, const QString &slot)
    {
        if (what == QLatin1String("folder 0755") || what == QLatin1String("folder 0500")) {
            return QDir().mkpath(slot) && ::chmod(QFile::encodeName(slot).constData(), what.right(4).toUInt(nullptr, 8)) == 0;
        } else if (what == QLatin1String("link")) {
            return QDir().mkpath(m_tmp.filePath("elsewhere")) && ::chmod(QFile::encodeName(m_tmp.filePath("elsewhere")).constData(), 0700) == 0
                && QFile::link(m_tmp.filePath("elsewhere"), slot);
        } else if (what == QLatin1String("file")) {
            QFile file(slot);
            return file.open(QIODevice::WriteOnly);
        } else if (what == QLatin1String("other owner")) {
            // Only root can give a folder away; everybody else cannot make this case.
            return QDir().mkpath(slot) && ::chmod(QFile::encodeName(slot).constData(), 0700) == 0
                && ::chown(QFile::encodeName(slot).constData(), 65534, 65534) == 0;
        }
        return true;
    }

private slots:
    void init()
    {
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
        const QString longRuntime = "@tmp@/runtime/" + QString(kMaxLocalSocketPathBytes - kLongestLocalSocketNameBytes, u'r');
        QTest::newRow("runtime folder") << "@tmp@/runtime" << "" << "@tmp@/runtime/orvanel";
        QTest::newRow("open folder is refused") << "@tmp@/runtime" << "folder 0755" << "temporary";
        QTest::newRow("folder without write access is refused") << "@tmp@/runtime" << "folder 0500" << "temporary";
        QTest::newRow("link is not trusted") << "@tmp@/runtime" << "link" << "temporary";
        QTest::newRow("file in the way") << "@tmp@/runtime" << "file" << "temporary";
        QTest::newRow("folder of another user") << "@tmp@/runtime" << "other owner" << "temporary";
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
        expected = expected == QLatin1String("temporary") ? temporarySlot() : expected.replace("@tmp@", m_tmp.path());
        if (runtime == QLatin1String("-"))
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        if (runtime.startsWith(m_tmp.filePath("runtime/")))
            QVERIFY(QDir().mkpath(runtime));
        if (!this->prepare(prepare, m_tmp.filePath("runtime/orvanel")))
            QSKIP("This user cannot set the case up");

        // The storage roots play no part.
        qputenv("ORVANEL_STATE_ROOT", m_tmp.filePath(QString(200, u's')).toUtf8());
        qputenv("ORVANEL_PORTABLE_ROOT", m_tmp.filePath("portable").toUtf8());
        const QString folder = localSocketDirectory();
        qunsetenv("ORVANEL_PORTABLE_ROOT");
        QCOMPARE(folder, expected);
        QCOMPARE(modeOf(expected), 040700);
        QCOMPARE(localSocketPath("x"), expected + "/x");
        QVERIFY(QFile::encodeName(localSocketPath(QString(kLongestLocalSocketNameBytes, u'n'))).size() <= kMaxLocalSocketPathBytes);
    }

    void unusableTemporaryFolder_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::newRow("file in the way") << "file";
        QTest::newRow("open folder") << "folder 0755";
        QTest::newRow("link") << "link";
        QTest::newRow("folder of another user") << "other owner";
    }

    // Without a runtime folder, a folder in the shared temporary folder that is not entirely ours
    // is never used, and there is no other.
    void unusableTemporaryFolder()
    {
        QFETCH(QString, prepare);
        qunsetenv("XDG_RUNTIME_DIR");
        if (!this->prepare(prepare, temporarySlot()))
            QSKIP("This user cannot set the case up");
        try {
            localSocketDirectory();
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot create a private folder for local connections"));
        }
        if (prepare == QLatin1String("folder 0755"))
            QCOMPARE(modeOf(temporarySlot()), 040755); // left as it was found
    }

    // A temporary folder that does not exist is no reason to go without: the system's one serves.
    void missingTemporaryFolder()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", m_tmp.filePath("gone").toUtf8());
        QCOMPARE(localSocketDirectory(), QStringLiteral("/tmp/orvanel-") + QString::number(::geteuid()));
    }

    void pathLengthLimit()
    {
        const QString folder = localSocketDirectory();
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
