// The service client end to end: the real mock core in a real process on a real socket, well
// behaved and misbehaving.

#include "compatibility.h"
#include "coredescriptor.h"
#include "mockcorefixture.h"
#include "serviceclient.h"
#include "serviceenvironment.h"
#include "serviceresult.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace orvanel;
using mocktest::MockEnvironment;
using protocol::ServiceInitialize;
using protocol::ServiceRequest;

namespace {

// The system id the mock core reports. It is passed as the expected system to most clients here
// and compared with the descriptor and reports.
const QString kSystem = QStringLiteral("orvanel.mock");

ipc::ServiceClientLimits fastLimits()
{
    ipc::ServiceClientLimits limits;
    // Generous: these are only reached when something is wrong, and a loaded machine may take
    // seconds to start a core. Tests of the deadlines themselves set their own.
    limits.connectMs = 20000;
    limits.handshakeMs = 20000;
    limits.initializeMs = 20000;
    // The job, exit and kill waits stay short, so that cancellation and shutdown paths end
    // quickly; rows that need other values copy these limits and change one field.
    limits.jobGraceMs = 1000;
    limits.exitWaitMs = 1000;
    limits.killWaitMs = 3000;
    limits.probe.runMs = 3000;
    return limits;
}

ServiceInitialize setupFor(ServiceInitialize::Usage usage)
{
    // Builds a ServiceInitialize for the usage with every path empty and the final flag false. The
    // test that needs a runtime folder calls makeServiceInitialize itself.
    return ipc::makeServiceInitialize(usage, QString(), QString(), QString(), QString(), false);
}

// Start-up all happens in the constructor, so any failure throws out of make_unique and no client
// is returned. The defaults give validation usage, fastLimits(), no stop, the mock's system and no
// input service.
std::unique_ptr<ipc::ServiceClient> connectClient(ServiceInitialize::Usage usage = ServiceInitialize::VALIDATION,
                                                  const ipc::ServiceClientLimits &limits = fastLimits(),
                                                  std::stop_token stop = {}, const QString &system = kSystem,
                                                  bool inputService = false)
{
    return std::make_unique<ipc::ServiceClient>(mocktest::mockCorePath(), system, inputService, setupFor(usage), stop,
                                                limits);
}

// Returns the text of a std::runtime_error thrown by action, or "<no failure>", so that a QCOMPARE
// against an expected message fails readably. Exceptions of other types are not caught and leave
// the test.
template<typename Action>
QString failureOf(Action &&action)
{
    try {
        action();
        return QStringLiteral("<no failure>");
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
}

// Frames for the mock core's scripted mode: envelopes built here, sent by the mock as they are.
namespace script {

using protocol::Envelope;
using protocol::ServiceEvent;

// The context every scripted conversation runs in, from the scripted INITIALIZE reply on.
const std::string kContext = "0123456789abcdef0123456789abcdef";
// Scripted job replies and job events carry kJob by default; a row passes "job-2" to test a
// mismatch. kContext above is 32 lowercase hex digits, the format validationJobs checks for a real
// context id.
const std::string kJob = "job-1";

// Encodes one scripted frame: the envelope's serialized bytes in base64 under "envelope" and the
// frame id under "id". Replies keep the default id "request", job events here use 0, and one row
// uses 99 to be refused.
QJsonObject frame(const Envelope &envelope, const QJsonValue &id = QStringLiteral("request"))
{
    const std::string bytes = envelope.SerializeAsString();
    return QJsonObject{{"id", id}, {"envelope", QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64())}};
}

QJsonObject step(const QJsonArray &frames)
{
    return QJsonObject{{"frames", frames}};
}

// A reply to operation in the given context with an OK result. job stays empty unless the reply
// starts a job, as the VALIDATE_RUNTIME replies carrying kJob do.
Envelope reply(ServiceRequest::Operation operation, const std::string &job = {}, const std::string &context = kContext)
{
    Envelope envelope;
    envelope.set_service_context_id(context);
    protocol::ServiceReply *reply = envelope.mutable_service_reply();
    reply->set_operation(operation);
    reply->set_job_id(job);
    *reply->mutable_result() = ipc::makeServiceResult(protocol::ServiceResult::OK, QString(), "scripted");
    return envelope;
}

// A job event of the given phase with an OK result. metadata becomes the result's metadata JSON,
// which scriptedStepsInOrder reads back from the operation's returned object.
Envelope jobEvent(ServiceEvent::Phase phase, const std::string &job = kJob, const std::string &context = kContext,
               const QByteArray &metadata = {})
{
    Envelope envelope;
    envelope.set_service_context_id(context);
    ServiceEvent *event = envelope.mutable_service_event();
    event->set_phase(phase);
    event->set_job_id(job);
    *event->mutable_result() = ipc::makeServiceResult(protocol::ServiceResult::OK, QString(), "scripted");
    event->mutable_result()->set_metadata_json(metadata.toStdString());
    return envelope;
}

// The hello the mock core would send, with the AOT worker ABI its descriptor does not declare.
Envelope helloWithAotAbi()
{
    // The host requirements come from the real descriptor, so the declared AOT ABI is the only
    // thing that differs from the descriptor; that single disagreement is the refusal the row
    // expects.
    const QJsonObject descriptor = ipc::readCoreDescriptor(mocktest::mockCorePath(), {}, false);
    Envelope envelope;
    protocol::ServerHello *hello = envelope.mutable_server_hello();
    hello->set_protocol_major(1);
    hello->set_core_id(kSystem.toStdString());
    hello->set_core_name("Scripted mock core");
    protocol::Capability *capability = hello->add_capabilities();
    capability->set_id("service.initialization");
    capability->set_version(1);
    compat::fillHostRequirements(descriptor.value("hostRequirements").toObject(), *hello->mutable_host_requirements());
    hello->mutable_aot_abi()->set_name("viper-native-worker");
    hello->mutable_aot_abi()->set_version(1);
    hello->mutable_aot_abi()->set_binding(std::string(64, 'b'));
    return envelope;
}

// The script file: INITIALIZE answered in the shared context, then the given operations.
QByteArray document(QJsonObject operations)
{
    // Unless the hello is scripted, INITIALIZE is answered in kContext, so later frames carrying
    // kContext match the client's context. insert replaces any INITIALIZE entry the caller gave.
    // With a scripted hello, the one row using it expects failure before INITIALIZE.
    if (!operations.contains("HELLO"))
        operations.insert("INITIALIZE", QJsonArray{step({frame(reply(ServiceRequest::INITIALIZE))})});
    // Writes compact JSON with format version 1; the test then hands the file's path to the mock
    // through ORVANEL_MOCK_SCRIPT.
    return QJsonDocument(QJsonObject{{"formatVersion", 1}, {"operations", operations}}).toJson(QJsonDocument::Compact);
}

} // namespace script

using mocktest::DelayedStop;

} // namespace

