/*
 * Runs one mock core endpoint over a local socket: acceptConnection takes a single front-end
 * connection, readIncoming cuts its bytes into frames, and dispatch sends the first to answerHello
 * and the rest to the game mode, the input mode or the ServiceContext that answerHello creates.
 * Every answer leaves through send and writeRaw, so the misbehaviour flags in sendFromContext and
 * the script steps in sendScripted can bend or replace it on its way to the wire. carryOut,
 * exitNow and finish end or silence the process, each first waiting a bounded time for pending
 * bytes so that what was written still reaches the front end.
 */
#include "mockserver.h"

#include "compatibility.h"
#include "handshake.h"
#include "mockcapabilities.h"
#include "mockdescriptor.h"
#include "mocklocations.h"
#include "mockvalidation.h"
#include "protocollog.h"
#include "serviceresult.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace orvanel::mockcore {

using protocol::Envelope;
using protocol::ServiceRequest;
using protocol::ServiceResource;

namespace {

// Upper bound, in milliseconds, on each wait for pending bytes before the process exits, hangs up
// or leaves its event loop; a front end that stops reading delays the end by at most this much per
// wait.
constexpr int kFlushMs = 2000;

bool isReplyTo(const Envelope &envelope, ServiceRequest::Operation operation)
{
    return envelope.has_service_reply() && envelope.service_reply().operation() == operation;
}

// Replies other than the one to INITIALIZE: the ones the service-stage misbehaviours bend.
bool isLaterReply(const Envelope &envelope)
{
    return envelope.has_service_reply() && !isReplyTo(envelope, ServiceRequest::INITIALIZE);
}

// Marks the end of a job: sendFromContext stops the progress timer on it and may bend its result.
bool isFinishedEvent(const Envelope &envelope)
{
    return envelope.has_service_event() && envelope.service_event().phase() == protocol::ServiceEvent::FINISHED;
}

} // namespace

MockServer::MockServer(const MockBehaviour &behaviour, MockScript script, MockRecord &record, Endpoint kind,
                       const QString &endpoint, const QString &token)
    : behaviour(behaviour)
    , script(std::move(script))
    , record(record)
    , kind(kind)
    , endpoint(endpoint)
    , token(token)
{
    // Only the same user may connect to the endpoint; each tick of the progress timer, once
    // started, sends one progress event.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server, &QLocalServer::newConnection, this, [this] { acceptConnection(); });
    // A zero or negative progressMs still gives a 1 ms interval, but sendFromContext starts the
    // timer only when progressMs is above zero, so such a value means no repeated progress events.
    progressTimer.setInterval(qMax(1, behaviour.progressMs));
    connect(&progressTimer, &QTimer::timeout, this, [this] { sendProgress(); });
}

// game goes before input because it holds input's raw pointer; all three go while the
// QLocalServer, parent of the accepted socket, still exists.
MockServer::~MockServer()
{
    // The context waits for a running job; it must go before the connection it writes to.
    game.reset();
    input.reset();
    context.reset();
}

// Precondition: error must point to a QString, since a failed listen writes the server's message
// into it.
bool MockServer::listen(QString *error)
{
    // The endpoint lives in the front end's private folder; a leftover from a crashed run may remain.
    QLocalServer::removeServer(endpoint);
    if (server.listen(endpoint))
        return true;
    *error = server.errorString();
    return false;
}

void MockServer::acceptConnection()
{
    // Drains every pending connection: the first becomes the only connection, and any later one is
    // aborted and deleted while the first is kept.
    while (QLocalSocket *incoming = server.nextPendingConnection()) {
        if (connection) { // one owner per service process
            incoming->abort();
            incoming->deleteLater();
            continue;
        }
        connection = incoming;
        connect(incoming, &QLocalSocket::readyRead, this, [this] { readIncoming(); });
        // A hang-up ends the program with code 0, except after a scripted drop (the mock hung up
        // itself and stays) or under ignore-close.
        connect(incoming, &QLocalSocket::disconnected, this, [this] {
            if (!dropped && !behaviour.has("ignore-close"))
                finish(0);
        });
        // exit-early dies with code 4 right after accepting, before any frame is read.
        if (behaviour.has("exit-early"))
            exitNow(4, "mock core failed early");
    }
}

