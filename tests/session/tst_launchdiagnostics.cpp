// The launch attempt record: what begin records and where, the attempt's own event journal, the
// failure as given, the standard error tail and its file, the evidence stream's rules, the exact
// bytes of evidence that is not clean UTF-8, and what a new object restores from disk.
#include "frontendlog.h"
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

using namespace orvanel;

namespace {

// The game identifier by which record() and currentFailure() are looked up in most tests.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// Builds one piece of the core's evidence stream: the native session number, the total length of
// the log, the offset where this piece starts, and its bytes. The phase "runtime" is what the
// record later shows as its "outcome".
protocol::GameDiagnostic piece(quint64 session, quint64 total, quint64 offset, const QByteArray &chunk)
{
    protocol::GameDiagnostic diagnostic;
    diagnostic.set_native_session(session);
    diagnostic.set_log_bytes(total);
    diagnostic.set_log_offset(offset);
    diagnostic.set_log_chunk(chunk.toStdString());
    diagnostic.set_phase("runtime");
    return diagnostic;
}

// Gives an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed attempt of the game with this evidence and standard error, finished.
void failedAttempt(LaunchDiagnostics &diagnostics, const QString &game, const QByteArray &evidence,
                   const QByteArray &standardError)
{
    // Order matters here. The failure and standard error are recorded only because begin came
    // first, since every call before the first begin is ignored.
    diagnostics.begin(game, QString());
    diagnostics.setFailed(QStringLiteral("preflight"), QStringLiteral("refused"), {}, {}, {});
    diagnostics.writeStderr(standardError);
    // Sends the evidence in pieces of at most kMaxChunkBytes, with consecutive offsets and the
    // full size as the total, so the stream completes. Empty evidence sends no piece at all.
    for (qsizetype offset = 0; offset < evidence.size(); offset += LaunchDiagnostics::kMaxChunkBytes)
        diagnostics.ingestDiagnostic(piece(1, quint64(evidence.size()), quint64(offset),
                                           evidence.mid(offset, LaunchDiagnostics::kMaxChunkBytes)));
    diagnostics.finishAttempt();
}

} // namespace