class tst_ServiceClient : public QObject
{
    Q_OBJECT

private slots:
    void validationJobs();
    void registeredGameIsValidated();
    void maintenanceAndDataLocations();
    void refusedRequestThrowsItsMessage();
    void chattyCoreDoesNotStall();
    void constructionFailures_data();
    void constructionFailures();
    void constructionCanBeStopped();
    void startAndConnectionFailures_data();
    void startAndConnectionFailures();
    void scriptedRefusals_data();
    void scriptedRefusals();
    void scriptedStepsInOrder();
    void replyFailures_data();
    void replyFailures();
    void coreExitingWhileWaiting();
    void jobPastItsTimeoutIsCancelled();
    void progressKeepsALongJobAlive();
    void coreIgnoringTheCancellation();
    void stopDuringAJob();
    void runsOnAWorkerThread();
};

void tst_ServiceClient::validationJobs()
{
    // environment.allGone() at the end checks that nothing of the mock core remains after the
    // client's destruction.
    MockEnvironment environment;
    QString folder;
    {
        // The client lives in an inner scope, so its destructor has run before the folder and the
        // processes are checked.
        const auto client = connectClient();
        folder = client->privateDirectory();
        QVERIFY(QFileInfo(folder).isDir());
        // The private folder must be unreadable by group and others: both read bits masked out
        // must leave no permissions.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-f]{32}\\z")).match(client->serviceContextId()).hasMatch());
        QCOMPARE(client->coreDescriptor().value("systemId"), QJsonValue(kSystem));

        // The last argument is the operation's timeout in milliseconds.
        const QJsonObject runtime = client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 5000);
        QCOMPARE(runtime.value("systemId"), QJsonValue(kSystem));
        // One job after another on the same connection.
        QCOMPARE(client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 5000), runtime);

        // The core answers CLOSE and exits at once: the answer still counts.
        ServiceRequest close;
        close.set_operation(ServiceRequest::CLOSE);
        // call sends a raw ServiceRequest and returns the ServiceReply itself, so the test can
        // inspect the result code directly.
        QCOMPARE(client->call(close, {}, 5000).result().code(), protocol::ServiceResult::OK);
    }
    // Destroying the client removed its private folder.
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(environment.allGone());
}

