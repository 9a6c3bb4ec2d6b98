#include "platform/localsockets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <sys/stat.h>

using namespace orvanel::platform;

namespace {

int modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace

class tst_LocalSockets : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    void init()
    {
        QDir(m_tmp.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_tmp.filePath("runtime")));
        qputenv("ORVANEL_STATE_ROOT", m_tmp.filePath("state").toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_tmp.filePath("runtime").toUtf8());
    }

    void directory_data()
    {
        QTest::addColumn<QString>("runtime");  // the XDG_RUNTIME_DIR value; "-" leaves it unset
        QTest::addColumn<QString>("prepare");  // what is already at runtime/orvanel
        QTest::addColumn<QString>("expected");
        QTest::newRow("runtime folder") << "@tmp@/runtime" << "" << "@tmp@/runtime/orvanel";
        QTest::newRow("open folder is tightened") << "@tmp@/runtime" << "folder 0755" << "@tmp@/runtime/orvanel";
        QTest::newRow("link is not trusted") << "@tmp@/runtime" << "link" << "@tmp@/state/run";
        QTest::newRow("file in the way") << "@tmp@/runtime" << "file" << "@tmp@/state/run";
        QTest::newRow("no runtime folder") << "-" << "" << "@tmp@/state/run";
        QTest::newRow("relative runtime folder ignored") << "runtime" << "" << "@tmp@/state/run";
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
        const QString slot = m_tmp.filePath("runtime/orvanel");
        if (prepare == QLatin1String("folder 0755")) {
            QVERIFY(QDir().mkpath(slot));
            QVERIFY(QFile::setPermissions(slot, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                    | QFileDevice::ReadOther | QFileDevice::ExeOther));
        } else if (prepare == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(m_tmp.filePath("elsewhere")));
            QVERIFY(QFile::link(m_tmp.filePath("elsewhere"), slot));
        } else if (prepare == QLatin1String("file")) {
            QFile file(slot);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QCOMPARE(localSocketDirectory(), expected);
        QCOMPARE(modeOf(expected), 0700);
        QCOMPARE(localSocketPath("x"), expected + "/x");
    }

    void noUsableFolder()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        QFile blocker(m_tmp.filePath("state"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, localSocketDirectory());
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
