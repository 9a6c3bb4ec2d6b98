// The core maintenance lease end to end, with the mock core as the core: the process lease of a core
// without service initialisation, the service lease of one with it, their failures and their
// release, and that no core process outlives the lease.
#include "packages/coremaintenancelease.h"

#include "mockcorefixture.h"
#include "packagetestkit.h"
#include "platform/localsockets.h"
#include "orvanel_protocol.pb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <thread>

using namespace orvanel;
using mocktest::MockEnvironment;
using packages::CoreMaintenanceLimits;
using packages::reserveCoreForMaintenance;

namespace {

// Short deadlines for the failures that wait them out; the rest as generous as a loaded machine needs.
CoreMaintenanceLimits testLimits(int readyMs)
{
    CoreMaintenanceLimits limits;
    limits.readyMs = readyMs;
    limits.releaseWaitMs = 10000;
    limits.service.connectMs = 20000;
    limits.service.handshakeMs = 20000;
    limits.service.initializeMs = 20000;
    // releaseWaitMs is the one field a test overrides after this call: processLease cuts it to 300
    // for the cores that never end on "release", so their kill comes quickly.
    limits.service.exitWaitMs = 3000;
    return limits;
}

using Record = mocktest::MockRecordLog;

using mocktest::DelayedStop;

} // namespace

// Each slot builds its MockEnvironment before calling reserveCoreForMaintenance and ends on
// allGone(), so every path, including failures, timeouts and cancellation, must leave no mock core
// process running.
class tst_CoreMaintenanceLease : public QObject
{
    Q_OBJECT

private slots:
    void emptyProgramStartsNothing()
    {
        const MockEnvironment environment;
        // An empty program path returns a null lease rather than throwing, and the check below
        // shows that no process was started to find this out.
        QVERIFY(!reserveCoreForMaintenance(QString(), {}));
        QVERIFY(environment.startedProcesses().isEmpty());
    }

    // Each flag string is appended to "info-no-service-init", which keeps the mock on the process
    // lease. message is the expected error without its "Error: " prefix, and an empty message
    // means the lease is held. readsRelease says whether the core's recorded input should hold the
    // "release" line after the lease is dropped.
    void processLease_data()
    {
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<int>("readyMs");
        QTest::addColumn<QString>("message"); // empty: held
        QTest::addColumn<bool>("readsRelease");

        QTest::newRow("READY") << QByteArray() << 15000 << QString() << true;
        QTest::newRow("a line of its own, then READY with CRLF") << QByteArray("maintenance-crlf") << 15000 << QString() << true;
        // readyMs is cut to 1000 here and for "silent", since these rows end only by waiting out
        // the deadline; a READY with no line end does not count as ready.
        QTest::newRow("READY without a line end") << QByteArray("maintenance-no-newline") << 1000 << "Core maintenance timed out" << false;
        QTest::newRow("silent") << QByteArray("maintenance-silent") << 1000 << "Core maintenance timed out" << false;
        QTest::newRow("busy") << QByteArray("maintenance-busy") << 15000 << "Core is in use: busy" << false;
        // The bytes that are not UTF-8 come back as two U+FFFD replacement characters after the
        // readable "busy " prefix.
        QTest::newRow("busy, in bytes that are not UTF-8") << QByteArray("maintenance-invalid-utf8") << 15000
                                                           << QString::fromUtf8("Core is in use: busy \uFFFD\uFFFD") << false;
        QTest::newRow("flood without READY") << QByteArray("maintenance-flood") << 15000 << "Invalid core maintenance response" << false;
        // The lease is held even though the core keeps writing, but the core is not expected to
        // have read "release".
        QTest::newRow("keeps writing after READY") << QByteArray("maintenance-chatter") << 15000 << QString() << false;
        // The core reads "release" and still does not exit, so it is only ended once the 300 ms
        // releaseWaitMs passes.
        QTest::newRow("ignores the release") << QByteArray("maintenance-ignore-release") << 15000 << QString() << true;
    }

