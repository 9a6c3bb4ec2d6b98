// The service side of a core's service connection, driven in-process: every request is handed to
// handle() and what the context sends is collected in place of a socket.

#include "servicecontext.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace orvanel;
using protocol::Envelope;
using protocol::ServiceInitialize;
using protocol::ServiceRequest;
using protocol::ServiceResource;
using protocol::ServiceResult;

// Exercises ServiceContext by handing it envelopes directly through handle() and recording every
// envelope it emits through the send callback it was built with. Harness owns a temporary Disk,
// builds a standard ServiceInitialize for each usage, and its send() requires each request to
// produce exactly one reply under its frame id, while events stay in the recorded list. A context
// must be initialized first, with an empty context id, and later requests carry the id that
// INITIALIZE returned. Jobs run off the calling thread and report a PROGRESS event and then a
// FINISHED event, which tests wait for with QTRY_VERIFY. Handlers are assigned on the context
// before the requests that need them, and the metatype declarations let data rows carry protobuf
// messages.
Q_DECLARE_METATYPE(protocol::ServiceRequest)
Q_DECLARE_METATYPE(protocol::ServiceInitialize)

namespace {

// One envelope the context passed to its send callback, paired with the frame id it was sent
// under; job events arrive with id 0, replies with the request's id.
struct Sent {
    Envelope envelope;
    std::uint64_t id = 0;
};

// Accepts exactly 32 lowercase hex digits; \A and \z anchor the whole string, so a trailing
// newline or an uppercase digit fails. Context, job and lease ids are all checked with it.
bool isHexId(const std::string &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{32}\\z"));
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

// Folders and files the set-ups and resources point at.
class Disk
{
public:
    // Lays out the fixed tree the set-ups point at: two folders and two empty files. Opening with
    // WriteOnly creates each file, and the QFile closes it when it goes out of scope. Resource
    // rows rely on content being a directory and media.bin being a regular file.
    Disk()
    {
        QDir(root.path()).mkpath(QStringLiteral("content"));
        QDir(root.path()).mkpath(QStringLiteral("state"));
        QFile overlay(file(QStringLiteral("overlay.surface")));
        overlay.open(QIODevice::WriteOnly);
        QFile media(file(QStringLiteral("media.bin")));
        media.open(QIODevice::WriteOnly);
    }
    // UTF-8 form of file(), for protobuf string fields; setup() passes an empty name for the
    // temporary root.
    std::string path(const char *relative) const { return file(QLatin1String(relative)).toStdString(); }
    QString file(const QString &relative) const { return root.filePath(relative); }

private:
    // Removed with everything in it when the Disk is destroyed.
    QTemporaryDir root;
};

// Builds a ServiceResource whose optional fields default to empty strings and not executable, for
// filling INITIALIZE and REGISTER_RESOURCES lists.
ServiceResource resource(const char *id, ServiceResource::Kind kind, const std::string &path,
                         const char *definition = "", const char *digest = "", bool executable = false)
{
    ServiceResource entry;
    entry.set_id(id);
    entry.set_kind(kind);
    entry.set_path_utf8(path);
    entry.set_definition(definition);
    entry.set_manifest_sha256(digest);
    entry.set_executable(executable);
    return entry;
}

// A context with a recording transport.
class Harness
{
public:
    // The default system and usage flag give a plain non-input service; the send callback captures
    // this, so every emitted envelope lands in this object's sent list.
    explicit Harness(const QString &system = QStringLiteral("igspc"), bool inputService = false)
        : context(std::make_unique<ipc::ServiceContext>(
              system, inputService, [this](const Envelope &envelope, std::uint64_t id) { sent.append({envelope, id}); }))
    {
    }

    // Baseline set-up each usage accepts: every usage gets the temporary root, RUNTIME and INPUT
    // also get the state folder, and only RUNTIME gets the overlay file and presentation surface
    // version 2. VALIDATION and MAINTENANCE carry only the temporary root. The initialize() test
    // changes one field of this baseline per row.
    ServiceInitialize setup(ServiceInitialize::Usage usage) const
    {
        ServiceInitialize initialize;
        initialize.set_usage(usage);
        initialize.set_temporary_root(disk.path(""));
        if (usage == ServiceInitialize::RUNTIME || usage == ServiceInitialize::INPUT)
            initialize.set_state_root(disk.path("state"));
        if (usage == ServiceInitialize::RUNTIME) {
            initialize.set_overlay_file(disk.path("overlay.surface"));
            initialize.set_presentation_surface_version(2);
        }
        return initialize;
    }

    // Sends one request in a fresh envelope, carrying the context id unless told otherwise, and
    // returns the one reply it got (all else sent meanwhile stays in `sent`).
    protocol::ServiceReply send(const ServiceRequest &request, std::optional<std::string> contextId = std::nullopt,
                                std::uint64_t id = 0)
    {
        Envelope envelope;
        *envelope.mutable_service_request() = request;
        // Before initialization serviceContextId() is empty, so a request without an explicit id
        // then goes out with an empty one.
        envelope.set_service_context_id(contextId.value_or(context->serviceContextId().toStdString()));
        // A zero argument means pick the next id, so automatic frame ids run 1, 2, 3 and never hit
        // the 0 that the context refuses.
        const std::uint64_t frameId = id ? id : ++lastId;
        // Only envelopes appended after this point count as the reply; earlier replies and events
        // already in the list are ignored.
        const qsizetype before = sent.size();
        // handle() returns false for envelopes that are not service requests; qFatal aborts the
        // whole run rather than just this test.
        if (!context->handle(envelope, frameId))
            qFatal("request not handled");
        const QList<Sent> replies = repliesSince(before);
        // Events sent during the call are filtered out by repliesSince, so a job start that emits
        // PROGRESS still passes as long as exactly one reply came back.
        if (replies.size() != 1 || replies.first().id != frameId)
            qFatal("expected exactly one reply under the request's id");
        // The whole envelope is kept because the context id travels on the envelope, not inside
        // the ServiceReply.
        lastReply = replies.first().envelope;
        return lastReply.service_reply();
    }

    protocol::ServiceReply initialize(const ServiceInitialize &initialize)
    {
        ServiceRequest request;
        request.set_operation(ServiceRequest::INITIALIZE);
        *request.mutable_initialize() = initialize;
        // INITIALIZE always goes with an empty context id, even on an initialized context, which
        // is how the one-shot refusal is reached.
        return send(request, std::string());
    }

    // Sets at most one of four string fields, chosen by name; with no name or an unknown one, the
    // request carries only its operation.
    protocol::ServiceReply simple(ServiceRequest::Operation operation, const char *field = nullptr,
                                  const std::string &value = {})
    {
        ServiceRequest request;
        request.set_operation(operation);
        if (field == QLatin1String("job_id"))
            request.set_job_id(value);
        else if (field == QLatin1String("lease_id"))
            request.set_lease_id(value);
        else if (field == QLatin1String("resource_id"))
            request.set_resource_id(value);
        else if (field == QLatin1String("game_id"))
            request.set_game_id(value);
        return send(request);
    }

    // Keeps the service events in the order they were sent, dropping replies.
    QList<Sent> events() const
    {
        QList<Sent> found;
        for (const Sent &entry : sent) {
            if (entry.envelope.has_service_event())
                found.append(entry);
        }
        return found;
    }

    // True once the newest event is FINISHED; QTRY_VERIFY polls this while it processes events.
    bool finished() const
    {
        const QList<Sent> all = events();
        return !all.isEmpty() && all.last().envelope.service_event().phase() == protocol::ServiceEvent::FINISHED;
    }

    Disk disk;
    QList<Sent> sent;
    Envelope lastReply;
    // Declared last, so it is destroyed first: a job still running at teardown can call the send
    // callback while sent and disk are still alive.
    std::unique_ptr<ipc::ServiceContext> context;

private:
    // Collects replies appended at or after index, in order.
    QList<Sent> repliesSince(qsizetype index) const
    {
        QList<Sent> replies;
        for (qsizetype i = index; i < sent.size(); ++i) {
            if (sent[i].envelope.has_service_reply())
                replies.append(sent[i]);
        }
        return replies;
    }

    // Counter behind automatic frame ids; pre-incremented, so the first automatic id is 1.
    std::uint64_t lastId = 0;
};

// Every reply the context sends itself reports stage "service"; job results use other stages and
// are checked separately.
void expectResult(const protocol::ServiceReply &reply, ServiceResult::Code code, const QString &message)
{
    QCOMPARE(reply.result().code(), code);
    QCOMPARE(QString::fromStdString(reply.result().message()), message);
    QCOMPARE(reply.result().stage(), std::string("service"));
}

} // namespace

// Each slot with a _data twin runs once per row; every test builds its own Harness, so no state
// carries over between rows or tests.
class tst_ServiceContext : public QObject
{
    Q_OBJECT

private slots:
    void refusedRequests_data();
    void refusedRequests();
    void initialize_data();
    void initialize();
    void initializeIsOneShot();
    void closeBeforeInitialize();
    void failingInitializeHandlerDropsResources();
    void registerResources_data();
    void registerResources();
    void resourceLimit();
    void registerNeedsValidation();
    void jobReportsProgressThenResult();
    void jobOutcomes_data();
    void jobOutcomes();
    void cancelJob();
    void busyWhileAJobRuns();
    void jobsNeedValidationAndAHandler();
    void destroyingWaitsForTheJobSilently();
    void dataLocations_data();
    void dataLocations();
    void maintenanceLease();
    void closeAndCancelGiveTheLeaseBack();
    void acceptsOtherEnvelopesOfItsContext();
};

// Rows the context refuses before doing anything. They cover frame id 0, operation 0 and 12, an
// oversized request, payloads that do not belong to the operation, INITIALIZE without its set-up,
// and a request sent before initialization.
void tst_ServiceContext::refusedRequests_data()
{
    QTest::addColumn<ServiceRequest>("request");
    QTest::addColumn<quint64>("frameId");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // Takes an int so values outside the enum, such as 12, can be cast in.
    const auto op = [](int operation) {
        ServiceRequest request;
        request.set_operation(static_cast<protocol::ServiceRequest_Operation>(operation));
        return request;
    };
    const int invalid = ServiceResult::INVALID_PARAMETER;

    QTest::newRow("frame id 0") << op(ServiceRequest::VALIDATE_RUNTIME) << quint64(0) << invalid
                                << QStringLiteral("Invalid service request");
    QTest::newRow("unspecified") << op(0) << quint64(1) << invalid << QStringLiteral("Invalid service request");
    QTest::newRow("unknown operation") << op(12) << quint64(1) << invalid << QStringLiteral("Invalid service request");
    ServiceRequest large = op(ServiceRequest::REGISTER_RESOURCES);
    // 0x20000 is 131072 bytes, exactly 128 KiB, in the path alone; the field tags and length
    // prefixes of the serialized request push it past the limit.
    large.add_resources()->set_path_utf8(std::string(0x20000, 'a'));
    QTest::newRow("over 128 KiB") << large << quint64(1) << invalid << QStringLiteral("Invalid service request");
    ServiceRequest gameInValidation = op(ServiceRequest::VALIDATE_GAME);
    gameInValidation.set_game_id("x");
    QTest::newRow("game id in VALIDATE_GAME") << gameInValidation << quint64(1) << invalid
                                              << QStringLiteral("Unexpected fields for service operation");
    ServiceRequest resourcesInInitialize = op(ServiceRequest::INITIALIZE);
    resourcesInInitialize.mutable_initialize();
    resourcesInInitialize.add_resources();
    QTest::newRow("resources in INITIALIZE") << resourcesInInitialize << quint64(1) << invalid
                                             << QStringLiteral("Unexpected fields for service operation");
    ServiceRequest initializeInClose = op(ServiceRequest::CLOSE);
    initializeInClose.mutable_initialize();
    QTest::newRow("initialize in CLOSE") << initializeInClose << quint64(1) << invalid
                                         << QStringLiteral("Unexpected fields for service operation");
    // A missing set-up is reported as a state error with the one-shot message, not as a parameter
    // error.
    QTest::newRow("INITIALIZE without set-up") << op(ServiceRequest::INITIALIZE) << quint64(1)
                                               << int(ServiceResult::INVALID_STATE)
                                               << QStringLiteral("Service initialization is one-shot");
    QTest::newRow("before INITIALIZE") << op(ServiceRequest::VALIDATE_RUNTIME) << quint64(1)
                                       << int(ServiceResult::INVALID_STATE)
                                       << QStringLiteral("Initialize the service and use its context ID");
}

// Every refusal is one reply under the request's frame id, with the operation copied, and changes
// nothing: INITIALIZE still works afterwards.
void tst_ServiceContext::refusedRequests()
{
    QFETCH(ServiceRequest, request);
    QFETCH(quint64, frameId);
    QFETCH(int, code);
    QFETCH(QString, message);

    // The envelope carries no context id at all, so every refusal here happens before any
    // context-id check could succeed.
    Harness harness;
    Envelope envelope;
    *envelope.mutable_service_request() = request;
    // handle() still returns true for refused requests: the envelope was consumed and answered.
    QVERIFY(harness.context->handle(envelope, frameId));
    QCOMPARE(harness.sent.size(), 1);
    QCOMPARE(harness.sent[0].id, frameId);
    const protocol::ServiceReply &reply = harness.sent[0].envelope.service_reply();
    // The reply echoes the operation even when it is unspecified or unknown, as in the rows with 0
    // and 12.
    QCOMPARE(int(reply.operation()), int(request.operation()));
    expectResult(reply, static_cast<ServiceResult::Code>(code), message);
    // Refusals carry no context id, whatever state the context is in.
    QVERIFY(harness.sent[0].envelope.service_context_id().empty());

    // A later INITIALIZE succeeds, which shows the refusal changed nothing, not even the one-shot
    // flag.
    expectResult(harness.initialize(harness.setup(ServiceInitialize::VALIDATION)), ServiceResult::OK, QString());
}

// Each row starts from the baseline set-up for its usage, changes one field, and expects either
// acceptance (empty message) or INVALID_PARAMETER with the given text.
void tst_ServiceContext::initialize_data()
{
    QTest::addColumn<bool>("inputService");
    QTest::addColumn<int>("usage");
    QTest::addColumn<QString>("change"); // what is changed in the standard set-up of that usage
    QTest::addColumn<QString>("message"); // empty: accepted

    const int runtime = ServiceInitialize::RUNTIME, input = ServiceInitialize::INPUT,
              validation = ServiceInitialize::VALIDATION, maintenance = ServiceInitialize::MAINTENANCE;
    const QString usageError = QStringLiteral("Unsupported service usage");
    const QString pathError = QStringLiteral("Invalid absolute service resource path");
    const QString surfaceError = QStringLiteral("Required presentation.surface v2 is unavailable");
    const QString validationError = QStringLiteral("Validation cannot own persistent state or input");
    const QString maintenanceError = QStringLiteral("Maintenance cannot own input or presentation");
    const QString overlayError = QStringLiteral("Unexpected overlay descriptor");

    // MAINTENANCE accepts a state folder but does not require one, unlike RUNTIME.
    QTest::newRow("runtime") << false << runtime << "" << "";
    QTest::newRow("validation") << false << validation << "" << "";
    QTest::newRow("maintenance") << false << maintenance << "" << "";
    QTest::newRow("maintenance with state") << false << maintenance << "state" << "";
    // INPUT usage is accepted only by an input service, but an input service also accepts
    // VALIDATION; it refuses RUNTIME.
    QTest::newRow("input on an input service") << true << input << "" << "";
    QTest::newRow("validation on an input service") << true << validation << "" << "";
    QTest::newRow("input elsewhere") << false << input << "" << usageError;
    QTest::newRow("runtime on an input service") << true << runtime << "" << usageError;
    // Usage values 0 and 5 lie outside the accepted usages and are refused like the misplaced
    // ones.
    QTest::newRow("usage 0") << false << 0 << "" << usageError;
    QTest::newRow("usage 5") << false << 5 << "" << usageError;
    // A missing or relative temporary, state, capture or overlay path is refused with the same
    // path message.
    QTest::newRow("no temporary root") << false << validation << "no-temporary" << pathError;
    QTest::newRow("relative temporary root") << false << validation << "relative-temporary" << pathError;
    QTest::newRow("runtime without state") << false << runtime << "no-state" << pathError;
    QTest::newRow("relative capture root") << false << runtime << "relative-capture" << pathError;
    QTest::newRow("runtime without overlay") << false << runtime << "no-overlay" << pathError;
    // An overlay that exists but is a folder, or surface version 1, fails the presentation check
    // rather than the path check.
    QTest::newRow("runtime overlay is a folder") << false << runtime << "overlay-folder" << surfaceError;
    QTest::newRow("runtime surface version 1") << false << runtime << "surface-1" << surfaceError;
    QTest::newRow("validation with state") << false << validation << "state" << validationError;
    QTest::newRow("validation with capture") << false << validation << "capture" << validationError;
    QTest::newRow("validation with providers") << false << validation << "providers" << validationError;
    // VALIDATION with surface version 2 but no overlay file is reported as an unexpected overlay
    // descriptor.
    QTest::newRow("validation with surface 2") << false << validation << "surface-2" << overlayError;
    QTest::newRow("maintenance with providers") << false << maintenance << "providers" << maintenanceError;
    QTest::newRow("maintenance with overlay") << false << maintenance << "overlay" << maintenanceError;
    QTest::newRow("input with overlay") << true << input << "overlay" << overlayError;
}

void tst_ServiceContext::initialize()
{
    QFETCH(bool, inputService);
    QFETCH(int, usage);
    QFETCH(QString, change);
    QFETCH(QString, message);

    Harness harness(QStringLiteral("igspc"), inputService);
    ServiceInitialize setup = harness.setup(static_cast<ServiceInitialize::Usage>(usage));
    setup.set_usage(static_cast<ServiceInitialize::Usage>(usage));
    if (change == QLatin1String("state"))
        setup.set_state_root(harness.disk.path("state"));
    else if (change == QLatin1String("capture"))
        setup.set_capture_root(harness.disk.path("content"));
    else if (change == QLatin1String("relative-capture"))
        setup.set_capture_root("captures");
    else if (change == QLatin1String("providers"))
        setup.set_input_providers(true);
    else if (change == QLatin1String("no-temporary"))
        setup.clear_temporary_root();
    else if (change == QLatin1String("relative-temporary"))
        setup.set_temporary_root("tmp");
    else if (change == QLatin1String("no-state"))
        setup.clear_state_root();
    else if (change == QLatin1String("no-overlay"))
        setup.clear_overlay_file();
    else if (change == QLatin1String("overlay-folder"))
        setup.set_overlay_file(harness.disk.path("content"));
    else if (change == QLatin1String("overlay"))
        setup.set_overlay_file(harness.disk.path("overlay.surface"));
    else if (change == QLatin1String("surface-1"))
        setup.set_presentation_surface_version(1);
    else if (change == QLatin1String("surface-2"))
        setup.set_presentation_surface_version(2);

    // Goes through Harness::initialize, so the request carries an empty context id.
    const protocol::ServiceReply reply = harness.initialize(setup);
    if (message.isEmpty()) {
        expectResult(reply, ServiceResult::OK, QString());
        // On success the reply envelope carries the new id, and the context reports the same
        // value.
        QVERIFY(isHexId(harness.lastReply.service_context_id()));
        QCOMPARE(QString::fromStdString(harness.lastReply.service_context_id()), harness.context->serviceContextId());
    } else {
        expectResult(reply, ServiceResult::INVALID_PARAMETER, message);
        QVERIFY(harness.lastReply.service_context_id().empty());
        // A refused set-up leaves the context without an id.
        QVERIFY(harness.context->serviceContextId().isEmpty());
    }
}

void tst_ServiceContext::initializeIsOneShot()
{
    Harness harness;
    expectResult(harness.initialize(harness.setup(ServiceInitialize::VALIDATION)), ServiceResult::OK, QString());
    const QString contextId = harness.context->serviceContextId();
    // The second INITIALIZE is refused as a state error, and the id from the first one stays in
    // force.
    expectResult(harness.initialize(harness.setup(ServiceInitialize::VALIDATION)), ServiceResult::INVALID_STATE,
                 QStringLiteral("Service initialization is one-shot"));
    QCOMPARE(harness.context->serviceContextId(), contextId);

    // A request with another context id is refused, and says how to do better.
    ServiceRequest request;
    request.set_operation(ServiceRequest::CLOSE);
    // A well-formed id that is not this context's gets the same message as a request sent before
    // initialization, and nothing happens: CLOSE does not take effect.
    expectResult(harness.send(request, std::string(32, 'f')), ServiceResult::INVALID_STATE,
                 QStringLiteral("Initialize the service and use its context ID"));
    QVERIFY(!harness.context->isClosed());
}

// CLOSE is accepted before INITIALIZE, even with an empty context id; it runs closeHandler once
// and marks the context closed, after which INITIALIZE counts as already used.
void tst_ServiceContext::closeBeforeInitialize()
{
    Harness harness;
    int closes = 0;
    harness.context->closeHandler = [&closes] { ++closes; };
    ServiceRequest close;
    close.set_operation(ServiceRequest::CLOSE);
    expectResult(harness.send(close, std::string()), ServiceResult::OK, QString());
    QCOMPARE(closes, 1);
    QVERIFY(harness.context->isClosed());
    expectResult(harness.initialize(harness.setup(ServiceInitialize::VALIDATION)), ServiceResult::INVALID_STATE,
                 QStringLiteral("Service initialization is one-shot"));
}

// When initializeHandler throws std::runtime_error, the reply is IO_FAILURE with the exception's
// message and is retryable. Resources from that set-up are not kept, and the context stays open to
// another INITIALIZE.
void tst_ServiceContext::failingInitializeHandlerDropsResources()
{
    Harness harness;
    bool fail = true;
    harness.context->initializeHandler = [&fail](const ServiceInitialize &) {
        if (fail)
            throw std::runtime_error("Mock runtime is unavailable");
    };
    ServiceInitialize setup = harness.setup(ServiceInitialize::VALIDATION);
    *setup.add_resources() = resource("content", ServiceResource::CONTENT, harness.disk.path("content"));
    const protocol::ServiceReply refused = harness.initialize(setup);
    QCOMPARE(refused.result().code(), ServiceResult::IO_FAILURE);
    QCOMPARE(refused.result().message(), std::string("Mock runtime is unavailable"));
    QVERIFY(refused.result().retryable());
    // Looking up an unregistered id throws std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, harness.context->resource("content", ServiceResource::CONTENT));

    fail = false; // the same resource id registers again on the next attempt
    expectResult(harness.initialize(setup), ServiceResult::OK, QString());
    // resourcePath() gives back the registered path as a QString.
    QCOMPARE(harness.context->resourcePath("content", ServiceResource::CONTENT), harness.disk.file("content"));
}

// Each resource line is split at '|' into id, numeric kind, path under the disk (or a literal path
// after '@'), definition, digest and executable flag. Missing trailing parts stay empty. An empty
// message means the list is accepted.
void tst_ServiceContext::registerResources_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("inputService");
    QTest::addColumn<QStringList>("resources"); // id|kind|path|definition|digest|executable
    QTest::addColumn<QString>("message");