void tst_ServiceClient::registeredGameIsValidated()
{
    MockEnvironment environment;
    QTemporaryDir package;
    // The mock core accepts a game whose definition is a file, with a runtime folder to run it.
    QVERIFY(QDir(package.path()).mkpath(QStringLiteral("games")) && QDir(package.path()).mkpath(QStringLiteral("runtime")));
    QFile definition(package.filePath(QStringLiteral("games/sample.json")));
    QVERIFY(definition.open(QIODevice::WriteOnly) && definition.write("{}") == 2);
    definition.close();
    // The client is built by hand here rather than through connectClient, because the
    // initialization must carry the runtime folder.
    const auto client = std::make_unique<ipc::ServiceClient>(
        mocktest::mockCorePath(), kSystem, false,
        ipc::makeServiceInitialize(ServiceInitialize::VALIDATION, package.filePath(QStringLiteral("runtime")), QString(),
                                   QString(), QString(), false),
        std::stop_token(), fastLimits());
    // Registers the package under "game-1" with a definition path relative to it. VALIDATE_GAME
    // then names the resource by that id.
    client->registerResource(QStringLiteral("game-1"), protocol::ServiceResource::GAME_PACKAGE, package.path(),
                             QStringLiteral("games/sample.json"), {});
    const QJsonObject report = client->operation(ServiceRequest::VALIDATE_GAME, "game-1", {}, {}, 5000);
    QCOMPARE(report.value("valid"), QJsonValue(true));
    // The report gives the package path in cleaned form.
    QCOMPARE(report.value("path"), QJsonValue(QDir::cleanPath(package.path())));
    QCOMPARE(report.value("definition"), QJsonValue("games/sample.json"));

    // The service refuses what it cannot accept, and the client reports its reason.
    QCOMPARE(failureOf([&] {
                 // Same id again, with a definition that climbs out of the package. The expected
                 // message is the one the client reports for this refusal.
                 client->registerResource(QStringLiteral("game-1"), protocol::ServiceResource::GAME_PACKAGE,
                                          package.path(), QStringLiteral("../x.json"), {});
             }),
             QStringLiteral("Invalid or duplicate service resource"));
}

void tst_ServiceClient::maintenanceAndDataLocations()
{
    MockEnvironment environment;
    const auto client = connectClient(ServiceInitialize::MAINTENANCE);
    // DATA_LOCATIONS is accepted under MAINTENANCE usage; under VALIDATION the service refuses it,
    // as the next test shows.
    const QJsonObject locations = client->operation(ServiceRequest::DATA_LOCATIONS, {}, QStringLiteral("sd1"), {}, 3000);
    QCOMPARE(locations.value("formatVersion"), QJsonValue(1));
    QCOMPARE(locations.value("gameId"), QJsonValue("sd1"));
    // The temporary root defaults to the client's private folder.
    QCOMPARE(locations.value("locations").toArray().first().toObject().value("path"),
             QJsonValue(client->privateDirectory()));

    ServiceRequest acquire;
    acquire.set_operation(ServiceRequest::MAINTENANCE_ACQUIRE);
    // Acquiring the lease gets a longer timeout (15 s) than the other calls.
    const protocol::ServiceReply lease = client->call(acquire, {}, 15000);
    // The lease id is 32 characters. Releasing hands it back, and the release reply carries no
    // lease.
    QCOMPARE(lease.lease_id().size(), size_t(32));
    ServiceRequest release;
    release.set_operation(ServiceRequest::MAINTENANCE_RELEASE);
    release.set_lease_id(lease.lease_id());
    QVERIFY(client->call(release, {}, 5000).lease_id().empty());
}

