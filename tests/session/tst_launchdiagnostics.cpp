// The launch attempt record kept in memory: a fresh attempt per begin, its event lines, the failure
// recorded as given, the standard error tail and the evidence stream's rules.
#include "launchdiagnostics.h"
#include "launchjournal.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;

namespace {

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

} // namespace

class tst_LaunchDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void nothingHappensBeforeTheFirstAttempt()
    {
        LaunchDiagnostics diagnostics;
        QSignalSpy changed(&diagnostics, &LaunchDiagnostics::changed);
        diagnostics.annotate({{QStringLiteral("system"), QStringLiteral("igspc")}});
        diagnostics.appendEvent(QStringLiteral("launch-request"), {}, {});
        diagnostics.setFailed(QStringLiteral("admission"), QStringLiteral("no"), {}, {}, {});
        diagnostics.writeStderr("noise");
        diagnostics.finishAttempt();
        QVERIFY(diagnostics.currentRecord().isEmpty());
        QVERIFY(launchtest::journal(diagnostics).isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    void everyBeginIsANewAttempt()
    {
        LaunchDiagnostics diagnostics;
        diagnostics.begin(QStringLiteral("igspc.rf5-m102cn"), QStringLiteral("/cores/igspc"));
        const QVariantMap first = diagnostics.currentRecord();
        diagnostics.appendEvent(QStringLiteral("launch-request"), {}, {});
        diagnostics.begin(QStringLiteral("igspc.rf5-m102cn"), QStringLiteral("/cores/igspc"));
        const QVariantMap second = diagnostics.currentRecord();

        static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{32}\\z"));
        QVERIFY(hex.match(first.value(QStringLiteral("attempt")).toString()).hasMatch());
        QVERIFY(hex.match(second.value(QStringLiteral("attempt")).toString()).hasMatch());
        QVERIFY(first.value(QStringLiteral("attempt")) != second.value(QStringLiteral("attempt")));
        QCOMPARE(second.value(QStringLiteral("game")).toString(), QStringLiteral("igspc.rf5-m102cn"));
        QCOMPARE(second.value(QStringLiteral("coreExecutable")).toString(), QStringLiteral("/cores/igspc"));
        QCOMPARE(second.value(QStringLiteral("frontendPid")).toLongLong(), QCoreApplication::applicationPid());
        QCOMPARE(second.value(QStringLiteral("failed")), QVariant(false));
        QCOMPARE(second.value(QStringLiteral("complete")), QVariant(false));
        QVERIFY(launchtest::journal(diagnostics).isEmpty()); // the journal belongs to the attempt
    }

    // An event line has its data and code only when they are given.
    void eventLines()
    {
        LaunchDiagnostics diagnostics;
        diagnostics.begin(QStringLiteral("igspc.a"), QString());
        diagnostics.appendEvent(QStringLiteral("launch-request"), {}, {});
        diagnostics.appendEvent(QStringLiteral("core-process-started"), QStringLiteral("x"), {{QStringLiteral("pid"), 42}});
        const QList<QJsonObject> lines = launchtest::journal(diagnostics);
        QCOMPARE(lines.size(), 2);
        QStringList keys = lines.at(0).keys();
        QCOMPARE(keys, (QStringList{"role", "schema", "session", "stage", "time"}));
        QCOMPARE(lines.at(0).value(QLatin1String("session")).toString(),
                 diagnostics.currentRecord().value(QStringLiteral("attempt")).toString());
        QCOMPARE(lines.at(1).value(QLatin1String("code")).toString(), QStringLiteral("x"));
        QCOMPARE(lines.at(1).value(QLatin1String("data")).toObject().value(QLatin1String("pid")).toInt(), 42);
    }

    void failureAsGiven()
    {
        LaunchDiagnostics diagnostics;
        diagnostics.begin(QStringLiteral("igspc.a"), QString());
        QSignalSpy changed(&diagnostics, &LaunchDiagnostics::changed);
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
        diagnostics.setEvidenceError(QStringLiteral("no evidence"));
        QCOMPARE(diagnostics.currentRecord().value(QStringLiteral("complete")), QVariant(true));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(diagnostics.revision(), 4);
    }

    void standardErrorKeepsItsTail()
    {
        LaunchDiagnostics diagnostics;
        diagnostics.begin(QStringLiteral("igspc.a"), QString());
        diagnostics.writeStderr(QByteArray(70000, 'a') + "end");
        QCOMPARE(launchtest::attemptFile(diagnostics, QStringLiteral("frontend-stderr.log")).size(), 70003);
        QCOMPARE(diagnostics.stderrTail().size(), LaunchDiagnostics::kStderrTailBytes);
        QVERIFY(diagnostics.stderrTail().endsWith("end"));
        QCOMPARE(diagnostics.currentRecord().value(QStringLiteral("stderrTruncated")), QVariant(true));
    }

    // Each row is one piece after the pieces before it were accepted.
    void evidenceStream_data()
    {
        QTest::addColumn<QList<quint64>>("sessions");
        QTest::addColumn<QList<quint64>>("totals");
        QTest::addColumn<QList<quint64>>("offsets");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<int>("refusedAt"); // -1: all accepted
        QTest::addColumn<bool>("complete");
        QTest::newRow("empty stream completes at once") << QList<quint64>{1} << QList<quint64>{0} << QList<quint64>{0}
                                                        << QList<int>{0} << -1 << true;
        QTest::newRow("two pieces") << QList<quint64>{5, 5} << QList<quint64>{10, 10} << QList<quint64>{0, 4}
                                    << QList<int>{4, 6} << -1 << true;
        QTest::newRow("session 0") << QList<quint64>{0} << QList<quint64>{4} << QList<quint64>{0} << QList<int>{4} << 0
                                   << false;
        QTest::newRow("empty piece before the end") << QList<quint64>{1} << QList<quint64>{4} << QList<quint64>{0}
                                                    << QList<int>{0} << 0 << false;
        QTest::newRow("piece over 64 KiB") << QList<quint64>{1} << QList<quint64>{70000} << QList<quint64>{0}
                                           << QList<int>{65537} << 0 << false;
        QTest::newRow("total over 16 MiB") << QList<quint64>{1} << QList<quint64>{16777217} << QList<quint64>{0}
                                           << QList<int>{1} << 0 << false;
        QTest::newRow("offset past what arrived") << QList<quint64>{1, 1} << QList<quint64>{10, 10}
                                                  << QList<quint64>{0, 5} << QList<int>{4, 1} << 1 << false;
        QTest::newRow("another session") << QList<quint64>{1, 2} << QList<quint64>{10, 10} << QList<quint64>{0, 4}
                                         << QList<int>{4, 1} << 1 << false;
        QTest::newRow("another total") << QList<quint64>{1, 1} << QList<quint64>{10, 11} << QList<quint64>{0, 4}
                                       << QList<int>{4, 1} << 1 << false;
        QTest::newRow("piece past the total") << QList<quint64>{1} << QList<quint64>{3} << QList<quint64>{0}
                                              << QList<int>{4} << 0 << false;
    }

    void evidenceStream()
    {
        QFETCH(QList<quint64>, sessions);
        QFETCH(QList<quint64>, totals);
        QFETCH(QList<quint64>, offsets);
        QFETCH(QList<int>, lengths);
        QFETCH(int, refusedAt);
        QFETCH(bool, complete);

        LaunchDiagnostics diagnostics;
        diagnostics.begin(QStringLiteral("igspc.a"), QString());
        bool finished = false;
        for (qsizetype i = 0; i < sessions.size(); ++i) {
            const QVariantMap before = diagnostics.currentRecord();
            const quint64 received = diagnostics.evidenceBytes();
            const auto take = [&] {
                finished = diagnostics.ingestDiagnostic(
                    piece(sessions.at(i), totals.at(i), offsets.at(i), QByteArray(lengths.at(i), 'x')));
            };
            if (i == refusedAt) {
                QVERIFY_THROWS_EXCEPTION(std::runtime_error, take());
                QCOMPARE(diagnostics.currentRecord(), before);
                QCOMPARE(diagnostics.evidenceBytes(), received);
                break;
            }
            take();
        }
        QCOMPARE(finished, complete);
        QCOMPARE(diagnostics.currentRecord().value(QStringLiteral("complete")).toBool(), complete);
        if (refusedAt != 0) {
            QCOMPARE(diagnostics.evidenceSession(), sessions.first());
            QCOMPARE(diagnostics.currentRecord().value(QStringLiteral("outcome")).toString(), QStringLiteral("runtime"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_LaunchDiagnostics)
#include "tst_launchdiagnostics.moc"