    // The two digests are the same length and differ only in letter case; the uppercase one is
    // refused.
    const QString digest = QString(64, QLatin1Char('0'));
    const QString upper = QString(64, QLatin1Char('A'));
    const QString authority = QStringLiteral("Invalid executable addon resource authority");
    const QString definition = QStringLiteral("Invalid registered game definition");

    QTest::newRow("content folder") << "igspc" << false << QStringList{"content|2|content"} << "";
    QTest::newRow("media file") << "igspc" << false << QStringList{"media|3|media.bin"} << "";
    QTest::newRow("media folder") << "igspc" << false << QStringList{"media|3|content"} << "";
    QTest::newRow("content file") << "igspc" << false << QStringList{"content|2|media.bin"}
                                  << "Service resource must be a directory";
    QTest::newRow("missing path") << "igspc" << false << QStringList{"content|2|missing"}
                                  << "Service resource is unavailable";
    QTest::newRow("relative path") << "igspc" << false << QStringList{"content|2|@relative"}
                                   << "Invalid absolute service resource path";
    // A duplicate inside one list rejects the whole list, even though either entry alone would
    // register.
    QTest::newRow("same id twice in one list") << "igspc" << false << QStringList{"game-1|2|content", "game-1|2|content"}
                                               << "Invalid or duplicate service resource";
    QTest::newRow("capital in id") << "igspc" << false << QStringList{"Game|2|content"} << "Invalid or duplicate service resource";
    QTest::newRow("id begins with a dot") << "igspc" << false << QStringList{".game|2|content"}
                                          << "Invalid or duplicate service resource";
    // Ids may be at most 80 characters: 80 passes and 81 fails, and uppercase letters and a
    // leading dot are refused too.
    QTest::newRow("81-character id") << "igspc" << false << QStringList{QString(81, 'a') + "|2|content"}
                                     << "Invalid or duplicate service resource";
    QTest::newRow("80-character id") << "igspc" << false << QStringList{QString(80, 'a') + "|2|content"} << "";
    // Kinds 0 and 6 lie just outside the kinds the rows accept.
    QTest::newRow("kind 0") << "igspc" << false << QStringList{"x|0|content"} << "Invalid or duplicate service resource";
    QTest::newRow("kind 6") << "igspc" << false << QStringList{"x|6|content"} << "Invalid or duplicate service resource";
    // An executable addon registers only on the konami-viper system, only in a non-input service,
    // and only with a lowercase digest.
    QTest::newRow("addon on viper") << "konami-viper" << false << QStringList{"addon|5|content||" + digest + "|1"} << "";
    QTest::newRow("addon on igspc") << "igspc" << false << QStringList{"addon|5|content||" + digest + "|1"} << authority;
    QTest::newRow("addon in an input service") << "konami-viper" << true << QStringList{"addon|5|content||" + digest + "|1"}
                                               << authority;
    QTest::newRow("addon with uppercase digest") << "konami-viper" << false
                                                 << QStringList{"addon|5|content||" + upper + "|1"} << authority;
    // A digest or executable flag on a kind that is not an addon is refused.
    QTest::newRow("digest on content") << "konami-viper" << false << QStringList{"content|2|content||" + digest}
                                       << "Unexpected executable addon authority";
    QTest::newRow("executable media") << "igspc" << false << QStringList{"media|3|media.bin|||1"}
                                      << "Unexpected executable addon authority";
    QTest::newRow("definition on content") << "igspc" << false << QStringList{"content|2|content|game.json"}
                                           << "Unexpected registered game definition";
    QTest::newRow("game definition") << "igspc" << false << QStringList{"game|4|content|games/x/game.json"} << "";
    QTest::newRow("game without definition") << "igspc" << false << QStringList{"game|4|content"} << definition;
    // Definitions must be relative forward-slash paths: parent or dot segments, empty segments,
    // backslashes, drive prefixes, a leading slash and a trailing slash are all refused.
    for (const char *bad : {"games/../x.json", "./x.json", "games//x.json", "games\\x.json", "c:x.json", "/x.json", "x/"})
        QTest::addRow("game definition %s", bad) << "igspc" << false << QStringList{QStringLiteral("game|4|content|") + bad}
                                                 << definition;
    // A definition of 1025 characters is too long.
    QTest::newRow("1025-unit definition") << "igspc" << false << QStringList{"game|4|content|" + QString(1025, 'a')}
                                          << definition;
}