    void processLease()
    {
        QFETCH(QByteArray, flags);
        QFETCH(int, readyMs);
        QFETCH(QString, message);
        QFETCH(bool, readsRelease);
        const Record record;
        const MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init," + flags},
                                           {"ORVANEL_MOCK_RECORD", record.variable()}});
        CoreMaintenanceLimits limits = testLimits(readyMs);
        // Cores that do not end on "release" are killed once this passes.
        limits.releaseWaitMs = flags == "maintenance-ignore-release" || flags == "maintenance-chatter" ? 300 : 10000;

        // Dropping this shared_ptr<void> is what sends the release, so it is kept outside the
        // lambda and reset explicitly further down.
        std::shared_ptr<void> lease;
        // failureWithKind yields an empty string on success and otherwise "Error: " plus the
        // message, so one comparison covers both held and failed rows.
        QCOMPARE(testkit::failureWithKind([&] { lease = reserveCoreForMaintenance(mocktest::mockCorePath(), {}, limits); }),
                 message.isEmpty() ? QString() : "Error: " + message);
        QCOMPARE(bool(lease), message.isEmpty());

        // The core was asked with exactly the one argument, in the front end's own folder and environment.
        const QList<QJsonObject> maintenanceStarts = [&] {
            QList<QJsonObject> starts;
            for (const QJsonObject &start : record.lines("start")) {
                if (start.value("arguments").toArray() == QJsonArray{"--orvanel-maintenance"})
                    starts.append(start);
            }
            return starts;
        }();
        QCOMPARE(maintenanceStarts.size(), 1);
        QCOMPARE(maintenanceStarts.at(0).value("workingDirectory").toString(), QDir::currentPath());
        // The behaviour variable reaching the child unchanged shows that the environment is passed
        // through as it stands.
        QCOMPARE(maintenanceStarts.at(0).value("environment").toObject().value("ORVANEL_MOCK_BEHAVIOUR").toString(),
                 QString::fromLatin1("info-no-service-init," + flags));

        lease.reset(); // the release
        // The input log is read only after reset, because the release line is written when the
        // lease is dropped.
        QCOMPARE(record.lines("input").size(), readsRelease ? 1 : 0);
        if (readsRelease)
            QCOMPARE(record.lines("input").at(0).value("line").toString(), QStringLiteral("release"));
        // No "request" records means the process lease never spoke the service protocol.
        QVERIFY(record.lines("request").isEmpty());
        QVERIFY(environment.allGone());
    }

    void stopWhileWaitingForReady()
    {
        const MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,maintenance-silent"}});
        // The stop fires after 300 ms, well inside the 15000 ms ready deadline, so the failure
        // must come from cancellation and not from a timeout.
        const DelayedStop stop(300);
        QCOMPARE(testkit::failureOf([&] { reserveCoreForMaintenance(mocktest::mockCorePath(), stop.token(), testLimits(15000)); }),
                 "Operation cancelled");
        QVERIFY(environment.allGone());
    }

    // The real deadline, once: a core that never completes its READY line is given 15 seconds.
    void readyDeadlineIsFifteenSeconds()
    {
        const MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,maintenance-no-newline"}});
        QElapsedTimer timer;
        timer.start();
        // No limits argument is passed here, so the default ready deadline applies; the elapsed
        // time must reach at least the full 15000 ms.
        QCOMPARE(testkit::failureOf([&] { reserveCoreForMaintenance(mocktest::mockCorePath(), {}); }),
                 "Core maintenance timed out");
        QVERIFY(timer.elapsed() >= 15000);
        QVERIFY(environment.allGone());
    }

    void serviceLease()
    {
        const Record record;
        // Without "info-no-service-init" in the behaviour, the mock takes the service lease path.
        const MockEnvironment environment({{"ORVANEL_MOCK_RECORD", record.variable()}});
        auto lease = reserveCoreForMaintenance(mocktest::mockCorePath(), {}, testLimits(15000));
        QVERIFY(lease);
        // The acquire request carries an empty leaseId, and the id is taken from the grant that
        // the core records.
        const QList<QJsonObject> acquired = record.requests("MAINTENANCE_ACQUIRE");
        QCOMPARE(acquired.size(), 1);
        QCOMPARE(acquired.at(0).value("leaseId").toString(), QString());
        QCOMPARE(record.lines("grant").size(), 1);
        const QString leaseId = record.lines("grant").at(0).value("leaseId").toString();
        // \A and \z anchor the whole string, so the id must be exactly 32 lowercase hex digits.
        QVERIFY(QRegularExpression("\\A[0-9a-f]{32}\\z").match(leaseId).hasMatch());
        QVERIFY(record.requests("MAINTENANCE_RELEASE").isEmpty());
        for (const QJsonObject &start : record.lines("start"))
            QVERIFY(!start.value("arguments").toArray().contains("--orvanel-maintenance"));

        // One release must follow the reset, and it must carry the id from the grant.
        lease.reset();
        const QList<QJsonObject> released = record.requests("MAINTENANCE_RELEASE");
        QCOMPARE(released.size(), 1);
        QCOMPARE(released.at(0).value("leaseId").toString(), leaseId);
        QVERIFY(environment.allGone());
    }

    void serviceTemporaryRoot_data()
    {
        QTest::addColumn<QString>("temporary"); // what TMPDIR names
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a file") << "file";
    }

    // The service keeps its temporary files in the system's temporary folder; when TMPDIR names
    // no folder, in the service's own private folder.
    void serviceTemporaryRoot()
    {
        QFETCH(QString, temporary);
        // One temporary directory holds both a real folder and a plain file, so TMPDIR can name
        // either one of them.
        QTemporaryDir folders;
        QVERIFY(QDir(folders.path()).mkpath("folder"));
        QFile file(folders.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const Record record;
        const MockEnvironment environment({{"ORVANEL_MOCK_RECORD", record.variable()}});
        const bool temporarySet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray savedTemporary = qgetenv("TMPDIR");
        // TMPDIR is set only around the reservation, and its old value or its absence is
        // remembered so it can be put back.
        qputenv("TMPDIR", QFile::encodeName(folders.filePath(temporary)));
        auto lease = reserveCoreForMaintenance(mocktest::mockCorePath(), {}, testLimits(15000));
        // The socket folder is read while TMPDIR still holds the test value, so it reflects the
        // environment the lease saw.
        const QString socketFolder = platform::localSocketDirectory();
        // TMPDIR is restored before any QVERIFY, because a failing check returns early and would
        // otherwise leak the setting into later tests.
        if (temporarySet)
            qputenv("TMPDIR", savedTemporary);
        else
            qunsetenv("TMPDIR");
        QVERIFY(lease);
        lease.reset();
        QVERIFY(environment.allGone());

        std::optional<protocol::ServiceInitialize> setup;
        // Each frame record is a base64 serialized Envelope; the initialize request among them
        // carries the temporary root that was sent.
        for (const QJsonObject &line : record.lines("frame")) {
            protocol::Envelope envelope;
            QVERIFY(envelope.ParseFromString(
                QByteArray::fromBase64(line.value("envelope").toString().toLatin1()).toStdString()));
            if (envelope.service_request().operation() == protocol::ServiceRequest::INITIALIZE)
                setup = envelope.service_request().initialize();
        }
        QVERIFY(setup);
        const QString root = QString::fromStdString(setup->temporary_root());
        // For a folder, the root is its canonical path with links resolved; for a file, it is a
        // private "ov-" folder under the socket folder.
        if (temporary == QLatin1String("folder"))
            QCOMPARE(root, QFileInfo(folders.filePath("folder")).canonicalFilePath());
        else
            QVERIFY2(root.startsWith(socketFolder + QStringLiteral("/ov-")), qPrintable(root));
    }

    void serviceLeaseWithoutId()
    {
        const Record record;
        const MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "maintenance-empty-lease"},
                                           {"ORVANEL_MOCK_RECORD", record.variable()}});
        QCOMPARE(testkit::failureOf([&] { reserveCoreForMaintenance(mocktest::mockCorePath(), {}, testLimits(15000)); }),
                 "Core did not confirm its maintenance lease");
        QCOMPARE(record.requests("MAINTENANCE_ACQUIRE").size(), 1);
        // value(0) on an empty list gives an empty object whose leaseId is undefined, so this
        // comparison also proves that a grant with an empty string was recorded.
        QCOMPARE(record.lines("grant").value(0).value("leaseId"), QJsonValue(QString()));
        // Because no lease was confirmed, nothing is released.
        QVERIFY(record.requests("MAINTENANCE_RELEASE").isEmpty());
        QVERIFY(environment.allGone());
    }

    // A refusal without a message still says what was refused; nothing is held or released.
    void serviceRefusalWithoutMessage()
    {
        const Record record;
        const MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "maintenance-refuse-empty"},
                                           {"ORVANEL_MOCK_RECORD", record.variable()}});
        QCOMPARE(testkit::failureOf([&] { reserveCoreForMaintenance(mocktest::mockCorePath(), {}, testLimits(15000)); }),
                 "Core refused maintenance");
        QCOMPARE(record.requests("MAINTENANCE_ACQUIRE").size(), 1);
        QVERIFY(record.lines("grant").isEmpty());
        QVERIFY(record.requests("MAINTENANCE_RELEASE").isEmpty());
        QVERIFY(environment.allGone());
    }

    void serviceReleaseUnanswered()
    {
        const Record record;
        const MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "maintenance-release-silent"},
                                           {"ORVANEL_MOCK_RECORD", record.variable()}});
        CoreMaintenanceLimits limits = testLimits(15000);
        // Only the wait for the release answer is shortened, to 300 ms; the grant still arrives
        // under the normal limits.
        limits.serviceReleaseMs = 300;
        auto lease = reserveCoreForMaintenance(mocktest::mockCorePath(), {}, limits);
        QVERIFY(lease);
        const QString leaseId = record.lines("grant").value(0).value("leaseId").toString();
        lease.reset(); // never throws; the service is closed all the same
        QCOMPARE(record.requests("MAINTENANCE_RELEASE").value(0).value("leaseId").toString(), leaseId);
        // A non-empty id keeps the comparison above from passing on two empty strings.
        QVERIFY(!leaseId.isEmpty());
        QVERIFY(environment.allGone());
    }

    void serviceFailuresPassThrough_data()
    {
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused handshake") << QByteArray("hello-error") << "Mock core refuses this front end";
        QTest::newRow("unsupported initialisation version") << QByteArray("info-init-v2")
                                                            << "Unsupported core service.initialization capability version";
        // The core's exit text is passed through as it stands, trailing newline included.
        QTest::newRow("core ends after initialisation") << QByteArray("exit-after-initialize")
                                                        << "Core service exited: mock core stopped after initialization\n";
    }

    void serviceFailuresPassThrough()
    {
        QFETCH(QByteArray, flags);
        QFETCH(QString, message);
        // The flags replace the behaviour with no "info-no-service-init", so every row fails on
        // the service path.
        const MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", flags}});
        QCOMPARE(testkit::failureOf([&] { reserveCoreForMaintenance(mocktest::mockCorePath(), {}, testLimits(15000)); }),
                 message);
        QVERIFY(environment.allGone());
    }
};

QTEST_GUILESS_MAIN(tst_CoreMaintenanceLease)
#include "tst_coremaintenancelease.moc"