void MockServer::readIncoming()
{
    if (!connection)
        return;
    inbox += connection->readAll();
    // The size check runs before decoding, so a stream already over kMaxReceiveBuffer ends the
    // process with code 2 even if it holds whole frames.
    if (inbox.size() > ipc::kMaxReceiveBuffer)
        exitNow(2, "mock core: oversized request stream");
    QString error;
    // After the loop, a non-empty error means the stream could not be decoded and ends the process
    // with code 2.
    while (std::optional<ipc::Frame> frame = ipc::decodeFrame(inbox, &error)) {
        if (record.enabled())
            record.frame(frame->id, QByteArray::fromStdString(frame->envelope.SerializeAsString()));
        // Frames are recorded before this check, so a silenced mock still logs every frame it
        // receives while answering none.
        if (silent)
            continue;
        dispatch(*frame);
    }
    if (!error.isEmpty())
        exitNow(2, qPrintable(QStringLiteral("mock core: ") + error));
}

void MockServer::dispatch(const ipc::Frame &frame)
{
    // Until a hello is accepted every frame goes to answerHello; a hello-silent, bad-magic or
    // flood answer leaves greeted false, so the next frame is again taken as a hello.
    if (!greeted) {
        answerHello(frame);
        return;
    }
    // On a game endpoint the kind test short-circuits before context, which is null there; on a
    // service endpoint the context decides whether the request belongs to its runtime usage (index
    // 0).
    if (frame.envelope.has_game_request() && game && (kind == Endpoint::Game || context->accepts(frame.envelope, 0))) {
        game->handle(frame.envelope.game_request(), frame.id);
        return;
    }
    // Input usage is the second one the context knows (counted from 0).
    if (input && (kind == Endpoint::Input || context->accepts(frame.envelope, 1)) && input->handle(frame.envelope, frame.id))
        return;
    // Game and input endpoints have no service context, so anything their modes did not take gets
    // an error reply under the request's id.
    if (kind != Endpoint::Service) {
        send(compat::errorEnvelope(QStringLiteral("Unsupported request")), frame.id);
        return;
    }
    if (frame.envelope.has_service_request()) {
        const ServiceRequest &request = frame.envelope.service_request();
        record.request(request);
        // A scripted step, looked up by the operation's protocol name such as "VALIDATE_RUNTIME",
        // replaces everything after the request is recorded, including the misbehaviours below.
        if (sendScripted(QString::fromStdString(ServiceRequest_Operation_Name(request.operation())), frame.id))
            return;
        // maintenance-release-silent leaves a release unanswered; the context never sees it.
        if (behaviour.has("maintenance-release-silent") && request.operation() == ServiceRequest::MAINTENANCE_RELEASE)
            return;
        if (request.operation() == ServiceRequest::INITIALIZE && behaviour.refusesSilently(QStringLiteral("INITIALIZE"))) {
            // Refused before the set-up is taken: no session starts, and not a word why.
            Envelope refusal;
            refusal.mutable_service_reply()->set_operation(ServiceRequest::INITIALIZE);
            *refusal.mutable_service_reply()->mutable_result()
                = ipc::makeServiceResult(protocol::ServiceResult::INVALID_STATE, QString(), "service");
            send(refusal, frame.id);
            return;
        }
    }
    // Any frame the context does not handle, including envelopes that are no service request, gets
    // an error reply.
    if (context->handle(frame.envelope, frame.id))
        return;
    send(compat::errorEnvelope(QStringLiteral("Unsupported request")), frame.id);
}