void tst_ServiceClient::refusedRequestThrowsItsMessage()
{
    MockEnvironment environment;
    const auto client = connectClient();
    // The service's refusal comes back as an exception whose text is the service's message
    // unchanged.
    QCOMPARE(failureOf([&] { client->operation(ServiceRequest::DATA_LOCATIONS, {}, {}, {}, 3000); }),
             QStringLiteral("Operation is unavailable for this service usage"));
}

void tst_ServiceClient::chattyCoreDoesNotStall()
{
    // In the chatty mode, each of three operations in a row must still get its answer within its
    // timeout.
    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "chatty"}});
    const auto client = connectClient();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 5000).value("systemId"), QJsonValue(kSystem));
}

void tst_ServiceClient::constructionFailures_data()
{
    // behaviour selects a mock misbehaviour, and an empty value leaves the mock normal. system and
    // inputService change what the client asks for. error is the exact expected message.
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("inputService");
    QTest::addColumn<QString>("error");

    QTest::newRow("hello answered with an error") << QByteArray("hello-error") << kSystem << false
                                                  << "Mock core refuses this front end";
    QTest::newRow("hello answered under another id") << QByteArray("hello-wrong-id") << kSystem << false
                                                     << "Unexpected core handshake";
    QTest::newRow("hello from another core") << QByteArray("hello-wrong-core") << kSystem << false
                                             << "Incompatible core service";
    QTest::newRow("hello disagrees with the descriptor") << QByteArray("hello-requirements-mismatch") << kSystem << false
                                                         << "Core descriptor and handshake requirements disagree";
    QTest::newRow("hello never answered") << QByteArray("hello-silent") << kSystem << false
                                          << "Core service timed out during handshake";
    QTest::newRow("bad magic") << QByteArray("bad-magic") << kSystem << false << "invalid IPC frame magic";
    QTest::newRow("flood") << QByteArray("flood") << kSystem << false << "Oversized service response";
    // The expected text includes its trailing newline and must match exactly.
    QTest::newRow("exit after accepting") << QByteArray("exit-early") << kSystem << false
                                          << "Core service exited: mock core failed early\n";
    QTest::newRow("service initialisation version 2") << QByteArray("info-init-v2") << kSystem << false
                                                      << "Core lacks unified service support";
    // The normal mock, asked to be system "igspc", gives the same error as the input service row
    // after it.
    QTest::newRow("another system expected") << QByteArray() << QStringLiteral("igspc") << false
                                             << "Core lacks unified service support";
    QTest::newRow("input service expected") << QByteArray() << kSystem << true << "Core lacks unified service support";
    // The mock answers INITIALIZE with an uppercase context id, which the client does not accept
    // as a context, in line with the lowercase-only format checked in validationJobs.
    QTest::newRow("uppercase context id") << QByteArray("initialize-uppercase") << kSystem << false
                                          << "Missing service context";
    QTest::newRow("probe fails") << QByteArray("info-format-2") << kSystem << false << "Invalid core service descriptor";
}

// Every failed construction leaves no process and no private folder behind.
void tst_ServiceClient::constructionFailures()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(QString, system);
    QFETCH(bool, inputService);
    QFETCH(QString, error);

    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
    ipc::ServiceClientLimits limits = fastLimits();
    // Long enough for a loaded machine to answer, short enough for the silent core's row.
    limits.handshakeMs = 3000;
    // Subfolders of the socket folder are listed before and after, so a failed construction must
    // not leave behind any subfolder it created there.
    const QString socketFolder = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/orvanel"));
    const QStringList before = QDir(socketFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(failureOf([&] { connectClient(ServiceInitialize::VALIDATION, limits, {}, system, inputService); }), error);
    // QTRY_VERIFY polls, since the core may take a moment to end after construction has thrown.
    QTRY_VERIFY(environment.allGone());
    QCOMPARE(QDir(socketFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
}

void tst_ServiceClient::constructionCanBeStopped()
{
    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "hello-silent"}});
    ipc::ServiceClientLimits limits = fastLimits();
    // With a 60 s handshake limit, only the stop can end the silent core's wait inside the 10 s
    // bound checked below.
    limits.handshakeMs = 60000;
    const DelayedStop stop(300);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(failureOf([&] { connectClient(ServiceInitialize::VALIDATION, limits, stop.token()); }),
             QStringLiteral("Operation cancelled"));
    QVERIFY(timer.elapsed() < 10000);
    QVERIFY(environment.allGone());
}

