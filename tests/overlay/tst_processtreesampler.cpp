// The core process-tree sampler: its rules over a process table the test writes (reused ids,
// failed readings, deep chains), and the real table on processes the test starts.
#include "platform/processtable.h"
#include "processtreesampler.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <map>

#include <csignal>
#include <unistd.h>

using namespace orvanel;

namespace {

// A table the test fills: parents, and per process its memory and times or nothing.
class FakeTable : public platform::ProcessTable
{
public:
    std::optional<std::vector<std::pair<qint64, qint64>>> parents() override
    {
        if (!listing)
            return std::nullopt;
        std::vector<std::pair<qint64, qint64>> result;
        for (const auto &[pid, process] : processes)
            result.emplace_back(pid, process.parent);
        return result;
    }

    std::optional<platform::ProcessReading> read(qint64 pid) override
    {
        ++reads;
        const auto found = processes.find(pid);
        if (found == processes.end() || !found->second.opens)
            return std::nullopt;
        return found->second.reading;
    }

    struct Process {
        qint64 parent = 1;
        bool opens = true;
        platform::ProcessReading reading;
    };

    void add(qint64 pid, qint64 parent, std::optional<quint64> memory, std::optional<double> cpu, quint64 created = 100)
    {
        Process process;
        process.parent = parent;
        process.reading.memoryBytes = memory;
        if (cpu)
            process.reading.times = platform::ProcessTimes{created, *cpu};
        processes[pid] = process;
    }

    std::map<qint64, Process> processes;
    bool listing = true;
    int reads = 0;
};

constexpr quint64 MiB = 1048576;

// The process's own measure, read apart from the code under test: user plus system ticks.
qint64 ticksOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &id : file.readAll().simplified().split(' ')) {
            if (!id.isEmpty())
                children << id.toLongLong();
        }
    }
    return children;
}

} // namespace

class tst_ProcessTreeSampler : public QObject
{
    Q_OBJECT

private slots:
    void firstAndSecondPass()
    {
        FakeTable table;
        table.add(10, 1, 300 * MiB, 2.0);
        table.add(11, 10, 100 * MiB, 1.0);
        table.add(12, 11, 24 * MiB, 0.5);  // a grandchild counts
        table.add(13, 1, 500 * MiB, 9.0);  // not below the root
        double now = 50.0;
        const auto clock = [&now] { return now; };
        ProcessTreeState state;

        ProcessTreeSample sample = sampleProcessTree(state, 10, table, clock);
        QCOMPARE(sample, (ProcessTreeSample{424.0, -1, -1, -1}));
        QCOMPARE(state.pid, 10);
        QCOMPARE(state.sampledAt, 50.0);
        QCOMPARE(state.samples.size(), 3);

        now = 51.0;
        table.add(10, 1, 300 * MiB, 2.6);
        table.add(11, 10, 100 * MiB, 1.2);
        table.add(12, 11, 24 * MiB, 0.7);
        sample = sampleProcessTree(state, 10, table, clock);
        QCOMPARE(sample.memoryMiB, 424.0);
        QCOMPARE(qRound(sample.cpuPercent * 1000), 100000);
        QCOMPARE(sample.elapsedSeconds, 1.0);
        QCOMPARE(qRound(sample.cpuSeconds * 1000), 1000);

        // Two seconds later, two processors' worth.
        now = 53.0;
        table.add(10, 1, 300 * MiB, 4.6);
        table.add(11, 10, 100 * MiB, 3.2);
        table.add(12, 11, 24 * MiB, 0.7);
        sample = sampleProcessTree(state, 10, table, clock);
        QCOMPARE(qRound(sample.cpuPercent), 200);
    }