void MockServer::answerHello(const ipc::Frame &frame)
{
    // Every refusal sends an error under the hello's id, then leaves the event loop with code 1;
    // the checks run in order, so the first failing one names the error.
    const auto refuse = [&](const QString &message) {
        send(compat::errorEnvelope(message), frame.id);
        finish(1);
    };
    if (!frame.envelope.has_client_hello())
        return refuse(QStringLiteral("Expected a client hello"));
    const protocol::ClientHello &hello = frame.envelope.client_hello();
    // An empty token refuses every hello, whatever the client sends.
    if (QString::fromStdString(hello.session_token()) != token || token.isEmpty())
        return refuse(QStringLiteral("Invalid session token"));
    if (hello.protocol_major() != ipc::kProtocolMajor)
        return refuse(QStringLiteral("Unsupported protocol major version"));
    if (hello.role() != protocol::CLIENT_ROLE_FRONTEND)
        return refuse(QStringLiteral("Unsupported client role"));
    // Offered capabilities become an object of id to version list; a repeated id adds to its list,
    // so "a" v1 and "a" v2 give {"a":[1,2]}.
    QJsonObject offered;
    for (const protocol::Capability &capability : hello.capabilities()) {
        QJsonArray versions = offered.value(QString::fromStdString(capability.id())).toArray();
        versions.append(double(capability.version()));
        offered.insert(QString::fromStdString(capability.id()), versions);
    }
    // The same requirements the front end is checked against are declared in the ServerHello
    // below.
    const QJsonObject requirements = declaredHostRequirements(behaviour);
    if (const QString error = compat::requirementError(requirements, QString::fromStdString(hello.frontend_version()), offered);
        !error.isEmpty())
        return refuse(error);

    if (behaviour.has("hello-silent"))
        return;
    if (behaviour.has("hello-error"))
        return refuse(QStringLiteral("Mock core refuses this front end"));
    // Everything from here on applies only to a hello that passed every check;
    // refusesSilently("HELLO") refuses with an empty message.
    if (behaviour.refusesSilently(QStringLiteral("HELLO")))
        return refuse(QString());
    if (behaviour.has("bad-magic")) {
        // bad-magic writes one header's worth of 'x' bytes and no payload.
        writeRaw(QByteArray(ipc::kFrameHeaderSize, 'x'));
        return;
    }
    if (behaviour.has("flood")) {
        // A header announcing the largest payload, then more bytes than a client may buffer.
        Envelope empty;
        // The header of an empty envelope under the hello's id gets its payload length, the four
        // bytes at offset 8, overwritten in host byte order; the padding runs 4096 bytes past
        // kMaxReceiveBuffer, so the stream exceeds a client buffer of that size.
        QByteArray header = ipc::encodeFrame(empty, frame.id);
        const std::uint32_t length = ipc::kMaxFramePayload;
        std::memcpy(header.data() + 8, &length, sizeof length);
        writeRaw(header + QByteArray(ipc::kMaxReceiveBuffer + 4096, '\0'));
        return;
    }

    Envelope answer;
    protocol::ServerHello *serverHello = answer.mutable_server_hello();
    serverHello->set_protocol_major(ipc::kProtocolMajor);
    // hello-wrong-core claims a core id other than behaviour.systemId.
    serverHello->set_core_id(behaviour.has("hello-wrong-core") ? "other.system" : behaviour.systemId.toStdString());
    serverHello->set_core_name("Orvanel mock core");
    const MockCapabilities capabilities = mockCapabilities(behaviour);
    for (auto it = capabilities.begin(); it != capabilities.end(); ++it) {
        protocol::Capability *capability = serverHello->add_capabilities();
        capability->set_id(it.key().toStdString());
        capability->set_version(it.value());
    }
    if (behaviour.aotAbi.isObject())
        compat::fillAotWorkerAbi(behaviour.aotAbi.toObject(), *serverHello->mutable_aot_abi());
    // The declaration starts as the requirements the hello was checked against;
    // hello-requirements-mismatch changes minVersion in this copy only, so check and declaration
    // disagree.
    QJsonObject declared = requirements;
    if (behaviour.has("hello-requirements-mismatch"))
        declared.insert(QStringLiteral("minVersion"), QStringLiteral("0.1.0"));
    compat::fillHostRequirements(declared, *serverHello->mutable_host_requirements());

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Game and input endpoints start their mode now, from paths in the environment, while a
    // service endpoint gets a context that starts a mode only when it is initialised.
    if (kind == Endpoint::Game) {
        startGame(environment.value(QStringLiteral("ORVANEL_GAME_WORK")), QString::fromStdString(harlix::overlay_surface_path()),
                  environment.value(QStringLiteral("ORVANEL_GAME_PACKAGE")), environment.value(QStringLiteral("ORVANEL_GAME_STATE")));
    } else if (kind == Endpoint::Input) {
        startInput(environment.value(QStringLiteral("ORVANEL_INPUT_PACKAGE")), environment.value(QStringLiteral("ORVANEL_INPUT_STATE")));
    } else {
        context = std::make_unique<ipc::ServiceContext>(
            behaviour.systemId, behaviour.inputService,
            [this](const Envelope &envelope, std::uint64_t id) { sendFromContext(envelope, id); });
        context->operationHandler = [this](const ServiceRequest &request, const ipc::ServiceContext &owner,
                                           std::stop_token stop) { return runOperation(request, owner, stop); };
        context->maintenanceHandler = [](bool) {};
        // Close comes through a queued call, so finish runs from the event loop after the
        // context's own call returns rather than inside it.
        context->closeHandler = [this] { QMetaObject::invokeMethod(this, [this] { finish(0); }, Qt::QueuedConnection); };
        // A runtime set-up makes this a game core, an input set-up an input service; their paths
        // come with the set-up.
        context->initializeHandler = [this](const protocol::ServiceInitialize &setup) {
            QString content;
            QString runtime;
            QStringList nativeGames;
            for (const protocol::ServiceResource &resource : setup.resources()) {
                if (resource.id() == "content")
                    content = QString::fromStdString(resource.path_utf8());
                else if (resource.id() == "runtime")
                    runtime = QString::fromStdString(resource.path_utf8());
                else if (resource.kind() == protocol::ServiceResource::AOT_ADDON) {
                    // Sessions name a game by its native id, the part after the system's prefix.
                    const QString game = QString::fromStdString(resource.id());
                    // Each addon id is listed whole and by its part after the first dot, e.g.
                    // "sys.game" adds "sys.game" and "game"; an id without a dot adds an empty
                    // string.
                    nativeGames << game << game.section(QLatin1Char('.'), 1);
                }
            }
            const QString state = QString::fromStdString(setup.state_root());
            // Any other usage starts no mode, so later game or input requests fall through to the
            // context.
            if (setup.usage() == protocol::ServiceInitialize::RUNTIME) {
                startGame(content, QString::fromStdString(setup.overlay_file()), runtime, state);
                // startGame just above sets game, so it is not null here.
                game->setNativeGames(nativeGames);
            }
            else if (setup.usage() == protocol::ServiceInitialize::INPUT)
                startInput(runtime, state);
        };
    }

    // greeted is set before the answer, so a scripted HELLO step and hello-wrong-id change only
    // what goes out: the next frame is dispatched as a request either way.
    greeted = true;
    // hello-wrong-id answers one frame id past the request's.
    if (!sendScripted(QStringLiteral("HELLO"), frame.id))
        send(answer, behaviour.has("hello-wrong-id") ? frame.id + 1 : frame.id);
}