void tst_ServiceClient::startAndConnectionFailures_data()
{
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<QString>("error");
    // The mock deletes its own program after the probe, so starting it fails. The error is only a
    // prefix, and the system's reason follows it.
    QTest::newRow("core vanishes between probe and start") << QByteArray("info-remove-self")
                                                           << "Cannot start core service: ";
    // Without a listening core, the 500 ms connect limit set below gives this exact message.
    QTest::newRow("core never listens") << QByteArray("no-listen") << "Cannot connect to core service";
}

// The core runs from a copy, since one row deletes it; nothing is left behind either way.
void tst_ServiceClient::startAndConnectionFailures()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(QString, error);
    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("orvanel_mock_core"));
    QVERIFY(QFile::copy(mocktest::mockCorePath(), program));
    ipc::ServiceClientLimits limits = fastLimits();
    limits.connectMs = 500;
    const QString socketFolder = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/orvanel"));
    const QStringList before = QDir(socketFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const QString failure = failureOf([&] {
        // A temporary client built inside failureOf, since only the thrown message matters.
        ipc::ServiceClient(program, kSystem, false, setupFor(ServiceInitialize::VALIDATION), {}, limits);
    });
    QVERIFY2(failure.startsWith(error), qPrintable(failure));
    // An error ending in ": " is a prefix: the rest of the message must be a real reason, so it
    // must be longer than the prefix and not "Unknown error". Other rows must match exactly.
    if (error.endsWith(QLatin1String(": ")))
        QVERIFY2(failure.size() > error.size() && !failure.contains(QLatin1String("Unknown error")), qPrintable(failure));
    else
        QCOMPARE(failure, error);
    QTRY_VERIFY(environment.allGone());
    QCOMPARE(QDir(socketFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
}

void tst_ServiceClient::scriptedRefusals_data()
{
    using namespace script;
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("timeout"); // of the operation
    QTest::addColumn<QString>("error");

    // Builds a script that answers VALIDATE_RUNTIME with one step of the given frames, plus any
    // other operations passed in more.
    const auto operation = [](const QJsonArray &frames, const QJsonObject &more = {}) {
        QJsonObject operations = more;
        operations.insert("VALIDATE_RUNTIME", QJsonArray{step(frames)});
        return document(operations);
    };
    // The reply that starts job kJob; the rows using it then add what should follow it.
    const QJsonObject jobStarted = frame(reply(ServiceRequest::VALIDATE_RUNTIME, kJob));

    // The timeout of 0 is never used, because construction already fails at the handshake.
    QTest::newRow("hello declares an AOT worker the descriptor does not")
        << document({{"HELLO", QJsonArray{step({frame(helloWithAotAbi())})}}}) << 0
        << "Core descriptor and handshake AOT declarations disagree";
    // The reply comes under frame id 99 instead of the default "request".
    QTest::newRow("reply under another frame id")
        << operation({frame(reply(ServiceRequest::VALIDATE_RUNTIME), 99)}) << 5000 << "Unexpected service reply identity";
    QTest::newRow("error event in place of the reply")
        << operation({frame(compat::errorEnvelope("Scripted failure"))}) << 5000 << "Unexpected service reply identity";
    // The reply starts kJob, but the event names "job-2".
    QTest::newRow("event of another job")
        << operation({jobStarted, frame(jobEvent(ServiceEvent::FINISHED, "job-2"), 0)}) << 5000
        << "Unexpected service job identity";
    // The event keeps the default id "request" instead of 0.
    QTest::newRow("job event under a request's frame id")
        << operation({jobStarted, frame(jobEvent(ServiceEvent::FINISHED))}) << 5000 << "Unexpected service job identity";
    QTest::newRow("second reply where the job's event belongs")
        << operation({jobStarted, frame(reply(ServiceRequest::VALIDATE_RUNTIME))}) << 5000
        << "Unexpected service job identity";
    // The event carries a context of 32 'f' characters instead of kContext.
    QTest::newRow("job event from another context")
        << operation({jobStarted, frame(jobEvent(ServiceEvent::FINISHED, kJob, std::string(32, 'f')), 0)}) << 5000
        << "Stale service job response";
    QTest::newRow("job event of no phase")
        << operation({jobStarted, frame(jobEvent(ServiceEvent::UNSPECIFIED), 0)}) << 5000 << "Invalid service job event";
    // The job never ends, so the operation's time runs out and the client cancels it.
    QTest::newRow("cancellation answered as another operation")
        << operation({jobStarted},
                     {{"CANCEL_JOB", QJsonArray{step({frame(reply(ServiceRequest::VALIDATE_RUNTIME))})}}})
        << 200 << "Unexpected cancellation reply";
}

void tst_ServiceClient::scriptedRefusals()
{
    QFETCH(QByteArray, script);
    QFETCH(int, timeout);
    QFETCH(QString, error);
    QTemporaryDir folder;
    // The script goes to a temporary file, whose path reaches the mock through
    // ORVANEL_MOCK_SCRIPT, encoded as a local file name.
    QFile file(folder.filePath(QStringLiteral("script.json")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(script) == script.size());
    file.close();
    MockEnvironment environment({{"ORVANEL_MOCK_SCRIPT", QFile::encodeName(file.fileName())}});
    // Construction and the operation both run inside failureOf, so the row that fails at the
    // handshake is caught too.
    const QString failure = failureOf([&] {
        const auto client = connectClient();
        client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, timeout);
    });
    QCOMPARE(failure, error);
    QTRY_VERIFY(environment.allGone());
}

// A script answers an operation's requests with its steps in order, the last one again and
// again, and leaves what it does not name (here the hello) to the mock core.
void tst_ServiceClient::scriptedStepsInOrder()
{
    using namespace script;
    // Each step is a reply starting kJob, a progress event and a finished event carrying metadata.
    // That metadata is the object operation returns.
    const auto finishing = [](const char *metadata) {
        return step({frame(reply(ServiceRequest::VALIDATE_RUNTIME, kJob)), frame(jobEvent(ServiceEvent::PROGRESS), 0),
                     frame(jobEvent(ServiceEvent::FINISHED, kJob, kContext, metadata), 0)});
    };
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("script.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document({{"VALIDATE_RUNTIME", QJsonArray{finishing(R"({"step":1})"), finishing(R"({"step":2})")}}}));
    file.close();
    MockEnvironment environment({{"ORVANEL_MOCK_SCRIPT", QFile::encodeName(file.fileName())}});
    const auto client = connectClient();
    // The context id is the one from the scripted INITIALIZE reply.
    QCOMPARE(client->serviceContextId(), QString::fromStdString(kContext));
    // Three calls read step 1, step 2, then step 2 again, because the last step repeats.
    for (const int expected : {1, 2, 2})
        QCOMPARE(client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 5000).value("step"), QJsonValue(expected));
}

void tst_ServiceClient::replyFailures_data()
{
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<QString>("error");

    QTest::newRow("reply without context") << QByteArray("stale-context") << "Stale service response";
    QTest::newRow("reply for another operation") << QByteArray("wrong-operation") << "Wrong service operation";
    // A reply with invalid UTF-8 fails to parse; protobuf's warning is expected below.
    QTest::newRow("reply with invalid UTF-8") << QByteArray("invalid-utf8") << "invalid protobuf payload";
    QTest::newRow("metadata is an array") << QByteArray("metadata-array") << "Invalid service metadata";
    QTest::newRow("result code 9") << QByteArray("result-code-9") << "Invalid service result";
    QTest::newRow("job fails") << QByteArray("job-fail") << "Mock validation failed";
}

void tst_ServiceClient::replyFailures()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(QString, error);

    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
    // Only this row produces protobuf's UTF-8 warning, and only it sets an expectation, which
    // would fail if the warning never came.
    if (behaviour == "invalid-utf8")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid UTF-8")));
    {
        const auto client = connectClient();
        QCOMPARE(failureOf([&] { client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 5000); }), error);
    }
    QVERIFY(environment.allGone());
}