// Through REGISTER_RESOURCES of a validation service: accepted lists are all there afterwards,
// refused lists leave nothing behind.
void tst_ServiceContext::registerResources()
{
    QFETCH(QString, system);
    QFETCH(bool, inputService);
    QFETCH(QStringList, resources);
    QFETCH(QString, message);

    Harness harness(system, inputService);
    expectResult(harness.initialize(harness.setup(ServiceInitialize::VALIDATION)), ServiceResult::OK, QString());
    ServiceRequest request;
    request.set_operation(ServiceRequest::REGISTER_RESOURCES);
    for (const QString &line : resources) {
        const QStringList parts = line.split(QLatin1Char('|'));
        // QStringList::value returns an empty string past the end, so short lines leave the later
        // fields empty.
        const QString where = parts.value(2);
        ServiceResource *entry = request.add_resources();
        entry->set_id(parts.value(0).toStdString());
        entry->set_kind(static_cast<ServiceResource::Kind>(parts.value(1).toInt()));
        // The '@' prefix sends the rest as given, which is how a relative path reaches the
        // context.
        entry->set_path_utf8(where.startsWith('@') ? where.mid(1).toStdString() : harness.disk.file(where).toStdString());
        entry->set_definition(parts.value(3).toStdString());
        entry->set_manifest_sha256(parts.value(4).toStdString());
        // Only the exact text "1" sets the flag.
        entry->set_executable(parts.value(5) == QLatin1String("1"));
    }
    const protocol::ServiceReply reply = harness.send(request);
    // Only the first entry is looked up afterwards: present when the list was accepted, absent
    // when it was refused, which shows a refusal registers nothing.
    const std::string firstId = request.resources(0).id();
    const auto firstKind = request.resources(0).kind();
    if (message.isEmpty()) {
        expectResult(reply, ServiceResult::OK, QString());
        QCOMPARE(harness.context->resource(firstId, firstKind).path_utf8(), request.resources(0).path_utf8());
    } else {
        expectResult(reply, ServiceResult::INVALID_PARAMETER, message);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, harness.context->resource(firstId, firstKind));
    }
}