bool MockServer::sendScripted(const QString &operation, std::uint64_t requestId)
{
    // Each call uses up one step of the operation, the last step repeating once the list runs out.
    const std::optional<MockScript::Step> step = script.nextStep(operation, requestId);
    if (!step)
        return false;
    // Outside game requests a step's reply and events are simply its frames.
    for (const QByteArray &frame : step->frames)
        writeRaw(frame);
    if (step->reply)
        writeRaw(*step->reply);
    for (const QByteArray &frame : step->events)
        writeRaw(frame);
    // The follow-up runs only after every frame is written, so an exit or drop still sends the
    // step's frames first; a step with nothing to send still returns true and suppresses the
    // mock's own answer.
    if (step->then != MockScript::Then::Nothing)
        carryOut(step->then, step->exitCode);
    return true;
}

void MockServer::startInput(const QString &package, const QString &state)
{
    // Input frames carry the service context's stamp when there is a context, unless stale-context
    // withholds it; exit goes through carryOut so pending bytes are flushed before the process
    // ends.
    MockInput::Output output;
    output.send = [this](Envelope &envelope, std::uint64_t id) {
        if (context && !behaviour.has("stale-context"))
            context->stampContext(envelope);
        send(envelope, id);
    };
    output.exit = [this](int code) { carryOut(MockScript::Then::Exit, code); };
    output.close = [this] { finish(0); };
    // The last argument is true only when the mock's input.native-choice capability has version 1.
    input = std::make_unique<MockInput>(behaviour, record, std::move(output), package, state,
                                        mockCapabilities(behaviour).value(QStringLiteral("input.native-choice")) == 1);
}

