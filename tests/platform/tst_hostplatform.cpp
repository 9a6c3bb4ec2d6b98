/*
 * Checks isProgramProcessRunning against a series of process ids. This test's own id counts as
 * running. Zero, -1, an id far beyond any real one, a live /bin/sleep child and a child of this
 * same program that has already ended do not.
 */
#include "platform/hostplatform.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace orvanel::platform;

class tst_HostPlatform : public QObject
{
    Q_OBJECT

private slots:
    void programProcessRunning()
    {
        QVERIFY(isProgramProcessRunning(QCoreApplication::applicationPid()));
        QVERIFY(!isProgramProcessRunning(0));
        QVERIFY(!isProgramProcessRunning(-1));
        QVERIFY(!isProgramProcessRunning(qint64(1) << 40));

        // A live process of another program does not count, nor does one that has ended.
        QProcess other;
        other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        const qint64 pid = other.processId();
        QVERIFY(!isProgramProcessRunning(pid));
        other.kill();
        QVERIFY(other.waitForFinished());

        QProcess self;
        // Runs this test binary again with -help, which QTest answers by printing its usage and
        // exiting, so an ended process of this program is at hand.
        self.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-help")});
        QVERIFY(self.waitForFinished());
        // Once that run has finished, QProcess reports its id as 0, so the id of the killed sleep
        // child is checked instead.
        QVERIFY(!isProgramProcessRunning(self.processId() ? self.processId() : pid));
    }
};

QTEST_GUILESS_MAIN(tst_HostPlatform)
#include "tst_hostplatform.moc"