// Registers 128 media entries at INITIALIZE, then one more through REGISTER_RESOURCES. The limit
// counts resources from both requests together, so media-128, the 129th, is refused.
void tst_ServiceContext::resourceLimit()
{
    Harness harness;
    ServiceInitialize setup = harness.setup(ServiceInitialize::VALIDATION);
    for (int i = 0; i < 128; ++i)
        *setup.add_resources() = resource(qPrintable(QStringLiteral("media-%1").arg(i)), ServiceResource::MEDIA,
                                          harness.disk.path("media.bin"));
    expectResult(harness.initialize(setup), ServiceResult::OK, QString());
    ServiceRequest more;
    more.set_operation(ServiceRequest::REGISTER_RESOURCES);
    *more.add_resources() = resource("media-128", ServiceResource::MEDIA, harness.disk.path("media.bin"));
    expectResult(harness.send(more), ServiceResult::INVALID_PARAMETER, QStringLiteral("Too many service resources"));

    // Looking a resource up checks its kind as well.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, harness.context->resource("media-1", ServiceResource::CONTENT));
}

// A MAINTENANCE context refuses REGISTER_RESOURCES as a state error; in these tests, only a
// VALIDATION context accepts it.
void tst_ServiceContext::registerNeedsValidation()
{
    Harness harness;
    expectResult(harness.initialize(harness.setup(ServiceInitialize::MAINTENANCE)), ServiceResult::OK, QString());
    ServiceRequest request;
    request.set_operation(ServiceRequest::REGISTER_RESOURCES);
    *request.add_resources() = resource("content", ServiceResource::CONTENT, harness.disk.path("content"));
    expectResult(harness.send(request), ServiceResult::INVALID_STATE,
                 QStringLiteral("Reinitialize the service to change runtime content"));
}