void MockServer::startGame(const QString &workFolder, const QString &overlayFile, const QString &package,
                           const QString &state)
{
    // Its input documents and live input are those of the input mode.
    startInput(package, state);
    // The game is given input.get(), so startInput above must run first.
    MockGame::Output output;
    output.send = [this](Envelope &envelope, std::uint64_t id) { sendGame(envelope, id); };
    output.writeRaw = [this](const QByteArray &frame) { writeRaw(frame); };
    output.then = [this](MockScript::Then then, int exitCode) { carryOut(then, exitCode); };
    game = std::make_unique<MockGame>(behaviour, script, std::move(output), workFolder, input.get(), state);
    // The record gets the overlay path together with what mapOverlay returns for it.
    record.overlay(overlayFile, game->mapOverlay(overlayFile));
}

void MockServer::sendGame(Envelope &envelope, std::uint64_t id)
{
    // Unlike the input mode's sender, game frames are stamped even under stale-context.
    if (context)
        context->stampContext(envelope);
    send(envelope, id);
}

void MockServer::carryOut(MockScript::Then then, int exitCode)
{
    switch (then) {
    case MockScript::Then::Exit:
    case MockScript::Then::Abort:
        // At once, with what was written on its way: nothing else it received is answered.
        if (connection) {
            // The loop waits as long as bytes remain and each wait succeeds within kFlushMs;
            // std::_Exit then ends the process without destructors or Qt shutdown.
            while (connection->bytesToWrite() > 0 && connection->waitForBytesWritten(kFlushMs)) {
            }
        }
        if (then == MockScript::Then::Abort)
            std::abort();
        std::_Exit(exitCode);
    // dropped is set before the hang-up so the disconnected handler does not end the program; a
    // single wait of at most kFlushMs precedes the abort.
    case MockScript::Then::Drop:
        dropped = true;
        if (connection) {
            connection->waitForBytesWritten(kFlushMs);
            connection->abort();
        }
        break;
    // Later frames are still recorded but none is dispatched; the progress timer may still send.
    case MockScript::Then::Silent:
        silent = true;
        break;
    case MockScript::Then::Nothing:
        break;
    }
}

void MockServer::sendFromContext(const Envelope &original, std::uint64_t id)
{
    // The context's envelope is const, so the misbehaviours work on a copy; several may stack on
    // one reply, applied in the order below.
    Envelope envelope = original;
    if (behaviour.has("initialize-uppercase") && isReplyTo(envelope, ServiceRequest::INITIALIZE))
        envelope.set_service_context_id(QString::fromStdString(envelope.service_context_id()).toUpper().toStdString());
    if (behaviour.has("stale-context") && isLaterReply(envelope))
        envelope.clear_service_context_id();
    if (behaviour.has("invalid-utf8") && isLaterReply(envelope))
        envelope.set_service_context_id("\xff\xfe");
    // With maintenance-empty-lease but not maintenance-refuse-empty, the cleared, empty lease id
    // is what gets recorded as granted.
    if (isReplyTo(envelope, ServiceRequest::MAINTENANCE_ACQUIRE)) {
        if (behaviour.has("maintenance-empty-lease"))
            envelope.mutable_service_reply()->clear_lease_id();
        if (behaviour.has("maintenance-refuse-empty")) {
            // A refusal that gives no reason: nothing granted, and not a word why.
            protocol::ServiceReply *reply = envelope.mutable_service_reply();
            reply->clear_lease_id();
            *reply->mutable_result() = ipc::makeServiceResult(protocol::ServiceResult::BUSY, QString(), "maintenance");
        } else {
            record.grant(envelope.service_reply().lease_id());
        }
    }
    // wrong-operation swaps the operation: a CLOSE reply claims VALIDATE_RUNTIME, any other later
    // reply claims CLOSE.
    if (behaviour.has("wrong-operation") && isLaterReply(envelope)) {
        protocol::ServiceReply *reply = envelope.mutable_service_reply();
        reply->set_operation(reply->operation() == ServiceRequest::CLOSE ? ServiceRequest::VALIDATE_RUNTIME
                                                                          : ServiceRequest::CLOSE);
    }
    // Only a finished job's event and the DATA_LOCATIONS reply have their result bent by
    // metadata-array and result-code-9.
    protocol::ServiceResult *result = nullptr;
    if (isFinishedEvent(envelope))
        result = envelope.mutable_service_event()->mutable_result();
    else if (isReplyTo(envelope, ServiceRequest::DATA_LOCATIONS))
        result = envelope.mutable_service_reply()->mutable_result();
    if (result && behaviour.has("metadata-array"))
        result->set_metadata_json("[1,2]");
    if (result && behaviour.has("result-code-9"))
        result->set_code(static_cast<protocol::ServiceResult_Code>(9));

    if (envelope.has_service_event()) {
        // A progress event from the context starts the timer that repeats progress for the same
        // job every progressMs; the finished event stops it.
        if (envelope.service_event().phase() == protocol::ServiceEvent::PROGRESS && behaviour.progressMs > 0) {
            progressJob = envelope.service_event().job_id();
            progressTimer.start();
        } else if (isFinishedEvent(envelope)) {
            progressTimer.stop();
        }
    }
    // The reply is sent first, and exitNow waits for it, so exit-after-initialize still delivers
    // the INITIALIZE reply before ending with code 5.
    send(envelope, id);
    if (behaviour.has("exit-after-initialize") && isReplyTo(envelope, ServiceRequest::INITIALIZE))
        exitNow(5, "mock core stopped after initialization");
}

