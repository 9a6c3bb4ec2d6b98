/*
 * Tests the crash-reporting bridge with a fake native library that records every call it receives
 * into a log the test keeps. A factory hands the bridge a fake built from a behaviour table, so
 * each test can make loading, symbol resolution or start fail, or make start throw. It then
 * compares the calls, the warning and the folders left behind. The free functions are checked
 * apart: on this build they refuse, warn once and create nothing. Environment variables point the
 * bridge at a handler file and a library path inside the temporary folder, and cleanup restores
 * the handler variable.
 */
#include "crashreporting.h"
#include "crashreportingbridge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace orvanel;

namespace {

// A well-formed session id of 32 lower-case hexadecimal digits, the only form the session tests
// expect the bridge to pass on unchanged.
const QString kRunId = QStringLiteral("0123456789abcdef0123456789abcdef");

// What the fake library was asked to do, shared with the test after the bridge took the library.
struct LibraryLog {
    // Library calls in the order they came; load entries keep only the file name, so the expected
    // lists do not depend on the temporary folder's path.
    QStringList calls;
    QList<QByteArray> sessions;
    QStringList startArguments;
};

// The defaults describe a library that loads, resolves and starts. loadError is written to the
// caller's out-parameter whether loading fails or not, and the failure rows expect that code
// quoted in the warning.
struct LibraryBehaviour {
    bool loads = true;
    quint32 loadError = 126;
    bool resolves = true;
    int startResult = 1;
    bool throwsOnStart = false;
};

class FakeLibrary : public platform::CrashReporterLibrary
{
public:
    FakeLibrary(LibraryLog &log, LibraryBehaviour behaviour)
        : m_log(log)
        , m_behaviour(behaviour)
    {
    }

    // The call is logged before the outcome is returned, so a failed load still shows in the call
    // list.
    bool load(const QString &path, quint32 *errorCode) override
    {
        m_log.calls.append(QStringLiteral("load ") + QFileInfo(path).fileName());
        *errorCode = m_behaviour.loadError;
        return m_behaviour.loads;
    }
    bool resolve() override
    {
        m_log.calls.append(QStringLiteral("resolve"));
        return m_behaviour.resolves;
    }
    void unload() override { m_log.calls.append(QStringLiteral("unload")); }
    int start(const QString &handler, const QString &database, const QByteArray &role, const QByteArray &version) override
    {
        m_log.calls.append(QStringLiteral("start"));
        // The arguments are recorded before the outcome is decided, so they are there even when
        // start fails or throws.
        m_log.startArguments = {handler, database, QString::fromUtf8(role), QString::fromUtf8(version)};
        // Throwing lets a test check that the bridge catches exceptions from start and turns them
        // into a warning instead of letting them escape.
        if (m_behaviour.throwsOnStart)
            throw std::bad_alloc();
        return m_behaviour.startResult;
    }
    void setSession(const QByteArray &sessionId) override { m_log.sessions.append(sessionId); }

private:
    LibraryLog &m_log;
    LibraryBehaviour m_behaviour;
};

} // namespace

class tst_CrashReporting : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_handler;

    // The lambda captures the log by reference and the behaviour by value, so the test's log must
    // outlive the bridge; the QString pointer argument is ignored.
    CrashReportingBridge::LibraryFactory factory(LibraryLog &log, LibraryBehaviour behaviour = {})
    {
        return [&log, behaviour](QString *) { return std::make_unique<FakeLibrary>(log, behaviour); };
    }

    QString root() const { return m_dir.filePath(QStringLiteral("diagnostics")); }