void tst_ServiceClient::coreExitingWhileWaiting()
{
    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "exit-after-initialize"}});
    const auto client = connectClient();
    // The core exits after INITIALIZE, and the client notices while waiting for the reply. The
    // text, trailing newline included, must match.
    QCOMPARE(failureOf([&] { client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 5000); }),
             QStringLiteral("Core service exited: mock core stopped after initialization\n"));
}

void tst_ServiceClient::jobPastItsTimeoutIsCancelled()
{
    // The job would take 20 s, far beyond the 300 ms timeout. The bounds below show the client
    // gave up near the timeout instead of waiting for the job.
    MockEnvironment environment({{"ORVANEL_MOCK_JOB_DELAY_MS", "20000"}});
    const auto client = connectClient();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(failureOf([&] { client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 300); }),
             QStringLiteral("Core service timed out"));
    QVERIFY(timer.elapsed() >= 300);
    QVERIFY(timer.elapsed() < 5000);
}

// A job that keeps reporting progress is still cancelled once its own time passes the timeout;
// when the core then reports the end within the grace, the operation fails as timed out all the
// same, whatever the job's result.
void tst_ServiceClient::progressKeepsALongJobAlive()
{
    MockEnvironment environment({{"ORVANEL_MOCK_JOB_DELAY_MS", "1500"},
                                 {"ORVANEL_MOCK_PROGRESS_MS", "50"},
                                 {"ORVANEL_MOCK_BEHAVIOUR", "job-hang"}});
    ipc::ServiceClientLimits limits = fastLimits();
    // A 2000 ms grace outlasts what remains of the 1500 ms job after the 100 ms timeout.
    limits.jobGraceMs = 2000;
    const auto client = connectClient(ServiceInitialize::VALIDATION, limits);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(failureOf([&] { client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 100); }),
             QStringLiteral("Core service timed out"));
    // At least 1400 ms shows the wait went on, through the progress events, until near the job's
    // end rather than stopping at the 100 ms timeout.
    QVERIFY2(timer.elapsed() >= 1400, qPrintable(QString::number(timer.elapsed())));
}