// VALIDATE_GAME answers at once with a job id while the handler runs elsewhere. The handler
// receives the request, the context for resource lookups and a stop token. Two events follow, both
// with frame id 0, the job id and the context id: PROGRESS with no result or total, then FINISHED.
// The FINISHED result holds the handler's object as compact JSON.
void tst_ServiceContext::jobReportsProgressThenResult()
{
    Harness harness;
    std::string seenResource;
    // Resolves the request's resource id through the context, so the lookup has to work from the
    // job's thread.
    harness.context->operationHandler = [&seenResource](const ServiceRequest &request, const ipc::ServiceContext &context,
                                                        std::stop_token) {
        seenResource = context.resourcePath(request.resource_id(), ServiceResource::GAME_PACKAGE).toStdString();
        return QJsonObject{{QStringLiteral("valid"), true}};
    };
    ServiceInitialize setup = harness.setup(ServiceInitialize::VALIDATION);
    *setup.add_resources() = resource("game", ServiceResource::GAME_PACKAGE, harness.disk.path("content"), "game.json");
    expectResult(harness.initialize(setup), ServiceResult::OK, QString());

    const protocol::ServiceReply reply = harness.simple(ServiceRequest::VALIDATE_GAME, "resource_id", "game");
    expectResult(reply, ServiceResult::OK, QString());
    QVERIFY(isHexId(reply.job_id()));
    QVERIFY(harness.context->jobRunning());

    // QTRY_VERIFY runs the event loop while it waits, so anything the context delivers through
    // events can arrive.
    QTRY_VERIFY(harness.finished());
    const QList<Sent> events = harness.events();
    QCOMPARE(events.size(), 2);
    for (const Sent &event : events) {
        QCOMPARE(event.id, std::uint64_t(0));
        QCOMPARE(event.envelope.service_event().job_id(), reply.job_id());
        QCOMPARE(QString::fromStdString(event.envelope.service_context_id()), harness.context->serviceContextId());
    }
    QCOMPARE(events[0].envelope.service_event().phase(), protocol::ServiceEvent::PROGRESS);
    QVERIFY(!events[0].envelope.service_event().has_result());
    QVERIFY(!events[0].envelope.service_event().has_total());
    const ServiceResult &result = events[1].envelope.service_event().result();
    QCOMPARE(result.code(), ServiceResult::OK);
    QCOMPARE(result.stage(), std::string("service"));
    QCOMPARE(result.metadata_json(), std::string(R"({"valid":true})"));
    QCOMPARE(seenResource, harness.disk.path("content"));
    QVERIFY(!harness.context->jobRunning());
}