void MockServer::sendProgress()
{
    // Ticks while no job runs send nothing but leave the timer running until a finished event
    // stops it.
    if (!context || !context->jobRunning())
        return;
    Envelope envelope;
    context->stampContext(envelope);
    protocol::ServiceEvent *event = envelope.mutable_service_event();
    event->set_phase(protocol::ServiceEvent::PROGRESS);
    event->set_job_id(progressJob);
    // Events go under frame id 0, like the script's events.
    send(envelope, 0);
}

void MockServer::send(const Envelope &envelope, std::uint64_t id)
{
    // chatty writes 100 KiB to standard error before each frame, so a pipe nobody drains blocks
    // the write and delays the frame.
    if (behaviour.has("chatty")) {
        // More than a pipe holds: blocks until the front end drains our standard error.
        const QByteArray noise(100 * 1024, 'e');
        std::fwrite(noise.constData(), 1, size_t(noise.size()), stderr);
        std::fflush(stderr);
    }
    writeRaw(ipc::encodeFrame(envelope, id));
}

void MockServer::writeRaw(const QByteArray &bytes)
{
    // Without a connection (none yet, or a deleted one, which the QPointer then reads as null) the
    // bytes are discarded.
    if (connection) {
        connection->write(bytes);
        // flush hands the bytes to the socket now rather than at the next event loop turn, which
        // matters when the next step exits.
        connection->flush();
    }
}

void MockServer::exitNow(int code, const char *message)
{
    // A single wait of at most kFlushMs, unlike the loops in carryOut and finish; the message goes
    // to standard error and std::_Exit skips all cleanup.
    if (connection)
        connection->waitForBytesWritten(kFlushMs);
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    std::_Exit(code);
}

void MockServer::finish(int code)
{
    // Waits only on a connected socket; QCoreApplication::exit then makes the running event loop
    // return code.
    if (connection && connection->state() == QLocalSocket::ConnectedState) {
        while (connection->bytesToWrite() > 0 && connection->waitForBytesWritten(kFlushMs)) {
        }
    }
    QCoreApplication::exit(code);
}

QJsonObject MockServer::runOperation(const ServiceRequest &request, const ipc::ServiceContext &owner,
                                     std::stop_token stop) const
{
    // Runs on the job's thread: only const state of the context and of this server is touched.
    QElapsedTimer timer;
    timer.start();
    // The delay polls every 5 ms; a stop request cuts it short unless job-hang, which waits the
    // full jobDelayMs, and a jobDelayMs of 0 skips it.
    while (timer.elapsed() < behaviour.jobDelayMs && (behaviour.has("job-hang") || !stop.stop_requested()))
        QThread::msleep(5);
    // job-fail throws after the delay, so a job stopped early still ends in this failure.
    if (behaviour.has("job-fail"))
        throw std::runtime_error("Mock validation failed");

    // Operations not listed throw invalid_argument; the context receives either throw.
    switch (request.operation()) {
    case ServiceRequest::VALIDATE_RUNTIME:
        return mockDescriptor(behaviour);
    case ServiceRequest::VALIDATE_GAME:
    case ServiceRequest::IDENTIFY_MEDIA:
    case ServiceRequest::VALIDATE_ADDON:
        return runValidationJob(behaviour, request, owner, stop);
    case ServiceRequest::DATA_LOCATIONS:
        return dataLocationsJob(behaviour, owner.setup(), request.game_id());
    default:
        throw std::invalid_argument("Unsupported mock operation");
    }
}

} // namespace orvanel::mockcore