class tst_LaunchDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void nothingHappensBeforeTheFirstAttempt()
    {
        QTemporaryDir root;
        // Every call below comes before any begin. None of them creates a record, emits changed,
        // or makes the sessions folder under the root.
        LaunchDiagnostics diagnostics(nullptr, root.path());
        QSignalSpy changed(&diagnostics, &LaunchDiagnostics::changed);
        diagnostics.annotate({{QStringLiteral("system"), QStringLiteral("igspc")}});
        diagnostics.appendEvent(QStringLiteral("launch-request"), {}, {});
        diagnostics.setFailed(QStringLiteral("admission"), QStringLiteral("no"), {}, {}, {});
        diagnostics.writeStderr("noise");
        diagnostics.finishAttempt();
        QVERIFY(diagnostics.currentRecord().isEmpty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QDir(root.filePath(QStringLiteral("sessions"))).exists());
    }

    // The record of begin, the core's digest as sha256sum gives it, and the session folder that
    // holds the record as "session.json".
    void begin()
    {
        QTemporaryDir root;
        const QString core = root.filePath(QStringLiteral("igspc-core"));
        QFile executable(core);
        QVERIFY(executable.open(QIODevice::WriteOnly));
        // The file is 3 MiB plus 17 bytes, so the digest and coreBytes are checked on a file whose
        // size is not a round number.
        executable.write(QByteArray(3 * 1024 * 1024 + 17, 'c'));
        executable.close();
        QProcess sha256sum;
        // The reference digest comes from the sha256sum tool, which must be on the path. Its
        // output starts with the 64 hexadecimal digits of the digest, which left(64) keeps.
        sha256sum.start(QStringLiteral("sha256sum"), {core});
        QVERIFY(sha256sum.waitForFinished(30000));
        const QString expectedDigest = QString::fromLatin1(sha256sum.readAllStandardOutput().left(64));

        LaunchDiagnostics diagnostics(nullptr, root.filePath(QStringLiteral("diagnostics")));
        QSignalSpy changed(&diagnostics, &LaunchDiagnostics::changed);
        diagnostics.begin(kGame, core);
        const QVariantMap record = diagnostics.currentRecord();
        // begin publishes once, and the revision, zero for a new object, becomes 1.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(diagnostics.revision(), 1);

        const QString attempt = record.value(QStringLiteral("attempt")).toString();
        // The attempt identifier is exactly 32 lower-case hexadecimal digits, and it also names
        // the attempt's folder checked below.
        QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-f]{32}\\z")).match(attempt).hasMatch());
        // The time is in UTC with milliseconds and ends in Z.
        QVERIFY(QRegularExpression(QStringLiteral("\\A\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\\z"))
                    .match(record.value(QStringLiteral("time")).toString())
                    .hasMatch());
        // createdNs is a string of 19 digits rather than a number; creationStamps reads it back
        // with toLongLong.
        QVERIFY(QRegularExpression(QStringLiteral("\\A\\d{19}\\z")).match(record.value(QStringLiteral("createdNs")).toString()).hasMatch());
        QCOMPARE(record.value(QStringLiteral("schema")).toInt(), 1);
        QCOMPARE(record.value(QStringLiteral("game")).toString(), kGame);
        QCOMPARE(record.value(QStringLiteral("frontendPid")).toLongLong(), QCoreApplication::applicationPid());
        QCOMPARE(record.value(QStringLiteral("coreExecutable")).toString(), core);
        QCOMPARE(record.value(QStringLiteral("failed")), QVariant(false));
        QCOMPARE(record.value(QStringLiteral("complete")), QVariant(false));
        QCOMPARE(record.value(QStringLiteral("coreSha256")).toString(), expectedDigest);
        QCOMPARE(record.value(QStringLiteral("coreBytes")).toLongLong(), 3 * 1024 * 1024 + 17);
        QVERIFY(!record.contains(QStringLiteral("frontendRun"))); // no run journal in this process
        QVERIFY(!record.contains(QStringLiteral("storageError")));

        // The session folder is the constructor's root, then "sessions", then the attempt
        // identifier.
        const QString folder = root.filePath(QStringLiteral("diagnostics/sessions/")) + attempt;
        QCOMPARE(record.value(QStringLiteral("diagnosticDirectory")).toString(), folder);
        // Besides session.json, the folder holds an ".owner" file.
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral(".owner"))));
        const QJsonObject stored = QJsonDocument::fromJson(readFile(QDir(folder).filePath(QStringLiteral("session.json")))).object();
        QCOMPARE(stored.value(QLatin1String("attempt")).toString(), attempt);
        QCOMPARE(stored.value(QLatin1String("coreSha256")).toString(), expectedDigest);

        // Facts of the launch reach the record and its file.
        diagnostics.annotate({{QStringLiteral("system"), QStringLiteral("igspc")}});
        QCOMPARE(diagnostics.currentRecord().value(QStringLiteral("system")).toString(), QStringLiteral("igspc"));
        const QJsonObject annotated = QJsonDocument::fromJson(readFile(QDir(folder).filePath(QStringLiteral("session.json")))).object();
        QCOMPARE(annotated.value(QLatin1String("system")).toString(), QStringLiteral("igspc"));
        QCOMPARE(changed.count(), 1); // annotating publishes nothing
    }

    // The executable is hashed up to 256 MiB; beyond, or when it cannot be read, the digest and
    // the size are left out and the attempt goes on.
    void executableLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hashed");
        // A file of exactly the limit is hashed. One byte more, a missing path or a folder each
        // leave out both the digest and the size.
        QTest::newRow("256 MiB") << "256 MiB" << true;
        QTest::newRow("one byte more") << "256 MiB + 1" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("a folder") << "folder" << false;
    }

    void executableLimit()
    {
        QFETCH(QString, kind);
        QFETCH(bool, hashed);
        QTemporaryDir root;
        const QString core = root.filePath(QStringLiteral("core"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(core));
        } else if (kind != QLatin1String("missing")) {
            QFile file(core);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize makes a file of zero bytes of the given length, which is why the expected
            // digest below is a fixed value.
            QVERIFY(file.resize(LaunchDiagnostics::kMaxHashedExecutableBytes + (kind.endsWith(QLatin1String("+ 1")) ? 1 : 0)));
        }
        LaunchDiagnostics diagnostics(nullptr, root.filePath(QStringLiteral("diagnostics")));
        diagnostics.begin(kGame, core);
        const QVariantMap record = diagnostics.currentRecord();
        QCOMPARE(record.contains(QStringLiteral("coreSha256")), hashed);
        QCOMPARE(record.contains(QStringLiteral("coreBytes")), hashed);
        if (hashed) {
            // The digest of 256 MiB of zero bytes.
            QCOMPARE(record.value(QStringLiteral("coreSha256")).toString(),
                     QStringLiteral("a6d72ac7690f53be6ae46ba88506bd97302a093f7108472bd9efc3cefda06484"));
        }
        // Even when nothing is hashed, the attempt still gets its session folder, so a failure to
        // hash does not stop begin.
        QVERIFY(record.contains(QStringLiteral("diagnosticDirectory")));
    }

    // Creation stamps never repeat and never go back, even for two attempts in one nanosecond.
    void creationStamps()
    {
        // creationStamp returns the given time, unless that time does not exceed the last stamp
        // handed out; then it returns the last stamp plus one. Trace: a large time is returned as
        // is, the same time again gives first + 1, and a time of 1 gives first + 2.
        const qint64 first = LaunchDiagnostics::creationStamp(4102444800000000000);
        QCOMPARE(first, 4102444800000000000);
        QCOMPARE(LaunchDiagnostics::creationStamp(4102444800000000000), first + 1);
        QCOMPARE(LaunchDiagnostics::creationStamp(1), first + 2); // a clock that went back

        // The test expects first + 3 and then first + 4 from two different objects, so the clock
        // at begin stays below the stamps above, and all objects continue one shared sequence of
        // stamps.
        QTemporaryDir root;
        LaunchDiagnostics one(nullptr, root.path());
        LaunchDiagnostics other(nullptr, root.path());
        one.begin(QStringLiteral("igspc.a"), QString());
        other.begin(QStringLiteral("igspc.b"), QString());
        const qint64 a = one.currentRecord().value(QStringLiteral("createdNs")).toString().toLongLong();
        const qint64 b = other.currentRecord().value(QStringLiteral("createdNs")).toString().toLongLong();
        QCOMPARE(a, first + 3);
        QCOMPARE(b, a + 1);
    }

    // Without a session folder the attempt goes on in memory, with the store's reason.
    void storageUnavailable()
    {
        QTemporaryDir root;
        // The root is an existing plain file, so no folder can be made below it.
        const QString blocked = root.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        LaunchDiagnostics diagnostics(nullptr, blocked);
        diagnostics.begin(kGame, QString());
        QVariantMap record = diagnostics.currentRecord();
        // The record states the storage failure in storageError and has no diagnosticDirectory.
        QCOMPARE(record.value(QStringLiteral("storageError")).toString(), QStringLiteral("Cannot create diagnostic directory"));
        QVERIFY(!record.contains(QStringLiteral("diagnosticDirectory")));
        diagnostics.setFailed(QStringLiteral("preflight"), QStringLiteral("refused"), {}, {}, {});
        diagnostics.writeStderr("still kept");
        // Even without storage, the failure and standard error are kept in memory and returned by
        // record().
        record = diagnostics.record(kGame);
        QCOMPARE(record.value(QStringLiteral("stderr")).toString(), QStringLiteral("still kept"));
        QCOMPARE(record.value(QStringLiteral("storageError")).toString(), QStringLiteral("Cannot create diagnostic directory"));
    }

    // One compact JSON line per event; "code" and "data" only when given.
    void journalLines()
    {
        QTemporaryDir root;
        LaunchDiagnostics diagnostics(nullptr, root.path());
        diagnostics.begin(kGame, QString());
        diagnostics.appendEvent(QStringLiteral("launch-request"), {}, {});
        diagnostics.appendEvent(QStringLiteral("core-process-started"), QStringLiteral("x"),
                                {{QStringLiteral("pid"), qint64(42)}, {QStringLiteral("ok"), true}});
        // Reads the journal file in the attempt's own folder.
        const QByteArray bytes = launchtest::attemptFile(diagnostics, QStringLiteral("frontend.jsonl"));
        // Each event is one line ending in a line feed, and the bytes contain no spaces, so the
        // JSON is written in compact form.
        QVERIFY(bytes.endsWith('\n'));
        QCOMPARE(bytes.count('\n'), 2);
        QVERIFY(!bytes.contains(' '));
        const QList<QJsonObject> lines = launchtest::journal(diagnostics);
        // QJsonObject lists its keys sorted. The first event was given no code and no data, so
        // neither key is written.
        QCOMPARE(lines.at(0).keys(), (QStringList{"role", "schema", "session", "stage", "time"}));
        QCOMPARE(lines.at(0).value(QLatin1String("session")).toString(),
                 diagnostics.currentRecord().value(QStringLiteral("attempt")).toString());
        QCOMPARE(lines.at(0).value(QLatin1String("role")).toString(), QStringLiteral("frontend"));
        QCOMPARE(lines.at(0).value(QLatin1String("schema")).toInt(), 1);
        QCOMPARE(lines.at(1).keys(), (QStringList{"code", "data", "role", "schema", "session", "stage", "time"}));
        // Data values become JSON values: the qint64 pid becomes a JSON number and the bool a JSON
        // boolean.
        QCOMPARE(lines.at(1).value(QLatin1String("data")).toObject(), (QJsonObject{{"pid", 42}, {"ok", true}}));

        // A new attempt writes into its own folder.
        diagnostics.begin(kGame, QString());
        // The second begin makes a fresh attempt folder, whose journal has no lines yet.
        QVERIFY(launchtest::journal(diagnostics).isEmpty());
    }

    // The attempt journal is not the run journal, though both are called "frontend.jsonl".
    void journalApartFromTheRunJournal()
    {
        QTemporaryDir state;
        // With no root given, the files go under this state root, as the check on
        // diagnosticDirectory below confirms.
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(state.path()));
        {
            // A run journal is opened for this process, so the record names its id as frontendRun.
            FrontendLog run(false);
            LaunchDiagnostics diagnostics;
            diagnostics.begin(kGame, QString());
            diagnostics.appendEvent(QStringLiteral("attempt-only-stage"), {}, {});
            QCOMPARE(diagnostics.currentRecord().value(QStringLiteral("frontendRun")).toString(), FrontendLog::currentRunId());
            QVERIFY(!FrontendLog::currentRunId().isEmpty());
            QCOMPARE(launchtest::stages(diagnostics), (QStringList{"attempt-only-stage"}));
            const QString runJournal = QDir(run.runFolder()).filePath(QStringLiteral("frontend.jsonl"));
            // The attempt's event does not appear in the run journal, although the two files share
            // one name.
            QVERIFY(!readFile(runJournal).contains("attempt-only-stage"));
            QVERIFY(diagnostics.currentRecord().value(QStringLiteral("diagnosticDirectory")).toString().startsWith(
                QDir(state.path()).filePath(QStringLiteral("diagnostics/sessions/"))));
        }
        // The variable is cleared after the scope has destroyed both objects, so later tests work
        // only with their own roots.
        qunsetenv("ORVANEL_STATE_ROOT");
    }

    void failureAsGiven()
    {
        QTemporaryDir root;
        LaunchDiagnostics diagnostics(nullptr, root.path());
        diagnostics.begin(kGame, QString());
        QSignalSpy changed(&diagnostics, &LaunchDiagnostics::changed);
        // The third argument is empty, so the code becomes "unclassified". The fourth gives
        // exitCode 3, and the empty fifth leaves signal out of the record.
        diagnostics.setFailed(QStringLiteral("preflight"), QStringLiteral("broken"), {}, qint64(3), {});
        QVariantMap record = diagnostics.currentRecord();
        QCOMPARE(record.value(QStringLiteral("failed")), QVariant(true));
        QCOMPARE(record.value(QStringLiteral("code")).toString(), QStringLiteral("unclassified"));
        QCOMPARE(record.value(QStringLiteral("exitCode")).toLongLong(), 3);
        QVERIFY(!record.contains(QStringLiteral("signal")));
        diagnostics.setFailed(QStringLiteral("game-run"), QStringLiteral("again"), QStringLiteral("c"), {}, 6);
        record = diagnostics.currentRecord();
        QCOMPARE(record.value(QStringLiteral("exitCode")).toLongLong(), 3); // an invalid value keeps it
        QCOMPARE(record.value(QStringLiteral("signal")).toInt(), 6);
        // The second call replaces the phase and adds the signal.
        QCOMPARE(diagnostics.record(kGame).value(QStringLiteral("phase")).toString(), QStringLiteral("game-run"));
        // Recording an evidence error marks the attempt complete, even though no evidence ever
        // arrived.
        diagnostics.setEvidenceError(QStringLiteral("no evidence"));
        QCOMPARE(diagnostics.currentRecord().value(QStringLiteral("complete")), QVariant(true));
        // Three calls published: the two setFailed calls and setEvidenceError. Together with
        // begin, that brings the revision to 4.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(diagnostics.revision(), 4);
        const QJsonObject stored = QJsonDocument::fromJson(launchtest::attemptFile(diagnostics, QStringLiteral("session.json"))).object();
        QCOMPARE(stored.value(QLatin1String("evidenceError")).toString(), QStringLiteral("no evidence"));
        // The stored file has no log or stderr keys when neither was ever received.
        QVERIFY(!stored.contains(QLatin1String("log")) && !stored.contains(QLatin1String("stderr")));

        // A new attempt of the game withdraws its published failure.
        diagnostics.begin(kGame, QString());
        // Both the record and the current failure of the game are cleared, and this counts as a
        // fifth revision.
        QVERIFY(diagnostics.record(kGame).isEmpty());
        QVERIFY(diagnostics.currentFailure(kGame).isEmpty());
        QCOMPARE(diagnostics.revision(), 5);
    }

    // The record keeps the last 64 KiB of standard error; its file gets every byte.
    void standardErrorKeepsItsTail()
    {
        QTemporaryDir root;
        LaunchDiagnostics diagnostics(nullptr, root.path());
        diagnostics.begin(kGame, QString());
        diagnostics.setFailed(QStringLiteral("game-run"), QStringLiteral("crashed"), {}, {}, {});
        QSignalSpy changed(&diagnostics, &LaunchDiagnostics::changed);
        // The block is 70000 bytes ending in "end". The file keeps every byte, while the tail
        // keeps only the last 65536, so 4464 bytes at the front are dropped.
        const QByteArray block = QByteArray(69997, 'a') + "end";
        diagnostics.writeStderr(block);
        QCOMPARE(changed.count(), 1); // a failed attempt is published again with each block
        QCOMPARE(launchtest::attemptFile(diagnostics, QStringLiteral("frontend-stderr.log")), block);
        QCOMPARE(diagnostics.stderrTail(), block.right(65536));
        const QVariantMap record = diagnostics.record(kGame);
        QCOMPARE(record.value(QStringLiteral("stderr")).toString().size(), 65536);
        QVERIFY(record.value(QStringLiteral("stderr")).toString().endsWith(QLatin1String("end")));
        // stderrTruncated marks that the tail is shorter than what was written.
        QCOMPARE(record.value(QStringLiteral("stderrTruncated")), QVariant(true));
        // ASCII text decodes exactly, so no Base64 copy is added.
        QVERIFY(!record.contains(QStringLiteral("stderrBase64")));
    }

    // Each row is one piece after the pieces before it were accepted.
    void evidenceStream_data()
    {
        // Each column holds one entry per piece, and the entries are read in step by index.
        QTest::addColumn<QList<quint64>>("sessions");
        QTest::addColumn<QList<quint64>>("totals");
        QTest::addColumn<QList<quint64>>("offsets");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<int>("refusedAt"); // -1: all accepted
        QTest::addColumn<bool>("complete");
        // A total of zero is reached by an empty piece at offset 0, so the stream completes with
        // that piece.
        QTest::newRow("empty stream completes at once") << QList<quint64>{1} << QList<quint64>{0} << QList<quint64>{0}
                                                        << QList<int>{0} << -1 << true;
        QTest::newRow("two pieces") << QList<quint64>{5, 5} << QList<quint64>{10, 10} << QList<quint64>{0, 4}
                                    << QList<int>{4, 6} << -1 << true;
        QTest::newRow("one piece of two") << QList<quint64>{5} << QList<quint64>{10} << QList<quint64>{0}
                                          << QList<int>{4} << -1 << false;
        // 256 pieces of 65536 bytes make 16777216 bytes, which is exactly the largest total
        // accepted.
        QTest::newRow("64 KiB pieces up to 16 MiB") << QList<quint64>(256, 2) << QList<quint64>(256, 16777216)
                                                    << [] {
                                                           QList<quint64> offsets;
                                                           for (quint64 i = 0; i < 256; ++i)
                                                               offsets << i * 65536;
                                                           return offsets;
                                                       }()
                                                    << QList<int>(256, 65536) << -1 << true;
        // Session 0 is refused on the very first piece.
        QTest::newRow("session 0") << QList<quint64>{0} << QList<quint64>{4} << QList<quint64>{0} << QList<int>{4} << 0
                                   << false;
        // An empty piece is accepted only when it reaches the total; here 4 bytes are still due.
        QTest::newRow("empty piece before the end") << QList<quint64>{1} << QList<quint64>{4} << QList<quint64>{0}
                                                    << QList<int>{0} << 0 << false;
        // A piece of 65537 bytes is one byte over the largest piece accepted.
        QTest::newRow("piece over 64 KiB") << QList<quint64>{1} << QList<quint64>{70000} << QList<quint64>{0}
                                           << QList<int>{65537} << 0 << false;
        QTest::newRow("total over 16 MiB") << QList<quint64>{1} << QList<quint64>{16777217} << QList<quint64>{0}
                                           << QList<int>{1} << 0 << false;
        // The second piece must start exactly where the accepted bytes end, at offset 4. An offset
        // of 5 leaves a gap, and 3 overlaps.
        QTest::newRow("offset past what arrived") << QList<quint64>{1, 1} << QList<quint64>{10, 10}
                                                  << QList<quint64>{0, 5} << QList<int>{4, 1} << 1 << false;
        QTest::newRow("offset before what arrived") << QList<quint64>{1, 1} << QList<quint64>{10, 10}
                                                    << QList<quint64>{0, 3} << QList<int>{4, 1} << 1 << false;
        // The session and total are fixed by the first piece, so a later piece naming a different
        // one is refused.
        QTest::newRow("another session") << QList<quint64>{1, 2} << QList<quint64>{10, 10} << QList<quint64>{0, 4}
                                         << QList<int>{4, 1} << 1 << false;
        QTest::newRow("another total") << QList<quint64>{1, 1} << QList<quint64>{10, 11} << QList<quint64>{0, 4}
                                       << QList<int>{4, 1} << 1 << false;
        // The piece would end at byte 4 (offset 0 plus 4 bytes), past a total of 3, so it is
        // refused.
        QTest::newRow("piece past the total") << QList<quint64>{1} << QList<quint64>{3} << QList<quint64>{0}
                                              << QList<int>{4} << 0 << false;
        // Once the stream has reached its total of 4, another piece is refused, but the completion
        // already recorded stays.
        QTest::newRow("a piece after the end") << QList<quint64>{1, 1} << QList<quint64>{4, 4} << QList<quint64>{0, 4}
                                               << QList<int>{4, 1} << 1 << true;
    }

    void evidenceStream()
    {
        QFETCH(QList<quint64>, sessions);
        QFETCH(QList<quint64>, totals);
        QFETCH(QList<quint64>, offsets);
        QFETCH(QList<int>, lengths);
        QFETCH(int, refusedAt);
        QFETCH(bool, complete);

        QTemporaryDir root;
        LaunchDiagnostics diagnostics(nullptr, root.path());
        diagnostics.begin(kGame, QString());
        bool finished = false;
        QByteArray accepted;
        for (qsizetype i = 0; i < sessions.size(); ++i) {
            const QVariantMap before = diagnostics.currentRecord();
            const quint64 received = diagnostics.evidenceBytes();
            // Each piece is filled with its own letter, so the evidence file shows which pieces
            // were written and in what order.
            const QByteArray chunk(lengths.at(i), char('a' + i % 26));
            const auto take = [&] {
                finished = diagnostics.ingestDiagnostic(piece(sessions.at(i), totals.at(i), offsets.at(i), chunk));
            };
            if (i == refusedAt) {
                // The refused piece is offered twice: once for the macro, and once to read the
                // message, which must be the same on the second offer.
                QVERIFY_THROWS_EXCEPTION(std::runtime_error, take());
                try {
                    take();
                } catch (const std::runtime_error &error) {
                    QCOMPARE(QByteArray(error.what()), QByteArray("Invalid diagnostic chunk identity/range"));
                }
                // A refusal changes neither the record nor the count of bytes received.
                QCOMPARE(diagnostics.currentRecord(), before);
                QCOMPARE(diagnostics.evidenceBytes(), received);
                break;
            }
            take();
            accepted += chunk;
        }
        QCOMPARE(diagnostics.currentRecord().value(QStringLiteral("complete")).toBool(), complete);
        // When every piece is accepted, the result of the last ingestDiagnostic call tells whether
        // the stream is complete.
        if (refusedAt < 0)
            QCOMPARE(finished, complete);
        // The evidence file holds exactly the bytes of the accepted pieces, in the order they were
        // accepted.
        QCOMPARE(launchtest::attemptFile(diagnostics, QStringLiteral("core-evidence.log")), accepted);
        // Whenever the first piece was accepted, the record takes its session, log size and
        // outcome from that piece.
        if (refusedAt != 0) {
            QCOMPARE(diagnostics.evidenceSession(), sessions.first());
            const QVariantMap record = diagnostics.currentRecord();
            QCOMPARE(record.value(QStringLiteral("outcome")).toString(), QStringLiteral("runtime"));
            QCOMPARE(record.value(QStringLiteral("session")).toString(), QString::number(sessions.first()));
            QCOMPARE(record.value(QStringLiteral("logBytes")).toULongLong(), totals.first());
        }
    }

    // The first piece names the stream and brings the core's account of the failure.
    void coreAccount()
    {
        QTemporaryDir root;
        LaunchDiagnostics diagnostics(nullptr, root.path());
        diagnostics.begin(kGame, QString());
        diagnostics.setFailed(QStringLiteral("preflight"), QStringLiteral("refused"), {}, {}, {});
        // The first piece carries session 8, a total of 6 and the first 3 bytes. Its empty code
        // leaves the record's code as "unclassified".
        protocol::GameDiagnostic first = piece(8, 6, 0, "abc");
        first.set_code("");
        first.set_stage("shader-cache");
        first.set_summary("Shaders could not be built.");
        first.set_exit_code(-9);
        first.set_signal(9);
        first.set_program("game.elf");
        first.set_backend("vulkan");
        first.set_log_path("/var/log/game.log");
        first.set_log_created(true);
        first.set_log_truncated(true);
        // The result is false because only 3 of the 6 bytes have arrived.
        QVERIFY(!diagnostics.ingestDiagnostic(first));
        protocol::GameDiagnostic second = piece(8, 6, 3, "def");
        // Only the first piece brings the core's account, so this summary is not used. This piece
        // completes the 6 bytes, so the call returns true.
        second.set_summary("ignored");
        QVERIFY(diagnostics.ingestDiagnostic(second));
        const QVariantMap record = diagnostics.record(kGame);
        QCOMPARE(record.value(QStringLiteral("session")).toString(), QStringLiteral("8"));
        QCOMPARE(record.value(QStringLiteral("outcome")).toString(), QStringLiteral("runtime"));
        // The core's stage replaces the phase "preflight" that was given to setFailed.
        QCOMPARE(record.value(QStringLiteral("phase")).toString(), QStringLiteral("shader-cache"));
        QCOMPARE(record.value(QStringLiteral("code")).toString(), QStringLiteral("unclassified"));
        QCOMPARE(record.value(QStringLiteral("rawSummary")).toString(), QStringLiteral("Shaders could not be built."));
        QCOMPARE(record.value(QStringLiteral("detail")).toString(), QStringLiteral("refused")); // an empty detail keeps it
        QCOMPARE(record.value(QStringLiteral("exitCode")).toLongLong(), -9);
        QCOMPARE(record.value(QStringLiteral("signal")).toInt(), 9);
        QCOMPARE(record.value(QStringLiteral("program")).toString(), QStringLiteral("game.elf"));
        QCOMPARE(record.value(QStringLiteral("backend")).toString(), QStringLiteral("vulkan"));
        QCOMPARE(record.value(QStringLiteral("logPath")).toString(), QStringLiteral("/var/log/game.log"));
        QVERIFY(record.value(QStringLiteral("logCreated")).toBool() && record.value(QStringLiteral("logTruncated")).toBool());
        // Both log and logTail hold all 6 bytes here.
        QCOMPARE(record.value(QStringLiteral("log")).toString(), QStringLiteral("abcdef"));
        QCOMPARE(record.value(QStringLiteral("logTail")).toString(), QStringLiteral("abcdef"));
        QVERIFY(record.value(QStringLiteral("complete")).toBool());
    }

    // Bytes that the text cannot give back exactly travel as Base64 beside it.
    void exactBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("base64");
        // Across the rows, Base64 is added exactly when decoding the bytes as UTF-8 and encoding
        // the text again does not give back the same bytes. A NUL byte survives that round trip.
        QTest::newRow("ASCII") << QByteArray("plain log\n") << false;
        QTest::newRow("Chinese in UTF-8") << QByteArray("\xe6\x97\xa5\xe5\xbf\x97") << false;
        QTest::newRow("a NUL byte") << QByteArray("a\0b", 3) << false;
        QTest::newRow("0xFF alone") << QByteArray("\xff") << true;
        QTest::newRow("0xFF in a longer text") << QByteArray("line one\nline \xff two\n") << true;
        QTest::newRow("a sequence cut short") << QByteArray("ok \xe6\x97") << true;
        QTest::newRow("an overlong NUL") << QByteArray("\xc0\x80") << true;
        QTest::newRow("an encoded surrogate") << QByteArray("\xed\xa0\x80") << true;
        QTest::newRow("a byte order mark, which decoding drops") << QByteArray("\xef\xbb\xbfstart") << true;
    }

    void exactBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, base64);
        QTemporaryDir root;
        LaunchDiagnostics diagnostics(nullptr, root.path());
        // The same bytes serve as both evidence and standard error, so both keys are checked
        // against one rule.
        failedAttempt(diagnostics, kGame, bytes, bytes);
        const QVariantMap record = diagnostics.record(kGame);
        for (const auto &[text, encoded] : {std::pair{"log", "logBase64"}, std::pair{"stderr", "stderrBase64"}}) {
            QCOMPARE(record.contains(QLatin1String(encoded)), base64);
            if (base64)
                QCOMPARE(record.value(QLatin1String(encoded)).toString(), QString::fromLatin1(bytes.toBase64()));
            else
                QCOMPARE(record.value(QLatin1String(text)).toString().toUtf8(), bytes);
        }
    }

    // At construction the newest session of each game is published again when it failed, with its
    // files, but it is not a failure of this run.
    void restore()
    {
        QTemporaryDir root;
        const QByteArray bigStderr(70000, 's');
        {
            LaunchDiagnostics earlier(nullptr, root.path());
            failedAttempt(earlier, QStringLiteral("igspc.recovered"), "old failure", "old");
            // The newest session of this game did not fail, so its older failure is not published
            // again.
            earlier.begin(QStringLiteral("igspc.recovered"), QString()); // then it ran well
            earlier.finishAttempt();
            earlier.begin(QStringLiteral("igspc.broken"), QString()); // ran well, then failed
            earlier.finishAttempt();
            // The newest session of this game failed, after an earlier one that ran well.
            failedAttempt(earlier, QStringLiteral("igspc.broken"), "evidence \xff", "warning");
            // Standard error of 70000 bytes, over 64 KiB, to check how such a file is read back.
            failedAttempt(earlier, QStringLiteral("igspc.chatty"), "log", bigStderr);
        }
        LaunchDiagnostics diagnostics(nullptr, root.path());
        // Restoring publishes nothing, so the revision stays 0.
        QCOMPARE(diagnostics.revision(), 0);
        QVERIFY(diagnostics.record(QStringLiteral("igspc.recovered")).isEmpty());

        const QVariantMap broken = diagnostics.record(QStringLiteral("igspc.broken"));
        QVERIFY(broken.value(QStringLiteral("failed")).toBool());
        // The evidence holds a 0xFF byte, so it comes back only as Base64.
        QCOMPARE(QByteArray::fromBase64(broken.value(QStringLiteral("logBase64")).toString().toLatin1()), QByteArray("evidence \xff"));
        QCOMPARE(broken.value(QStringLiteral("stderr")).toString(), QStringLiteral("warning"));
        // The restored summary is the detail that was given to setFailed.
        QCOMPARE(broken.value(QStringLiteral("summary")).toString(), QStringLiteral("refused"));
        QVERIFY(!broken.contains(QStringLiteral("directory")));
        // The restored failure is not a failure of this run, so currentFailure stays empty.
        QVERIFY(diagnostics.currentFailure(QStringLiteral("igspc.broken")).isEmpty());

        const QVariantMap chatty = diagnostics.record(QStringLiteral("igspc.chatty"));
        QCOMPARE(chatty.value(QStringLiteral("log")).toString(), QStringLiteral("log"));
        QVERIFY(!chatty.contains(QStringLiteral("stderr"))); // its file is over 64 KiB: left out, not cut
    }
};

QTEST_GUILESS_MAIN(tst_LaunchDiagnostics)
#include "tst_launchdiagnostics.moc"