// Each row sets what the handler does and the expected code and message of the FINISHED result.
void tst_ServiceContext::jobOutcomes_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The metadata limit is 0x40000 = 262144 bytes: 262136 characters plus 8 bytes of frame
    // serialize to exactly 262144 and pass, while one more character gives 262145 and fails.
    QTest::newRow("metadata at the limit") << "metadata-limit" << int(ServiceResult::OK) << "";
    QTest::newRow("metadata over the limit") << "metadata-over" << int(ServiceResult::VALIDATION_FAILED)
                                             << "Service metadata exceeds limit";
    // std::invalid_argument maps to INVALID_PARAMETER, and any other exception to
    // VALIDATION_FAILED; both keep the exception's text.
    QTest::newRow("refused argument") << "invalid-argument" << int(ServiceResult::INVALID_PARAMETER) << "No such medium";
    QTest::newRow("failure") << "runtime-error" << int(ServiceResult::VALIDATION_FAILED) << "Checksum mismatch";
}

void tst_ServiceContext::jobOutcomes()
{
    QFETCH(QString, behaviour);
    QFETCH(int, code);
    QFETCH(QString, message);

    Harness harness;
    harness.context->operationHandler = [behaviour](const ServiceRequest &, const ipc::ServiceContext &, std::stop_token) {
        // {"a":"..."} is 8 bytes of frame around the text.
        if (behaviour == QLatin1String("metadata-limit"))
            return QJsonObject{{QStringLiteral("a"), QString(0x40000 - 8, QLatin1Char('x'))}};
        if (behaviour == QLatin1String("metadata-over"))
            return QJsonObject{{QStringLiteral("a"), QString(0x40000 - 7, QLatin1Char('x'))}};
        if (behaviour == QLatin1String("invalid-argument"))
            throw std::invalid_argument("No such medium");
        throw std::runtime_error("Checksum mismatch");
    };
    expectResult(harness.initialize(harness.setup(ServiceInitialize::VALIDATION)), ServiceResult::OK, QString());
    expectResult(harness.simple(ServiceRequest::VALIDATE_RUNTIME), ServiceResult::OK, QString());
    QTRY_VERIFY(harness.finished());
    const ServiceResult result = harness.events().last().envelope.service_event().result();
    QCOMPARE(int(result.code()), code);
    QCOMPARE(QString::fromStdString(result.message()), message);
    // Successful results report stage "service", and failed job results report "validation".
    QCOMPARE(result.stage(), std::string(code == ServiceResult::OK ? "service" : "validation"));
    if (code == ServiceResult::OK)
        QCOMPARE(result.metadata_json().size(), size_t(0x40000));
}

// The handler waits until released and then records whether stop was requested. A cancel naming
// another job is refused as stale and leaves the job running. A cancel naming this job is
// accepted, and even though the handler then returns normally, the result is CANCELLED with no
// metadata.
void tst_ServiceContext::cancelJob()
{
    Harness harness;
    // Atomics, because the handler reads and writes them on the job's thread while the test thread
    // polls.
    std::atomic<bool> release = false;
    std::atomic<bool> sawStop = false;
    harness.context->operationHandler = [&](const ServiceRequest &, const ipc::ServiceContext &, std::stop_token stop) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawStop = stop.stop_requested();
        return QJsonObject{{QStringLiteral("done"), true}}; // finishes normally all the same
    };
    expectResult(harness.initialize(harness.setup(ServiceInitialize::VALIDATION)), ServiceResult::OK, QString());
    const std::string job = harness.simple(ServiceRequest::VALIDATE_RUNTIME).job_id();

    // A well-formed id that is not the running job's is a conflict.
    expectResult(harness.simple(ServiceRequest::CANCEL_JOB, "job_id", std::string(32, 'a')), ServiceResult::CONFLICT,
                 QStringLiteral("Stale job ID"));
    QVERIFY(harness.context->jobRunning());
    expectResult(harness.simple(ServiceRequest::CANCEL_JOB, "job_id", job), ServiceResult::OK, QString());
    release = true;
    QTRY_VERIFY(harness.finished());
    QVERIFY(sawStop);
    const ServiceResult result = harness.events().last().envelope.service_event().result();
    QCOMPARE(result.code(), ServiceResult::CANCELLED);
    QCOMPARE(result.message(), std::string("Operation cancelled"));
    QCOMPARE(result.stage(), std::string("validation"));
    QVERIFY(result.metadata_json().empty());

    // With no job running, a cancellation is stale too.
    expectResult(harness.simple(ServiceRequest::CANCEL_JOB, "job_id", job), ServiceResult::CONFLICT,
                 QStringLiteral("Stale job ID"));
}

