/*
 * Tests FrontendLog, a journal that, while active, takes over Qt's message handler, writes each
 * message as one JSON line to frontend.jsonl in a per-run folder, and records the run's status in
 * run.json. Before each test, init points ORVANEL_STATE_ROOT at a fresh temporary folder and
 * installs recordingHandler, so the tests can see which messages the journal passes on. After each
 * test, cleanup puts the previous handler back and ends any helper processes. The tidying tests
 * first build earlier runs with makeRun, backed by real processes whose ids those runs name, then
 * construct a journal and check each run's status or removal. The size-cap tests fill the journal
 * to a known distance below kMaxJournalBytes and then measure how much each further message grows
 * the file.
 */
#include "frontendlog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using orvanel::FrontendLog;

namespace {

// A fixed category name, so messageLines can expect "orvanel.test" in each line's category field.
Q_LOGGING_CATEGORY(lcJournalTest, "orvanel.test")

// What reached the handler the journal replaced.
QStringList passedOn;

// init installs this before any journal exists, so a journal made afterwards replaces it, and
// every message the journal forwards ends up in passedOn.
void recordingHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    passedOn << message;
}

// Gives an empty object when the file cannot be opened or does not parse to an object, so a later
// value() check fails by comparison instead of reading garbage.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Splitting on '\n' leaves an empty last piece when the file ends with a newline; dropping it
// makes the count equal the number of written lines. A file that cannot be opened gives no lines.
QList<QByteArray> journalLines(const FrontendLog &journal)
{
    QFile file(QDir(journal.runFolder()).filePath(QStringLiteral("frontend.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// QFileInfo reports size 0 for a file that does not exist.
qint64 journalSize(const FrontendLog &journal)
{
    return QFileInfo(QDir(journal.runFolder()).filePath(QStringLiteral("frontend.jsonl"))).size();
}

// The message is `length` 'm' characters with an empty context, so the category stays empty and
// only the message length differs between lines; sizeCap relies on this to treat each line's other
// bytes as a fixed overhead.
void append(FrontendLog &journal, int length)
{
    journal.appendMessage(QtWarningMsg, QMessageLogContext(), QString(length, 'm'));
}

} // namespace

class tst_FrontendLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The handler that was current before init installed recordingHandler; cleanup reinstalls it
    // so later output goes back to QTest.
    QtMessageHandler m_testHandler = nullptr;

    // A live process whose id a run names.
    std::unique_ptr<QProcess> m_live;
    // An ended child that nobody has reaped yet: its id is still taken.
    pid_t m_zombie = 0;

    // Starts /bin/sleep 60 so its pid stays taken during the test. Returns 0 if the process does
    // not start within 10 s, and the caller's QVERIFY(pid > 0) then fails the row.
    qint64 startLiveProcess()
    {
        m_live = std::make_unique<QProcess>();
        m_live->start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        return m_live->waitForStarted(10000) ? m_live->processId() : 0;
    }

    // The child exits at once. waitid with WNOWAIT blocks until the child has ended but does not
    // reap it, so its pid stays allocated as a zombie until stopLiveProcesses reaps it. Returns 0
    // if fork or waitid fails.
    qint64 makeZombie()
    {
        m_zombie = ::fork();
        // In the child, _exit skips the atexit handlers and stream flushing it inherited from the
        // test process.
        if (m_zombie == 0)
            ::_exit(0);
        siginfo_t info {};
        // Waits for the end without reaping it.
        if (m_zombie < 0 || ::waitid(P_PID, id_t(m_zombie), &info, WEXITED | WNOWAIT) != 0)
            return 0;
        return m_zombie;
    }

    // Called in cleanup and also in tidying right after the journal is built: the processes only
    // need to exist while the journal looks at the runs. The blocking waitpid reaps the zombie and
    // frees its id.
    void stopLiveProcesses()
    {
        if (m_live) {
            m_live->kill();
            m_live->waitForFinished(10000);
            m_live.reset();
        }
        if (m_zombie > 0) {
            ::waitpid(m_zombie, nullptr, 0);
            m_zombie = 0;
        }
    }

    // Run folders live under the temporary root that init exports; runMovesFromRunningToStopped
    // checks that the journal's own folder is base() joined with its run id.
    QString base() const { return m_tmp.filePath(QStringLiteral("state/diagnostics/frontend")); }

    // An earlier run as a previous start left it; age in minutes sets the folder's time.
    QString makeRun(const QString &status, int ageMinutes, qint64 pid, const QString &variant = QString(),
                    const QString &started = QStringLiteral("2020-01-01T00:00:00.000Z"))
    {
        // Id128 gives 32 hex digits with no braces or dashes, the same form the test expects of a
        // real run id.
        QString id = QUuid::createUuid().toString(QUuid::Id128);
        // "short name" cuts the folder name to 31 characters, so it no longer equals the id stored
        // in run.json.
        QString name = variant == QLatin1String("short name") ? id.left(31) : id;
        const QString folder = QDir(base()).filePath(name);
        QDir().mkpath(folder);
        QJsonObject run{{"schema", 1}, {"id", id}, {"status", status}, {"started", started},
                        {"pid", pid}, {"version", "0.1.3"}};
        // "other id" keeps the folder name but stores a different id inside, so the folder and its
        // record disagree.
        if (variant == QLatin1String("other id"))
            run["id"] = QUuid::createUuid().toString(QUuid::Id128);
        if (variant == QLatin1String("schema 2"))
            run["schema"] = 2;
        QByteArray bytes = QJsonDocument(run).toJson(QJsonDocument::Compact);
        // "4097 bytes" pads the compact JSON with trailing spaces to exactly 4097 bytes, and the
        // file still parses. For example, a 150-byte record gets 3947 spaces.
        if (variant == QLatin1String("4097 bytes"))
            bytes.append(4097 - bytes.size(), ' ');
        QFile file(QDir(folder).filePath("run.json"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        // The .keep subfolder marks a run that the "kept run counts toward nothing" row expects to
        // survive and stay uncounted.
        if (variant == QLatin1String("keep"))
            QDir(folder).mkdir(".keep");
        // Access and modification times are both set ageMinutes in the past, so a larger age means
        // an older run. This happens after run.json is written because creating that file would
        // reset the folder's modification time.
        const timespec when[2] = {{time(nullptr) - ageMinutes * 60, 0}, {time(nullptr) - ageMinutes * 60, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), when, 0);
        return name;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // A new run writes this as its "version"; makeRun writes a different one for earlier runs.
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1.4"));
    }

    void init()
    {
        // removeRecursively deletes the temporary folder itself, so mkpath recreates it empty for
        // each test.
        QDir(m_tmp.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_tmp.path()));
        // The journal's run folders end up under this root, as runMovesFromRunningToStopped checks
        // through base().
        qputenv("ORVANEL_STATE_ROOT", m_tmp.filePath(QStringLiteral("state")).toUtf8());
        passedOn.clear();
        m_testHandler = qInstallMessageHandler(recordingHandler);
    }

    void cleanup()
    {
        stopLiveProcesses();
        qInstallMessageHandler(m_testHandler);
    }

    // While the journal exists, run.json says running with this process's pid and version, and
    // frontend.jsonl has mode 0600. Destroying the journal clears currentRunId and rewrites
    // run.json as stopped, with a UTC finish time and truncated false.
    void runMovesFromRunningToStopped()
    {
        QString runFolder;
        QString id;
        {
            FrontendLog journal(true);
            id = FrontendLog::currentRunId();
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch());
            runFolder = journal.runFolder();
            QCOMPARE(runFolder, QDir(base()).filePath(id));

            const QJsonObject running = readJson(runFolder + "/run.json");
            QCOMPARE(running.value("status").toString(), QStringLiteral("running"));
            QCOMPARE(running.value("id").toString(), id);
            QCOMPARE(running.value("schema").toInt(), 1);
            QCOMPARE(running.value("pid").toInteger(), QCoreApplication::applicationPid());
            QCOMPARE(running.value("version").toString(), QStringLiteral("0.1.4"));
            QVERIFY(!running.contains("finished"));
            QVERIFY(!running.contains("truncated"));
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(runFolder + "/frontend.jsonl").constData(), &info), 0);
            // Only owner read and write bits may be set, so no group or other access.
            QCOMPARE(info.st_mode & 0777, 0600u);
        }
        // The inner scope has closed, so the journal's destructor has already run.
        QCOMPARE(FrontendLog::currentRunId(), QString());
        QFile runFile(runFolder + "/run.json");
        QVERIFY(runFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = runFile.readAll();
        QVERIFY(!bytes.endsWith('\n'));
        const QJsonObject stopped = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(stopped.value("status").toString(), QStringLiteral("stopped"));
        QCOMPARE(stopped.value("id").toString(), id);
        QCOMPARE(stopped.value("truncated"), QJsonValue(false));
        QVERIFY(QDateTime::fromString(stopped.value("finished").toString(), Qt::ISODateWithMs).isValid());
        QVERIFY(stopped.value("finished").toString().endsWith('Z'));
        // Members in name order, as every reader of these files may expect.
        QVERIFY(bytes.startsWith("{\"finished\":"));
    }

    void messageLines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("severity");
        // Each row pairs a Qt message type with the severity text its journal line must carry.
        QTest::newRow("debug") << int(QtDebugMsg) << "debug";
        QTest::newRow("info") << int(QtInfoMsg) << "info";
        QTest::newRow("warning") << int(QtWarningMsg) << "warning";
        QTest::newRow("critical") << int(QtCriticalMsg) << "critical";
    }

    void messageLines()
    {
        QFETCH(int, type);
        QFETCH(QString, severity);
        // The argument is false only so no tidying happens here; the journal is active either way.
        FrontendLog journal(false);
        switch (QtMsgType(type)) {
        case QtDebugMsg: qCDebug(lcJournalTest, "hello \"journal\""); break;
        case QtInfoMsg: qCInfo(lcJournalTest, "hello \"journal\""); break;
        case QtWarningMsg: qCWarning(lcJournalTest, "hello \"journal\""); break;
        default: qCCritical(lcJournalTest, "hello \"journal\""); break;
        }
        // Every message also reaches the handler the journal replaced.
        QCOMPARE(passedOn, QStringList{QStringLiteral("hello \"journal\"")});

        const QList<QByteArray> lines = journalLines(journal);
        QCOMPARE(lines.size(), 1);
        // The prefix fixes the exact byte layout: keys in alphabetical order, inner quotes escaped
        // as \", category from lcJournalTest, the current run id, role "frontend", schema 1 and
        // the row's severity.
        const QByteArray expected = "{\"category\":\"orvanel.test\",\"frontendRun\":\"" + FrontendLog::currentRunId().toLatin1()
            + "\",\"message\":\"hello \\\"journal\\\"\",\"role\":\"frontend\",\"schema\":1,\"severity\":\""
            + severity.toLatin1() + "\",\"time\":\"";
        QVERIFY2(lines[0].startsWith(expected), lines[0].constData());
        // The line must end with a UTC time with milliseconds followed by the closing brace, so
        // "time" is the last key.
        QVERIFY(QRegularExpression(QStringLiteral("\"time\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\"}$"))
                    .match(QString::fromUtf8(lines[0])).hasMatch());
    }

    void messageWithoutCategoryAndLongMessage()
    {
        FrontendLog journal(false);
        // 4095 'a', then "bc", then 903 'z', which is 5000 characters. Keeping the first 4096 ends
        // the stored text in "ab", so this proves the cut falls exactly at character 4096.
        const QString longMessage = QString(4095, 'a') + QStringLiteral("bc") + QString(903, 'z');
        journal.appendMessage(QtInfoMsg, QMessageLogContext(), longMessage);
        const QJsonObject line = QJsonDocument::fromJson(journalLines(journal).value(0)).object();
        QCOMPARE(line.value("category").toString(), QString());
        // A default context has no category, yet the line still carries the key, with an empty
        // value.
        QVERIFY(line.contains("category"));
        QCOMPARE(line.value("message").toString(), longMessage.left(4096));
        QVERIFY(line.value("message").toString().endsWith(QLatin1String("ab")));
    }

    // Row one starts exactly at the cap: the first 10-character message is refused and leaves the
    // 30-byte marker, and the two later ones add nothing. Row two starts 1000 bytes short.
    void sizeCap_data()
    {
        QTest::addColumn<int>("gap");              // bytes left under the cap before the test lines
        QTest::addColumn<QList<int>>("messages");  // message lengths written after that
        QTest::addColumn<QList<int>>("growth");    // how much each one adds to the file
        // "line" below means the line is written in full; -1 stands for the 30-byte marker.
        QTest::newRow("line reaching the cap exactly, then over it")
            << 0 << QList<int>{10, 10, 10} << QList<int>{-1, 0, 0};
        // The 4000-character line does not fit in the 1000 bytes, so it leaves the marker. The
        // 10-character line still fits in what remains. The last 4000 adds nothing, since the
        // marker is written only once.
        QTest::newRow("long line refused below the cap, shorter one after it fits")
            << 1000 << QList<int>{4000, 10, 4000} << QList<int>{-1, 10, 0};
    }

    // The journal's lines add up to at most 8 MiB; the first refused line leaves one marker, and
    // a later line that still fits is written after it.
    void sizeCap()
    {
        QFETCH(int, gap);
        QFETCH(QList<int>, messages);
        QFETCH(QList<int>, growth);
        QString runFolder;
        {
            FrontendLog journal(false);
            append(journal, 1);
            // One 1-character line measures the bytes every line carries besides its message. The
            // time field has a fixed width, so this overhead is the same for each later line.
            const qint64 overhead = journalSize(journal) - 1; // a line's bytes besides its message
            const qint64 target = FrontendLog::kMaxJournalBytes - gap;
            // Adds 2000-character lines while two more would fit. When the loop stops, fewer than
            // overhead + 4000 bytes remain, so the final filler message is under 4000 characters
            // and escapes the 4096-character cut.
            while (target - journalSize(journal) >= overhead + 4000)
                append(journal, 2000);
            const qint64 rest = target - journalSize(journal);
            if (rest > 0) {
                QVERIFY(rest - overhead >= 0 && rest - overhead <= 4096);
                append(journal, int(rest - overhead));
            }
            // The file now sits exactly `gap` bytes below kMaxJournalBytes, the starting point
            // both rows assume.
            QCOMPARE(journalSize(journal), target);

            for (int i = 0; i < messages.size(); ++i) {
                const qint64 before = journalSize(journal);
                append(journal, messages[i]);
                const qint64 added = journalSize(journal) - before;
                if (growth[i] == -1) {
                    QCOMPARE(added, qint64(30));
                    QVERIFY(journalLines(journal).last() == "{\"schema\":1,\"truncated\":true}");
                } else if (growth[i] == 0) {
                    QCOMPARE(added, qint64(0));
                } else {
                    QCOMPARE(added, overhead + growth[i]);
                }
            }
            runFolder = journal.runFolder();
        }
        // Once any line was refused, the stopped record says truncated true.
        QCOMPARE(readJson(runFolder + "/run.json").value("truncated"), QJsonValue(true));
    }

    void tidying_data()
    {
        QTest::addColumn<bool>("tidy");
        // Each entry is a status, then an optional liveness word (dead, live, self, zombie,
        // reused), then an optional makeRun variant. The i-th run gets an age of i + 1 minutes, so
        // the list runs from newest to oldest.
        QTest::addColumn<QStringList>("runs");      // newest first: "<status>[ <variant>]"
        QTest::addColumn<QStringList>("expected");  // per run: its status afterwards, or "deleted"

        // Stopped runs are limited to three, so the oldest of four is deleted.
        QTest::newRow("four stopped runs keep three")
            << true << QStringList{"stopped", "stopped", "stopped", "stopped"}
            << QStringList{"stopped", "stopped", "stopped", "deleted"};
        QStringList eleven(11, QStringLiteral("interrupted"));
        QStringList tenKept(10, QStringLiteral("interrupted"));
        // Interrupted runs have their own limit of ten, so the eleventh and oldest goes.
        QTest::newRow("eleven interrupted runs keep ten") << true << eleven << (tenKept << "deleted");
        // One interrupted, one crashed and three stopped exceed no limit, so all stay.
        QTest::newRow("limits count separately")
            << true << QStringList{"interrupted", "stopped", "crashed", "stopped", "stopped"}
            << QStringList{"interrupted", "stopped", "crashed", "stopped", "stopped"};
        // The two .keep runs are kept and not counted, which leaves three plain stopped runs,
        // within the limit.
        QTest::newRow("kept run counts toward nothing")
            << true << QStringList{"stopped keep", "stopped", "stopped", "stopped", "stopped keep"}
            << QStringList{"stopped", "stopped", "stopped", "stopped", "stopped"};
        QStringList withRunning(10, QStringLiteral("interrupted"));
        withRunning.prepend(QStringLiteral("running dead"));
        QStringList runningExpected(10, QStringLiteral("interrupted"));
        runningExpected.prepend(QStringLiteral("interrupted"));
        runningExpected.last() = QStringLiteral("deleted");
        // The dead running run turns interrupted and becomes the newest of eleven interrupted
        // runs, so the oldest of the other ten is deleted.
        QTest::newRow("run of a gone process becomes interrupted and counts") << true << withRunning << runningExpected;
        QStringList withLive(10, QStringLiteral("interrupted"));
        withLive.prepend(QStringLiteral("running live"));
        QStringList liveExpected(10, QStringLiteral("interrupted"));
        liveExpected.prepend(QStringLiteral("running"));
        // The live run stays running and is not counted among the interrupted, so all ten of those
        // survive.
        QTest::newRow("run of a live process is left alone") << true << withLive << liveExpected;
        QTest::newRow("run of an ended, unreaped process becomes interrupted")
            << true << QStringList{"running zombie"} << QStringList{"interrupted"};
        QTest::newRow("run whose id a later process took becomes interrupted")
            << true << QStringList{"running reused"} << QStringList{"interrupted"};
        // A run naming this very process's pid is still treated as an old run and marked
        // interrupted.
        QTest::newRow("this process's own id belongs to an old run")
            << true << QStringList{"running self"} << QStringList{"interrupted"};
        // The first four runs have a gone pid, but their folder name, size, inner id or schema
        // disqualifies them, so they stay running and uncounted. Of the four stopped runs, the
        // oldest is deleted.
        QTest::newRow("folders that are no runs are left alone")
            << true
            << QStringList{"running dead short name", "running dead 4097 bytes", "running dead other id",
                           "running dead schema 2", "stopped", "stopped", "stopped", "stopped"}
            << QStringList{"running", "running", "running", "running", "stopped", "stopped", "stopped", "deleted"};
        // With tidy false, even the dead running run and the fourth stopped run are untouched.
        QTest::newRow("no tidying in a self-test run")
            << false << QStringList{"running dead", "stopped", "stopped", "stopped", "stopped"}
            << QStringList{"running", "stopped", "stopped", "stopped", "stopped"};
    }

    void tidying()
    {
        QFETCH(bool, tidy);
        QFETCH(QStringList, runs);
        QFETCH(QStringList, expected);
        // A process id that cannot exist stands for a run whose process has gone.
        const qint64 gone = 2147483000;
        QStringList names;
        for (int i = 0; i < runs.size(); ++i) {
            // For example, "running dead short name" gives status running, liveness dead and
            // variant "short name". "stopped keep" has no liveness word, so named is false and the
            // variant is taken from field 1, giving "keep".
            const QString status = runs[i].section(' ', 0, 0);
            const QString liveness = runs[i].section(' ', 1, 1);
            const bool named = QStringList{"dead", "live", "self", "zombie", "reused"}.contains(liveness);
            const QString variant = runs[i].section(' ', named ? 2 : 1);
            qint64 pid = gone;
            // "reused" also gets a real, live pid; only its older start time below sets it apart
            // from "live".
            if (liveness == QLatin1String("live") || liveness == QLatin1String("reused"))
                pid = startLiveProcess();
            else if (liveness == QLatin1String("zombie"))
                pid = makeZombie();
            else if (liveness == QLatin1String("self"))
                pid = QCoreApplication::applicationPid();
            QVERIFY(pid > 0);
            // Runs start after their process did, except where a later process reuses the id.
            const QString started = liveness == QLatin1String("reused")
                ? QStringLiteral("2020-01-01T00:00:00.000Z")
                : QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            names << makeRun(status, i + 1, pid, variant, started);
        }
        // The constructor is where runs get inspected, marked and deleted when tidy is true;
        // everything checked below was decided here.
        FrontendLog journal(tidy);
        stopLiveProcesses();
        for (int i = 0; i < names.size(); ++i) {
            const QString folder = QDir(base()).filePath(names[i]);
            // A folder that no longer exists counts as "deleted".
            const QString actual = QFileInfo::exists(folder) ? readJson(folder + "/run.json").value("status").toString()
                                                             : QStringLiteral("deleted");
            QVERIFY2(actual == expected[i], qPrintable(QStringLiteral("run %1 (%2): %3").arg(i).arg(runs[i], actual)));
        }
    }

    // The run's real folder is moved to "elsewhere" and a symlink with the run's name takes its
    // place. Three more stopped runs make four, one over the stopped limit, yet neither the link
    // nor its target's run.json is removed.
    void linkedRunFolderIsLeftAlone()
    {
        const QString target = makeRun(QStringLiteral("stopped"), 60, 1);
        QDir(base()).rename(target, QStringLiteral("elsewhere"));
        QVERIFY(QFile::link(QDir(base()).filePath("elsewhere"), QDir(base()).filePath(target)));
        for (int i = 0; i < 3; ++i)
            makeRun(QStringLiteral("stopped"), i + 1, 1);
        FrontendLog journal(true);
        QVERIFY(QFileInfo(QDir(base()).filePath(target)).isSymLink());
        QVERIFY(QFileInfo::exists(QDir(base()).filePath("elsewhere/run.json")));
    }

    void inactiveJournalChangesNothing()
    {
        // A plain file at the state root's path means no run folder can be made there.
        QFile blocker(m_tmp.filePath(QStringLiteral("state")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            // The journal then stays inactive: no run id, messages still go straight to the
            // previous handler, and the blocking file stays empty.
            FrontendLog journal(true);
            QCOMPARE(FrontendLog::currentRunId(), QString());
            qWarning("still handled");
            QCOMPARE(passedOn, QStringList{QStringLiteral("still handled")});
        }
        qWarning("after");
        // After destruction, messages still reach recordingHandler, which brings the total to two.
        QCOMPARE(passedOn.size(), 2);
        QCOMPARE(QFileInfo(m_tmp.filePath(QStringLiteral("state"))).size(), 0);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which applicationPid and setApplicationVersion
// above rely on. The moc include is needed because the Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(tst_FrontendLog)
#include "tst_frontendlog.moc"