void tst_ServiceClient::coreIgnoringTheCancellation()
{
    MockEnvironment environment({{"ORVANEL_MOCK_JOB_DELAY_MS", "20000"}, {"ORVANEL_MOCK_BEHAVIOUR", "job-hang"}});
    ipc::ServiceClientLimits limits = fastLimits();
    // A 400 ms grace with a 200 ms timeout. The hanging core never ends its 20 s job, so the
    // client gives up once the grace runs out.
    limits.jobGraceMs = 400;
    {
        const auto client = connectClient(ServiceInitialize::VALIDATION, limits);
        QCOMPARE(failureOf([&] { client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 200); }),
                 QStringLiteral("Core did not finish cancelling its validation job"));
    }
    // The hung core (its job thread holding it up) is ended with its process group.
    QVERIFY(environment.allGone());
}

void tst_ServiceClient::stopDuringAJob()
{
    MockEnvironment environment({{"ORVANEL_MOCK_JOB_DELAY_MS", "20000"}});
    const auto client = connectClient();
    // With a 60 s timeout, only the stop can end this operation.
    const DelayedStop stop(200);
    QCOMPARE(failureOf([&] { client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, stop.token(), 60000); }),
             QStringLiteral("Operation cancelled"));
}

void tst_ServiceClient::runsOnAWorkerThread()
{
    MockEnvironment environment;
    QString outcome;
    // The client is created, used and destroyed on a thread other than the main one.
    // std::exception is caught so that any failure becomes the outcome string compared below.
    std::jthread worker([&outcome] {
        try {
            const auto client = connectClient();
            outcome = client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, {}, 5000).value("systemId").toString();
        } catch (const std::exception &error) {
            outcome = QString::fromUtf8(error.what());
        }
    });
    // Joining before the comparison makes the worker's write to outcome visible here.
    worker.join();
    QCOMPARE(outcome, kSystem);
    QVERIFY(environment.allGone());
}

QTEST_GUILESS_MAIN(tst_ServiceClient)
#include "tst_serviceclient.moc"