// CLOSE during a job is refused as BUSY and marked retryable, and the context stays open. After
// the job finishes, CLOSE succeeds. An empty returned object becomes the metadata "{}".
void tst_ServiceContext::busyWhileAJobRuns()
{
    Harness harness;
    std::atomic<bool> release = false;
    harness.context->operationHandler = [&](const ServiceRequest &, const ipc::ServiceContext &, std::stop_token) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return QJsonObject();
    };
    expectResult(harness.initialize(harness.setup(ServiceInitialize::VALIDATION)), ServiceResult::OK, QString());
    harness.simple(ServiceRequest::VALIDATE_RUNTIME);
    const protocol::ServiceReply close = harness.simple(ServiceRequest::CLOSE);
    expectResult(close, ServiceResult::BUSY, QStringLiteral("Service job is still active"));
    QVERIFY(close.result().retryable());
    QVERIFY(!harness.context->isClosed());
    release = true;
    QTRY_VERIFY(harness.finished());
    QVERIFY(harness.events().last().envelope.service_event().result().metadata_json() == "{}");
    expectResult(harness.simple(ServiceRequest::CLOSE), ServiceResult::OK, QString());
}

// A MAINTENANCE context refuses jobs as a state error even when a handler is set, and a VALIDATION
// context with no handler answers UNSUPPORTED without starting a job.
void tst_ServiceContext::jobsNeedValidationAndAHandler()
{
    Harness maintenance;
    maintenance.context->operationHandler = [](const ServiceRequest &, const ipc::ServiceContext &, std::stop_token) {
        return QJsonObject();
    };
    expectResult(maintenance.initialize(maintenance.setup(ServiceInitialize::MAINTENANCE)), ServiceResult::OK, QString());
    expectResult(maintenance.simple(ServiceRequest::VALIDATE_RUNTIME), ServiceResult::INVALID_STATE,
                 QStringLiteral("Operation is unavailable for this service usage"));

    Harness bare;
    expectResult(bare.initialize(bare.setup(ServiceInitialize::VALIDATION)), ServiceResult::OK, QString());
    expectResult(bare.simple(ServiceRequest::IDENTIFY_MEDIA, "resource_id", "media"), ServiceResult::UNSUPPORTED,
                 QStringLiteral("Unsupported service operation"));
    QVERIFY(bare.events().isEmpty());
}

// The handler waits for the stop request and then sleeps 50 ms before finishing. Destroying the
// context requests stop and waits for the handler, so ended is already true after reset(), and it
// sends no FINISHED event.
void tst_ServiceContext::destroyingWaitsForTheJobSilently()
{
    Harness harness;
    std::atomic<bool> ended = false;
    harness.context->operationHandler = [&](const ServiceRequest &, const ipc::ServiceContext &, std::stop_token stop) {
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = true;
        return QJsonObject();
    };
    expectResult(harness.initialize(harness.setup(ServiceInitialize::VALIDATION)), ServiceResult::OK, QString());
    harness.simple(ServiceRequest::VALIDATE_RUNTIME);
    harness.context.reset();
    QVERIFY(ended);
    // sent outlives the context, so the recorded PROGRESS event can still be read.
    QCOMPARE(harness.events().size(), 1); // PROGRESS only
}

// DATA_LOCATIONS runs at once and starts no job. It is available to MAINTENANCE and RUNTIME,
// refused for VALIDATION and INPUT, and needs a handler. Exceptions map to INVALID_PARAMETER or
// IO_FAILURE.
void tst_ServiceContext::dataLocations_data()
{
    QTest::addColumn<bool>("inputService");
    QTest::addColumn<int>("usage");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const int unavailable = ServiceResult::INVALID_STATE;
    QTest::newRow("maintenance") << false << int(ServiceInitialize::MAINTENANCE) << "ok" << int(ServiceResult::OK) << "";
    QTest::newRow("runtime") << false << int(ServiceInitialize::RUNTIME) << "ok" << int(ServiceResult::OK) << "";
    QTest::newRow("validation") << false << int(ServiceInitialize::VALIDATION) << "ok" << unavailable
                                << "Operation is unavailable for this service usage";
    QTest::newRow("input service") << true << int(ServiceInitialize::INPUT) << "ok" << unavailable
                                   << "Operation is unavailable for this service usage";
    QTest::newRow("no handler") << false << int(ServiceInitialize::MAINTENANCE) << "" << int(ServiceResult::UNSUPPORTED)
                                << "Unsupported service operation";
    QTest::newRow("refused game") << false << int(ServiceInitialize::MAINTENANCE) << "invalid"
                                  << int(ServiceResult::INVALID_PARAMETER) << "Unknown game";
    // An ordinary exception here is IO_FAILURE, where the same exception in a job gives
    // VALIDATION_FAILED.
    QTest::newRow("failure") << false << int(ServiceInitialize::MAINTENANCE) << "fail" << int(ServiceResult::IO_FAILURE)
                             << "Disk unavailable";
}

