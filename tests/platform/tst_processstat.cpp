// The kernel's status line of a process, and the system's process table read from /proc.
#include "platform/processstat.h"
#include "platform/processtable.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace orvanel::platform;

namespace {

// A line as the kernel writes it, with the given command name and fields after it.
QByteArray line(const QByteArray &name, const QByteArray &state = "S", qint64 parent = 1, quint64 user = 11,
                quint64 system = 22, quint64 start = 333)
{
    // In the built line the parent is the fourth field, the user and system ticks are the
    // fourteenth and fifteenth, and the start ticks are the twenty-second.
    QByteArray text = "4242 (" + name + ") " + state + ' ' + QByteArray::number(parent) + " 4242 4242 0 -1 4194560 100 0 0 0 "
        + QByteArray::number(user) + ' ' + QByteArray::number(system) + " 0 0 20 0 1 0 " + QByteArray::number(start)
        + " 2510848 196 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
    return text;
}

} // namespace

class tst_ProcessStat : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("parent");
        QTest::addColumn<quint64>("user");
        QTest::addColumn<quint64>("start");

        QTest::newRow("plain") << line("sh") << true << qint64(1) << quint64(11) << quint64(333);
        QTest::newRow("spaces in the name") << line("a b c") << true << qint64(1) << quint64(11) << quint64(333);
        // The name holds a ")" and fake fields. The expected values show that the fields after the
        // last ")" are the ones read.
        QTest::newRow("parenthesis in the name") << line("x) S 99 (y") << true << qint64(1) << quint64(11) << quint64(333);
        // A line feed inside the name must not end the line for parsing purposes.
        QTest::newRow("line feed in the name") << line("two\nlines) R 7") << true << qint64(1) << quint64(11) << quint64(333);
        QTest::newRow("empty name") << line("") << true << qint64(1) << quint64(11) << quint64(333);
        // The largest values each field accepts: 2147483647 for the parent and
        // 18446744073709551615 for the 64-bit tick counts.
        QTest::newRow("large values") << line("big", "R", 2147483647, 18446744073709551615ull, 0, 18446744073709551615ull)
                                      << true << qint64(2147483647) << quint64(18446744073709551615ull)
                                      << quint64(18446744073709551615ull);
        QTest::newRow("no parenthesis") << QByteArray("4242 sh S 1 2 3") << false << qint64(0) << quint64(0) << quint64(0);
        // Sixty bytes end within the fields just before the start time, so the line is too short.
        QTest::newRow("cut before the start time") << line("sh").left(60) << false << qint64(0) << quint64(0) << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << qint64(0) << quint64(0) << quint64(0);
        // The state must be a single character.
        QTest::newRow("state of two letters") << line("sh", "SR") << false << qint64(0) << quint64(0) << quint64(0);
        QTest::newRow("negative parent") << QByteArray(line("sh")).replace(" S 1 ", " S -1 ") << false << qint64(0)
                                         << quint64(0) << quint64(0);
        // 2147483648 is one past the largest signed 32-bit value, so it lies beyond the id range.
        QTest::newRow("parent past the id range") << line("sh", "S", 2147483648LL) << false << qint64(0) << quint64(0)
                                                  << quint64(0);
        // 18446744073709551616 is one more than a 64-bit count can hold.
        QTest::newRow("time past 64 bits") << QByteArray(line("sh")).replace(" 11 22 ", " 18446744073709551616 22 ")
                                           << false << qint64(0) << quint64(0) << quint64(0);
        QTest::newRow("letters in a time") << QByteArray(line("sh")).replace(" 11 22 ", " 1x 22 ") << false << qint64(0)
                                           << quint64(0) << quint64(0);
    }

    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(qint64, parent);
        QFETCH(quint64, user);
        QFETCH(quint64, start);
        const std::optional<ProcessStat> stat = parseProcessStat(text);
        QCOMPARE(stat.has_value(), valid);
        // Rows that fail to parse carry zero values that are never compared.
        if (!valid)
            return;
        QCOMPARE(stat->parentPid, parent);
        QCOMPARE(stat->userTicks, user);
        QCOMPARE(stat->startTicks, start);
    }

    void ownProcess()
    {
        const std::optional<ProcessStat> own = readProcessStat(QCoreApplication::applicationPid());
        QVERIFY(own);
        QCOMPARE(own->parentPid, qint64(::getppid()));
        // While this test reads its own line, it is either running or sleeping.
        QVERIFY(own->state == 'R' || own->state == 'S');
        // Ids zero and below name no process and give no reading.
        QVERIFY(!readProcessStat(0));
        QVERIFY(!readProcessStat(-5));
        QVERIFY(processClockTicksPerSecond() > 0);
    }

    void table()
    {
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        const qint64 pid = child.processId();
        // parents() returns an optional list of (id, parent id) pairs, empty when the table cannot
        // be read.
        const auto parents = systemProcessTable().parents();
        QVERIFY(parents);
        bool found = false;
        for (const auto &[id, parent] : *parents)
            found = found || (id == pid && parent == QCoreApplication::applicationPid());
        QVERIFY(found);
        const auto reading = systemProcessTable().read(pid);
        QVERIFY(reading);
        // The memory reading is itself optional, so it is checked for presence before its value.
        QVERIFY(reading->memoryBytes && *reading->memoryBytes > 0);
        QVERIFY(reading->times);
        child.kill();
        child.waitForFinished();
        // Once the child has ended and been waited for, its id gives no reading.
        QVERIFY(!systemProcessTable().read(pid));
    }
};

QTEST_GUILESS_MAIN(tst_ProcessStat)
#include "tst_processstat.moc"