    // Each process is compared with itself only: a reused id, a total that went down, a process
    // new in this pass or without times contributes nothing.
    void whatCountsForCpu_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<double>("percent");
        QTest::newRow("steady") << "" << 150.0;
        QTest::newRow("child's id reused") << "reused" << 100.0;
        QTest::newRow("child's total went down") << "down" << 100.0;
        QTest::newRow("child new in this pass") << "new" << 150.0;
        QTest::newRow("child's times unreadable") << "no times" << 100.0;
        QTest::newRow("child's memory unreadable") << "no memory" << 150.0;
        QTest::newRow("child ended") << "ended" << 100.0;
        QTest::newRow("child cannot be opened") << "closed" << 100.0;
    }

    void whatCountsForCpu()
    {
        QFETCH(QString, change);
        QFETCH(double, percent);
        FakeTable table;
        table.add(10, 1, 10 * MiB, 1.0);
        table.add(11, 10, 10 * MiB, 1.0);
        double now = 1.0;
        ProcessTreeState state;
        sampleProcessTree(state, 10, table, [&now] { return now; });

        now = 2.0;
        table.add(10, 1, 10 * MiB, 2.0);
        table.add(11, 10, 10 * MiB, 1.5);
        if (change == QLatin1String("reused"))
            table.add(11, 10, 10 * MiB, 1.5, 999);
        else if (change == QLatin1String("down"))
            table.add(11, 10, 10 * MiB, 0.5);
        else if (change == QLatin1String("new"))
            table.add(12, 11, 10 * MiB, 7.0);
        else if (change == QLatin1String("no times"))
            table.add(11, 10, 10 * MiB, std::nullopt);
        else if (change == QLatin1String("no memory"))
            table.add(11, 10, std::nullopt, 1.5);
        else if (change == QLatin1String("ended"))
            table.processes.erase(11);
        else if (change == QLatin1String("closed"))
            table.processes[11].opens = false;
        const ProcessTreeSample sample = sampleProcessTree(state, 10, table, [&now] { return now; });
        QCOMPARE(sample.cpuPercent, percent);
    }

    // A process without times in one pass has no previous sample in the next.
    void noTimesBreaksTheChain()
    {
        FakeTable table;
        table.add(10, 1, MiB, 1.0);
        double now = 1.0;
        ProcessTreeState state;
        const auto clock = [&now] { return now; };
        sampleProcessTree(state, 10, table, clock);
        now = 2.0;
        table.add(10, 1, MiB, std::nullopt);
        QCOMPARE(sampleProcessTree(state, 10, table, clock), (ProcessTreeSample{1.0, -1, -1, -1}));
        QVERIFY(state.samples.isEmpty());
        now = 3.0;
        table.add(10, 1, MiB, 3.0);
        QCOMPARE(sampleProcessTree(state, 10, table, clock).cpuPercent, -1.0);
    }

    void failures()
    {
        FakeTable table;
        table.add(10, 1, MiB, 1.0);
        double now = 1.0;
        const auto clock = [&now] { return now; };
        ProcessTreeState state;

        // No process: all -1 and an empty state.
        sampleProcessTree(state, 10, table, clock);
        QCOMPARE(sampleProcessTree(state, 0, table, clock), ProcessTreeSample{});
        QCOMPARE(state.pid, 0);
        QCOMPARE(state.sampledAt, 0.0);
        QVERIFY(state.samples.isEmpty());

        // A listing that fails empties the state, as if the core had just started.
        sampleProcessTree(state, 10, table, clock);
        table.listing = false;
        now = 2.0;
        QCOMPARE(sampleProcessTree(state, 10, table, clock), ProcessTreeSample{});
        QCOMPARE(state.pid, 0);
        QVERIFY(state.samples.isEmpty());

        // The root already gone and not listed: still looked for, nothing found, the time kept.
        table.listing = true;
        table.processes.clear();
        table.reads = 0;
        now = 3.0;
        QCOMPARE(sampleProcessTree(state, 10, table, clock), ProcessTreeSample{});
        QCOMPARE(table.reads, 1);
        QCOMPARE(state.pid, 10);
        QCOMPARE(state.sampledAt, 3.0);

        // Another root: a first pass again.
        table.add(20, 1, MiB, 1.0);
        sampleProcessTree(state, 20, table, clock);
        now = 4.0;
        table.add(20, 1, MiB, 2.0);
        QCOMPARE(sampleProcessTree(state, 20, table, clock).cpuPercent, 100.0);
        table.add(21, 1, MiB, 1.0);
        now = 5.0;
        QCOMPARE(sampleProcessTree(state, 21, table, clock).cpuPercent, -1.0);

        // A clock that did not move gives no CPU figure.
        table.add(21, 1, MiB, 3.0);
        QCOMPARE(sampleProcessTree(state, 21, table, clock), (ProcessTreeSample{1.0, -1, -1, -1}));
    }

    // A chain a hundred thousand deep, listed deepest first, and a parent loop of reused ids:
    // every process is read once.
    void deepChainsAndLoops()
    {
        FakeTable table;
        const qint64 depth = 100000;
        for (qint64 pid = 2; pid <= depth; ++pid)
            table.add(pid, pid - 1, 1, 0.0);
        table.add(1, depth, 1, 0.0); // the root's parent is the deepest process
        table.add(depth + 1, depth + 2, 1, 0.0);
        ProcessTreeState state;
        const ProcessTreeSample sample = sampleProcessTree(state, 1, table, [] { return 1.0; });
        QCOMPARE(table.reads, int(depth));
        QCOMPARE(sample.memoryMiB, double(depth) / double(MiB));
    }

    // Real processes: a shell with two busy children. The tree's CPU agrees with what the
    // children report of themselves, which on an idle machine is two processors' worth, and the
    // memory with what ps reports for the three.
    void realProcesses()
    {
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                           QStringLiteral("sh -c 'while :; do :; done' & sh -c 'while :; do :; done' & wait")});
        QVERIFY(shell.waitForStarted());
        const qint64 root = shell.processId();
        QList<qint64> children;
        QVERIFY(QTest::qWaitFor([&] { return (children = childrenOf(root)).size() == 2; }, 10000));

        ProcessTreeState state;
        ProcessTreeSample sample = sampleProcessTree(state, root);
        QVERIFY(sample.memoryMiB > 0);
        QCOMPARE(sample.cpuPercent, -1.0);
        const qint64 ticksBefore = ticksOf(root) + ticksOf(children[0]) + ticksOf(children[1]);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(1000);
        sample = sampleProcessTree(state, root);
        const double elapsed = double(clock.elapsed()) / 1000.0;
        const qint64 ticksAfter = ticksOf(root) + ticksOf(children[0]) + ticksOf(children[1]);
        const double measured = 100.0 * double(ticksAfter - ticksBefore) / double(::sysconf(_SC_CLK_TCK)) / elapsed;
        qInfo("tree CPU %.1f %%, measured apart %.1f %%", sample.cpuPercent, measured);
        QVERIFY2(qAbs(sample.cpuPercent - measured) <= std::max(measured * 0.25, 15.0),
                 qPrintable(QStringLiteral("%1 %2").arg(sample.cpuPercent).arg(measured)));
        QVERIFY(sample.elapsedSeconds > 0.5);

        QProcess ps;
        ps.start(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("rss="), QStringLiteral("-p"),
                                        QStringLiteral("%1,%2,%3").arg(root).arg(children[0]).arg(children[1])});
        QVERIFY(ps.waitForFinished(10000));
        qint64 kib = 0;
        for (const QByteArray &line : ps.readAllStandardOutput().split('\n'))
            kib += line.trimmed().toLongLong();
        QVERIFY(kib > 0);
        QVERIFY2(qAbs(sample.memoryMiB - double(kib) / 1024.0) <= 0.05 * double(kib) / 1024.0,
                 qPrintable(QStringLiteral("%1 MiB, ps %2 KiB").arg(sample.memoryMiB).arg(kib)));

        for (const qint64 child : children)
            ::kill(pid_t(child), SIGKILL);
        shell.kill();
        shell.waitForFinished(10000);
    }
};

QTEST_GUILESS_MAIN(tst_ProcessTreeSampler)
#include "tst_processtreesampler.moc"