void tst_ServiceContext::dataLocations()
{
    QFETCH(bool, inputService);
    QFETCH(int, usage);
    QFETCH(QString, handler);
    QFETCH(int, code);
    QFETCH(QString, message);

    Harness harness(QStringLiteral("igspc"), inputService);
    if (!handler.isEmpty()) {
        harness.context->operationHandler = [handler](const ServiceRequest &request, const ipc::ServiceContext &,
                                                      std::stop_token stop) {
            // The synchronous call gets a token with no stop state. If it had one, the throw would
            // come back as IO_FAILURE and fail the OK rows.
            if (stop.stop_possible())
                throw std::runtime_error("expected an empty stop token");
            if (handler == QLatin1String("invalid"))
                throw std::invalid_argument("Unknown game");
            if (handler == QLatin1String("fail"))
                throw std::runtime_error("Disk unavailable");
            return QJsonObject{{QStringLiteral("game"), QString::fromStdString(request.game_id())}};
        };
    }
    expectResult(harness.initialize(harness.setup(static_cast<ServiceInitialize::Usage>(usage))), ServiceResult::OK,
                 QString());
    const protocol::ServiceReply reply = harness.simple(ServiceRequest::DATA_LOCATIONS, "game_id", "sd1");
    expectResult(reply, static_cast<ServiceResult::Code>(code), message);
    if (code == ServiceResult::OK)
        QCOMPARE(reply.result().metadata_json(), std::string(R"({"game":"sd1"})"));
    // The answer comes entirely in the reply, with no events.
    QVERIFY(harness.events().isEmpty()); // no job
}

// MAINTENANCE_ACQUIRE calls maintenanceHandler(true) and returns a hex lease id; while the lease
// is held, a second acquire is a conflict and does not call the handler. Release needs the exact
// lease id, calls handler(false) and returns an empty lease id. After that, the old id is stale.
void tst_ServiceContext::maintenanceLease()
{
    Harness harness;
    QList<bool> calls;
    harness.context->maintenanceHandler = [&calls](bool take) { calls.append(take); };
    expectResult(harness.initialize(harness.setup(ServiceInitialize::MAINTENANCE)), ServiceResult::OK, QString());

    const protocol::ServiceReply acquired = harness.simple(ServiceRequest::MAINTENANCE_ACQUIRE);
    expectResult(acquired, ServiceResult::OK, QString());
    QVERIFY(isHexId(acquired.lease_id()));
    expectResult(harness.simple(ServiceRequest::MAINTENANCE_ACQUIRE), ServiceResult::CONFLICT,
                 QStringLiteral("Maintenance is already reserved"));
    QCOMPARE(calls, QList<bool>{true});

    expectResult(harness.simple(ServiceRequest::MAINTENANCE_RELEASE, "lease_id", std::string(32, '0')),
                 ServiceResult::CONFLICT, QStringLiteral("Stale maintenance lease"));
    const protocol::ServiceReply released = harness.simple(ServiceRequest::MAINTENANCE_RELEASE, "lease_id", acquired.lease_id());
    expectResult(released, ServiceResult::OK, QString());
    QVERIFY(released.lease_id().empty());
    QCOMPARE(calls, (QList<bool>{true, false}));
    expectResult(harness.simple(ServiceRequest::MAINTENANCE_RELEASE, "lease_id", acquired.lease_id()),
                 ServiceResult::CONFLICT, QStringLiteral("Stale maintenance lease"));

    // Other usages, or no handler, have no maintenance at all.
    Harness validation;
    validation.context->maintenanceHandler = [](bool) {};
    expectResult(validation.initialize(validation.setup(ServiceInitialize::VALIDATION)), ServiceResult::OK, QString());
    expectResult(validation.simple(ServiceRequest::MAINTENANCE_ACQUIRE), ServiceResult::INVALID_STATE,
                 QStringLiteral("A maintenance service is required"));
    Harness bare;
    expectResult(bare.initialize(bare.setup(ServiceInitialize::MAINTENANCE)), ServiceResult::OK, QString());
    expectResult(bare.simple(ServiceRequest::MAINTENANCE_ACQUIRE), ServiceResult::INVALID_STATE,
                 QStringLiteral("A maintenance service is required"));
}

// Both CLOSE and requestCancel() give a held lease back through a single handler(false) call.
// Destroying the context afterwards calls the handler no more.
void tst_ServiceContext::closeAndCancelGiveTheLeaseBack()
{
    for (const bool viaClose : {true, false}) {
        Harness harness;
        QList<bool> calls;
        harness.context->maintenanceHandler = [&calls](bool take) { calls.append(take); };
        expectResult(harness.initialize(harness.setup(ServiceInitialize::MAINTENANCE)), ServiceResult::OK, QString());
        harness.simple(ServiceRequest::MAINTENANCE_ACQUIRE);
        if (viaClose) {
            expectResult(harness.simple(ServiceRequest::CLOSE), ServiceResult::OK, QString());
            QVERIFY(harness.context->isClosed());
            // Once closed, the context answers like an uninitialized one.
            expectResult(harness.simple(ServiceRequest::MAINTENANCE_ACQUIRE), ServiceResult::INVALID_STATE,
                         QStringLiteral("Initialize the service and use its context ID"));
        } else {
            harness.context->requestCancel();
        }
        QCOMPARE(calls, (QList<bool>{true, false}));
        harness.context.reset(); // nothing left to give back
        QCOMPARE(calls.size(), 2);
    }
}

// Non-service envelopes are not consumed by handle(); accepts() decides whether they belong to
// this context. Before initialization nothing is accepted. Afterwards, an envelope stamped with
// this context's id is accepted on connection 0 but not on 1, while a foreign id, or any envelope
// once requestCancel() has run, is not accepted.
void tst_ServiceContext::acceptsOtherEnvelopesOfItsContext()
{
    Harness harness;
    Envelope game;
    game.mutable_game_request()->set_operation(protocol::GameRequest::OPEN);
    QVERIFY(!harness.context->handle(game, 1));
    QVERIFY(harness.sent.isEmpty());
    QVERIFY(!harness.context->accepts(game, 0));

    expectResult(harness.initialize(harness.setup(ServiceInitialize::RUNTIME)), ServiceResult::OK, QString());
    // stampContext writes this context's id into the envelope, which accepts() then matches
    // against.
    harness.context->stampContext(game);
    QCOMPARE(QString::fromStdString(game.service_context_id()), harness.context->serviceContextId());
    QVERIFY(harness.context->accepts(game, 0));
    QVERIFY(!harness.context->accepts(game, 1)); // not an input connection
    Envelope stale = game;
    stale.set_service_context_id(std::string(32, 'e'));
    QVERIFY(!harness.context->accepts(stale, 0));
    harness.context->requestCancel();
    QVERIFY(!harness.context->accepts(game, 0));
}

// Provides a QCoreApplication without a GUI, whose event loop the QTRY_VERIFY waits rely on.
QTEST_GUILESS_MAIN(tst_ServiceContext)
#include "tst_servicecontext.moc"
