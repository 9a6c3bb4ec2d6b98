// The QML-facing side of the launch records: the one-line summary of a failure, the failures of
// this run, the copy as JSON and the export to a report file, and what becomes of a record when
// storage fails: a file-size limit during an attempt, a full disk during an export, and a front
// end killed in the middle of an attempt.
#include "launchdiagnostics.h"
#include "launchjournal.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace orvanel;

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");
const char *const kChildVariable = "ORVANEL_TEST_ATTEMPT_CHILD";

// A failed attempt of the game, complete unless asked otherwise.
void failedAttempt(LaunchDiagnostics &diagnostics, const QString &game, bool complete = true)
{
    diagnostics.begin(game, QString());
    diagnostics.setFailed(QStringLiteral("preflight"), QStringLiteral("refused"), {}, qint64(2), {});
    diagnostics.writeStderr("stderr line\n");
    if (complete)
        diagnostics.finishAttempt();
}

// While it lives, files may grow no larger than the limit: writes past it fail instead of raising
// SIGXFSZ, as in the program (which ignores that signal at start-up).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }
    bool set() const { return m_set; }

private:
    rlimit m_previous{};
    bool m_set = false;
};

// The reports in the export folder.
QStringList reports(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The child of killedFrontEnd: an attempt that a front end begins and never finishes.
int attemptChild(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    LaunchDiagnostics diagnostics(nullptr, qEnvironmentVariable(kChildVariable));
    diagnostics.begin(kGame, QString());
    diagnostics.appendEvent(QStringLiteral("core-process-spawn"), {}, {});
    diagnostics.writeStderr("the core said something\n");
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

} // namespace

class tst_LaunchReports : public QObject
{
    Q_OBJECT

private slots:
    // Each case with its own folders. Reports go to "diagnostics" of the state root, whatever root
    // the sessions use.
    void init()
    {
        m_folder.emplace();
        QVERIFY(m_folder->isValid());
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(folder(QStringLiteral("state"))));
    }

    void cleanup()
    {
        qunsetenv("ORVANEL_STATE_ROOT");
        m_folder.reset();
    }

    // The summary by the record's code, then the fallback chain.
    void summary_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("summary");
        const QString fallback = QStringLiteral("Launch failed. No specific cause was provided; inspect the retained evidence.");
        QTest::newRow("sandbox") << QVariantMap{{"code", "linux-userns-uid-map-denied"}, {"rawSummary", "r"}}
                                 << "The system denied the sandbox UID mapping; the game has not started.";
        QTest::newRow("signal") << QVariantMap{{"code", "native-signal"}, {"signal", 11}, {"rawSummary", "r"}}
                                << "The game process ended with signal 11.";
        QTest::newRow("signal missing") << QVariantMap{{"code", "native-signal"}} << "The game process ended with signal .";
        QTest::newRow("Windows exception") << QVariantMap{{"code", "windows-native-exception"}}
                                           << "The native Windows process reported an exception.";
        QTest::newRow("Linux fault") << QVariantMap{{"code", "linux-native-fault"}}
                                     << "The native Linux process reported an unhandled fault.";
        QTest::newRow("timeout") << QVariantMap{{"code", "timeout"}, {"detail", "d"}} << "The session timed out.";
        QTest::newRow("log unavailable") << QVariantMap{{"code", "log-unavailable"}}
                                         << "The game failed and its log could not be read. Inspect the available details.";
        QTest::newRow("a code in another case") << QVariantMap{{"code", "Timeout"}, {"detail", "d"}} << "d";
        QTest::newRow("the core's summary first") << QVariantMap{{"code", "unclassified"}, {"rawSummary", "r"}, {"detail", "d"}}
                                                  << "r";
        QTest::newRow("then the detail") << QVariantMap{{"code", "mock-failure"}, {"rawSummary", ""}, {"detail", "d"}, {"exitCode", 3}}
                                         << "d";
        QTest::newRow("then the exit code") << QVariantMap{{"code", "unclassified"}, {"rawSummary", ""}, {"detail", ""}, {"exitCode", 3}}
                                            << "The process exited with code 3. No more specific cause was provided.";
        QTest::newRow("an exit code of 0") << QVariantMap{{"code", ""}, {"exitCode", 0}}
                                           << "The process exited with code 0. No more specific cause was provided.";
        QTest::newRow("nothing") << QVariantMap{{"code", "unclassified"}, {"rawSummary", ""}, {"detail", ""}} << fallback;
        QTest::newRow("no code at all") << QVariantMap{} << fallback;
        QTest::newRow("an interrupted session")
            << QVariantMap{{"code", "session-interrupted"},
                           {"detail", "The frontend ended before this diagnostic session was finalized."}}
            << "The frontend ended before this diagnostic session was finalized.";
    }

    void summary()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, summary);
        LaunchDiagnostics diagnostics(nullptr, folder(QStringLiteral("sessions")));
        QCOMPARE(diagnostics.failureMessage(record), summary);
    }

    // The record handed to QML carries its summary; only failures of this run are current.
    void recordAndCurrentFailure()
    {
        const QString root = folder(QStringLiteral("sessions"));
        {
            LaunchDiagnostics diagnostics(nullptr, root);
            QVERIFY(diagnostics.record(kGame).isEmpty());
            failedAttempt(diagnostics, kGame);
            const QVariantMap record = diagnostics.record(kGame);
            QCOMPARE(record.value(QStringLiteral("summary")).toString(), QStringLiteral("refused"));
            QCOMPARE(diagnostics.currentFailure(kGame), record);
            QVERIFY(!diagnostics.currentRecord().contains(QStringLiteral("summary"))); // computed when read
        }
        LaunchDiagnostics restored(nullptr, root);
        QCOMPARE(restored.record(kGame).value(QStringLiteral("summary")).toString(), QStringLiteral("refused"));
        QVERIFY(restored.currentFailure(kGame).isEmpty());
    }

    // copy hands the record with its summary to the clipboard's receiver as indented JSON.
    void copy()
    {
        LaunchDiagnostics diagnostics(nullptr, folder(QStringLiteral("sessions")));
        QSignalSpy copied(&diagnostics, &LaunchDiagnostics::copyRequested);
        QVERIFY(!diagnostics.copy(kGame));
        QCOMPARE(copied.count(), 0);
        failedAttempt(diagnostics, kGame, false);
        QVERIFY(diagnostics.copy(kGame)); // complete or not
        QCOMPARE(copied.count(), 1);
        const QString text = copied.at(0).at(0).toString();
        QVERIFY(text.startsWith(QLatin1String("{\n    \"")));
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(), QJsonObject::fromVariantMap(diagnostics.record(kGame)));
    }

    // An export writes the complete record to "report-<32 hex>.json", owner-only and whole; the
    // result arrives in the record through the 30 ms poll.
    void exportReport()
    {
        LaunchDiagnostics diagnostics(nullptr, folder(QStringLiteral("sessions")));
        QSignalSpy changed(&diagnostics, &LaunchDiagnostics::changed);
        failedAttempt(diagnostics, kGame, false);
        QVERIFY(!diagnostics.exportReport(kGame)); // not complete yet
        QVERIFY(!diagnostics.exportReport(QStringLiteral("igspc.other")));
        diagnostics.finishAttempt();
        const int revision = diagnostics.revision();
        changed.clear();

        QVERIFY(diagnostics.exportReport(kGame));
        QVERIFY(diagnostics.exporting());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(diagnostics.revision(), revision);
        QVERIFY(!diagnostics.exportReport(kGame)); // one at a time
        auto *poll = diagnostics.findChild<QTimer *>(QStringLiteral("launchExportPoll"));
        QVERIFY(poll);
        QVERIFY(poll->isActive());
        QCOMPARE(poll->interval(), 30);

        QTRY_VERIFY(!diagnostics.exporting());
        QVERIFY(!poll->isActive());
        QCOMPARE(diagnostics.revision(), revision + 1);
        const QVariantMap record = diagnostics.record(kGame);
        QCOMPARE(record.value(QStringLiteral("exportError")).toString(), QString());
        const QString reportFolder = folder(QStringLiteral("state/diagnostics"));
        const QString path = record.value(QStringLiteral("exportPath")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("\\A") + QRegularExpression::escape(reportFolder) + QStringLiteral("/report-[0-9a-f]{32}\\.json\\z"))
                     .match(path)
                     .hasMatch(),
                 qPrintable(path));
        QCOMPARE(reports(reportFolder), QStringList{QFileInfo(path).fileName()}); // no temporary file left
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0600));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("{\n    \""));
        QJsonObject exported = QJsonDocument::fromJson(content).object();
        QCOMPARE(exported.value(QLatin1String("summary")).toString(), QStringLiteral("refused"));
        QCOMPARE(exported.value(QLatin1String("stderr")).toString(), QStringLiteral("stderr line\n"));
        QCOMPARE(exported.value(QLatin1String("attempt")), QJsonValue::fromVariant(record.value(QStringLiteral("attempt"))));

        // The result stays with the attempt while it is published again.
        diagnostics.writeStderr("more\n");
        QCOMPARE(diagnostics.record(kGame).value(QStringLiteral("exportPath")).toString(), path);
        // A second export, once the first is done, is another file.
        QVERIFY(diagnostics.exportReport(kGame));
        QTRY_VERIFY(!diagnostics.exporting());
        QCOMPARE(reports(reportFolder).size(), 2);
    }

    // A result whose attempt was replaced meanwhile is dropped; the revision still rises.
    void exportOfAReplacedAttempt()
    {
        LaunchDiagnostics diagnostics(nullptr, folder(QStringLiteral("sessions")));
        failedAttempt(diagnostics, kGame);
        QVERIFY(diagnostics.exportReport(kGame));
        diagnostics.begin(kGame, QString()); // before the poll took the result
        const int revision = diagnostics.revision();
        QTRY_VERIFY(!diagnostics.exporting());
        QCOMPARE(diagnostics.revision(), revision + 1);
        QVERIFY(diagnostics.record(kGame).isEmpty());
        diagnostics.setFailed(QStringLiteral("game-run"), QStringLiteral("again"), {}, {}, {});
        QVERIFY(!diagnostics.record(kGame).contains(QStringLiteral("exportPath")));
    }

    // Destroying the object waits for its export, which is then on disk whole.
    void destructionWaitsForTheExport()
    {
        auto diagnostics = std::make_unique<LaunchDiagnostics>(nullptr, folder(QStringLiteral("sessions")));
        failedAttempt(*diagnostics, kGame);
        for (int block = 0; block < 16; ++block)
            diagnostics->writeStderr(QByteArray(4095, 'x') + '\n');
        QVERIFY(diagnostics->exportReport(kGame));
        diagnostics.reset();
        const QString reportFolder = folder(QStringLiteral("state/diagnostics"));
        const QStringList written = reports(reportFolder);
        QCOMPARE(written.size(), 1);
        QFile file(QDir(reportFolder).filePath(written.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("game")).toString(), kGame);
    }

    // A file-size limit reached during an attempt leaves its files short: the record says so, and
    // copy and export still carry the whole evidence.
    void fileSizeLimitDuringAnAttempt()
    {
        LaunchDiagnostics diagnostics(nullptr, folder(QStringLiteral("sessions")));
        diagnostics.begin(kGame, QString());
        diagnostics.setFailed(QStringLiteral("game-run"), QStringLiteral("crashed"), {}, {}, {});
        QByteArray evidence;
        for (int line = 0; evidence.size() < 200000; ++line)
            evidence += "evidence " + QByteArray::number(line) + '\n';
        {
            FileSizeLimit limit(100000);
            QVERIFY(limit.set());
            for (qsizetype offset = 0; offset < evidence.size(); offset += LaunchDiagnostics::kMaxChunkBytes) {
                protocol::GameDiagnostic piece;
                piece.set_native_session(1);
                piece.set_log_bytes(quint64(evidence.size()));
                piece.set_log_offset(quint64(offset));
                piece.set_log_chunk(evidence.mid(offset, LaunchDiagnostics::kMaxChunkBytes).toStdString());
                diagnostics.ingestDiagnostic(piece);
            }
        }
        const QVariantMap record = diagnostics.record(kGame);
        QVERIFY(record.value(QStringLiteral("complete")).toBool());
        QCOMPARE(record.value(QStringLiteral("storageError")).toString(), QStringLiteral("Diagnostic log write failed"));
        QVERIFY(launchtest::attemptFile(diagnostics, QStringLiteral("core-evidence.log")).size() < evidence.size());
        QCOMPARE(record.value(QStringLiteral("log")).toString().toUtf8(), evidence);

        QSignalSpy copied(&diagnostics, &LaunchDiagnostics::copyRequested);
        QVERIFY(diagnostics.copy(kGame));
        QCOMPARE(QJsonDocument::fromJson(copied.at(0).at(0).toString().toUtf8()).object().value(QLatin1String("log")).toString().toUtf8(),
                 evidence);
        QVERIFY(diagnostics.exportReport(kGame));
        QTRY_VERIFY(!diagnostics.exporting());
        QFile exported(diagnostics.record(kGame).value(QStringLiteral("exportPath")).toString());
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(exported.readAll()).object().value(QLatin1String("log")).toString().toUtf8(), evidence);
    }

    // An export onto a disk that fills up reports the error and leaves no report behind.
    void exportOnAFullDisk()
    {
        LaunchDiagnostics diagnostics(nullptr, folder(QStringLiteral("sessions")));
        failedAttempt(diagnostics, kGame);
        diagnostics.writeStderr(QByteArray(16383, 'x') + '\n');
        const QString reportFolder = folder(QStringLiteral("state/diagnostics"));
        QVERIFY(QDir().mkpath(reportFolder));
        {
            FileSizeLimit limit(4096); // the report is larger; nothing else is written meanwhile
            QVERIFY(limit.set());
            QVERIFY(diagnostics.exportReport(kGame));
            QTRY_VERIFY(!diagnostics.exporting());
        }
        const QVariantMap record = diagnostics.record(kGame);
        QVERIFY(!record.value(QStringLiteral("exportError")).toString().isEmpty());
        QCOMPARE(record.value(QStringLiteral("exportPath")).toString(), QString());
        QCOMPARE(reports(reportFolder), QStringList());

        // A later export that succeeds clears the error.
        QVERIFY(diagnostics.exportReport(kGame));
        QTRY_VERIFY(!diagnostics.exporting());
        QCOMPARE(diagnostics.record(kGame).value(QStringLiteral("exportError")).toString(), QString());
        QCOMPARE(reports(reportFolder).size(), 1);
    }

    // A front end killed during an attempt leaves it unfinished; the next start restores it as
    // interrupted.
    void killedFrontEnd()
    {
        const QString root = folder(QStringLiteral("sessions"));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), root);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("ready") || child.state() == QProcess::NotRunning,
                                 20000);
        QCOMPARE(child.state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(10000));

        LaunchDiagnostics diagnostics(nullptr, root);
        const QVariantMap record = diagnostics.record(kGame);
        QCOMPARE(record.value(QStringLiteral("summary")).toString(),
                 QStringLiteral("The frontend ended before this diagnostic session was finalized."));
        QCOMPARE(record.value(QStringLiteral("code")).toString(), QStringLiteral("session-interrupted"));
        QCOMPARE(record.value(QStringLiteral("stderr")).toString(), QStringLiteral("the core said something\n"));
        QVERIFY(record.value(QStringLiteral("complete")).toBool());
        QVERIFY(diagnostics.currentFailure(kGame).isEmpty());
        QVERIFY(diagnostics.exportReport(kGame)); // complete, so it can be exported
        QTRY_VERIFY(!diagnostics.exporting());
    }

private:
    QString folder(const QString &name) const { return m_folder->filePath(name); }

    std::optional<QTemporaryDir> m_folder;
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return attemptChild(argc, argv);
    QCoreApplication application(argc, argv);
    tst_LaunchReports test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_launchreports.moc"