private slots:
    // The handler only has to exist as a file, so an empty one is created; the library path names
    // a file that is never created, since the fake never opens it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_handler = m_dir.filePath(QStringLiteral("crashpad_handler"));
        QFile handler(m_handler);
        QVERIFY(handler.open(QIODevice::WriteOnly));
        qputenv("ORVANEL_CRASHPAD_HANDLER", m_handler.toUtf8());
        qputenv("ORVANEL_CRASHPAD_DLL", m_dir.filePath(QStringLiteral("bridge.dll")).toUtf8());
    }

    // Removes the diagnostics tree so each test starts without it, and restores the handler
    // variable that refusedSetups rows point elsewhere.
    void cleanup()
    {
        QDir(root()).removeRecursively();
        qputenv("ORVANEL_CRASHPAD_HANDLER", m_handler.toUtf8());
    }

    // This build has no crash reporter: the bridge says so once, creates nothing and never throws.
    void unavailableHereAndSaysSoOnce()
    {
        // A message handler is a plain function pointer and cannot capture, so the messages go
        // into a static list.
        static QStringList messages;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            messages.append(text);
        });
        // Two calls in a row check that the warning is logged once, not once per call.
        const bool first = startCrashReporting(QStringLiteral("frontend"), root());
        const bool second = startCrashReporting(QStringLiteral("frontend"), root());
        qInstallMessageHandler(previous);
        QVERIFY(!first);
        QVERIFY(!second);
        QCOMPARE(messages, QStringList{"Crash reporting is unavailable on this build"});
        QVERIFY(!crashReportingActive());
        // With reporting inactive, setting a session must neither throw nor create the root
        // folder, which the next line checks.
        setCrashReportSession(kRunId);
        QVERIFY(!QFileInfo::exists(root()));
    }

    void refusedSetups_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("emptyRoot");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("warning");
        const QString badRole = QStringLiteral("Crashpad disabled: invalid diagnostic role/root");
        // Each row breaks one rule and expects the role/root warning: 33 characters, an empty
        // role, an upper-case letter, an underscore, or an empty root; a role with a dash starts
        // elsewhere.
        QTest::newRow("role of 33 characters") << QString(33, u'a') << false << QString() << badRole;
        QTest::newRow("empty role") << QString() << false << QString() << badRole;
        QTest::newRow("upper-case role") << "Frontend" << false << QString() << badRole;
        QTest::newRow("underscore in role") << "igspc_host" << false << QString() << badRole;
        QTest::newRow("empty root") << "frontend" << true << QString() << badRole;
        // A handler path that names a folder counts as missing, the same as a path with nothing at
        // it.
        QTest::newRow("handler is a folder") << "frontend" << false << "." << "Crashpad disabled: handler missing";
        QTest::newRow("handler missing") << "frontend" << false << "missing" << "Crashpad disabled: handler missing";
    }

    // Refused before any library is loaded or any folder made.
    void refusedSetups()
    {
        QFETCH(QString, role);
        QFETCH(bool, emptyRoot);
        QFETCH(QString, handler);
        QFETCH(QString, warning);
        // An empty handler column keeps the valid handler from initTestCase, so only the role or
        // root is at fault in those rows.
        if (!handler.isEmpty())
            qputenv("ORVANEL_CRASHPAD_HANDLER", m_dir.filePath(handler).toUtf8());
        LibraryLog log;
        CrashReportingBridge bridge(factory(log));
        // ignoreMessage also fails the test when the warning is never emitted, so the exact text
        // is checked.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QVERIFY(!bridge.start(role, emptyRoot ? QString() : root()));
        QVERIFY(!bridge.active());
        // An empty call list shows the refusal comes before any library is loaded.
        QCOMPARE(log.calls, QStringList());
        QVERIFY(!QFileInfo::exists(root()));
    }

    void libraryFailures_data()
    {
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<int>("startResult");
        QTest::addColumn<bool>("throwsOnStart");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QStringList>("calls");
        // The rows follow the start sequence of load, resolve and start. Only a resolve failure is
        // followed by unload; a start that returns 0 or throws leaves the library loaded, as the
        // call lists show.
        QTest::newRow("load fails with the system's code") << false << true << 1 << false
                                                            << "Crashpad disabled: bridge load failed (126)"
                                                            << QStringList{"load bridge.dll"};
        QTest::newRow("entry point missing: unloaded") << true << false << 1 << false
                                                       << "Crashpad disabled: bridge ABI unavailable"
                                                       << QStringList{"load bridge.dll", "resolve", "unload"};
        QTest::newRow("start returns 0: stays loaded") << true << true << 0 << false
                                                        << "Crashpad disabled: bridge client start failed"
                                                        << QStringList{"load bridge.dll", "resolve", "start"};
        QTest::newRow("exception inside") << true << true << 1 << true
                                          << "Crashpad disabled: collector initialization failed"
                                          << QStringList{"load bridge.dll", "resolve", "start"};
    }

    void libraryFailures()
    {
        QFETCH(bool, loads);
        QFETCH(bool, resolves);
        QFETCH(int, startResult);
        QFETCH(bool, throwsOnStart);
        QFETCH(QString, warning);
        QFETCH(QStringList, calls);
        LibraryLog log;
        // The load error is fixed at 126 so the first row's warning can quote it.
        CrashReportingBridge bridge(factory(log, {loads, 126, resolves, startResult, throwsOnStart}));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QVERIFY(!bridge.start(QStringLiteral("frontend"), root()));
        QVERIFY(!bridge.active());
        QCOMPARE(log.calls, calls);
        // The database folder is made before the library is loaded.
        QVERIFY(QFileInfo(root() + QStringLiteral("/crashpad/frontend")).isDir());
        // After any failure the bridge stays inactive, so the session id must not reach the
        // library.
        bridge.setSession(kRunId);
        QCOMPARE(log.sessions, QList<QByteArray>());
    }

    void startsOnceWithNativeAbsolutePaths()
    {
        LibraryLog log;
        CrashReportingBridge bridge(factory(log));
        // The application version is expected as the fourth start argument.
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1.4"));
        QVERIFY(bridge.start(QStringLiteral("igspc-host"), root()));
        QVERIFY(bridge.active());
        // Paths are expected absolute and with native separators; the database folder is
        // crashpad/<role> below the root.
        QCOMPARE(log.startArguments,
                 (QStringList{QDir::toNativeSeparators(m_handler),
                              QDir::toNativeSeparators(QDir(root()).absoluteFilePath(QStringLiteral("crashpad/igspc-host"))),
                              "igspc-host", "0.1.4"}));
        // A second start, even with another role and an empty root that would otherwise be
        // refused, reports success without calling start again.
        QVERIFY(bridge.start(QStringLiteral("frontend"), QString()));
        QCOMPARE(log.calls.count(QStringLiteral("start")), 1);
    }

    void sessionIds_data()
    {
        QTest::addColumn<QString>("runId");
        QTest::addColumn<QList<QByteArray>>("handedOver");
        QTest::newRow("run id") << kRunId << QList<QByteArray>{kRunId.toLatin1()};
        // Ids of the wrong length, the empty one included, are expected to be handed over as an
        // empty id, which clears the session; a 32-character id with a character outside 0-9 and
        // a-f is expected to be dropped with no call at all.
        QTest::newRow("empty clears") << QString() << QList<QByteArray>{QByteArray()};
        QTest::newRow("31 digits clear") << kRunId.left(31) << QList<QByteArray>{QByteArray()};
        QTest::newRow("braced uuid clears") << "{" + kRunId + "}" << QList<QByteArray>{QByteArray()};
        QTest::newRow("upper-case digit ignored") << kRunId.left(31) + "A" << QList<QByteArray>();
        QTest::newRow("G ignored") << "G" + kRunId.mid(1) << QList<QByteArray>();
    }

    void sessionIds()
    {
        QFETCH(QString, runId);
        QFETCH(QList<QByteArray>, handedOver);
        LibraryLog log;
        CrashReportingBridge bridge(factory(log));
        bridge.setSession(kRunId); // before a start: nothing
        QVERIFY(bridge.start(QStringLiteral("frontend"), root()));
        bridge.setSession(runId);
        QCOMPARE(log.sessions, handedOver);
    }
};

QTEST_GUILESS_MAIN(tst_CrashReporting)
#include "tst_crashreporting.moc"
