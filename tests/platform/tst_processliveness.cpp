#include "platform/processliveness.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvanel::platform;

class tst_ProcessLiveness : public QObject
{
    Q_OBJECT

private slots:
    void ownStartTime()
    {
        const QDateTime started = processStartTime(QCoreApplication::applicationPid());
        QVERIFY(started.isValid());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY2(started <= now.addSecs(2) && started >= now.addSecs(-600), qPrintable(started.toString(Qt::ISODate)));
        QVERIFY(!processStartTime(0).isValid());
        QVERIFY(!processStartTime(qint64(1) << 40).isValid());
    }

    void idsThatNameNoProcess_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-1);
        QTest::newRow("beyond any id") << (qint64(1) << 40);
    }

    void idsThatNameNoProcess()
    {
        QFETCH(qint64, pid);
        QCOMPARE(processLiveness(pid, QDateTime()), ProcessLiveness::Gone);
    }

    // A running process counts only when it was already running when the record was written: the
    // same id on a process that started later is an unrelated process reusing it.
    void runningProcessAndReusedId()
    {
        QProcess sleeper;
        sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        const qint64 pid = sleeper.processId();
        const QDateTime started = processStartTime(pid);
        QVERIFY(started.isValid());

        QCOMPARE(processLiveness(pid, QDateTime()), ProcessLiveness::Running);
        QCOMPARE(processLiveness(pid, QDateTime::currentDateTimeUtc()), ProcessLiveness::Running);
        QCOMPARE(processLiveness(pid, started.addMSecs(-1000)), ProcessLiveness::Running); // clock slack
        QCOMPARE(processLiveness(pid, started.addSecs(-3600)), ProcessLiveness::Gone);

        sleeper.kill();
        QVERIFY(sleeper.waitForFinished());
        QCOMPARE(processLiveness(pid, QDateTime()), ProcessLiveness::Gone);
    }

    // An ended child that nobody has reaped still holds its id, but it no longer runs.
    void zombieIsGone()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        QTRY_COMPARE(processLiveness(child, QDateTime()), ProcessLiveness::Gone);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
    }
};

QTEST_GUILESS_MAIN(tst_ProcessLiveness)
#include "tst_processliveness.moc"
