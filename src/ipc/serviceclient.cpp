/*
 * Drives a core executable as a child process over a local socket, synchronously, in a fixed
 * order: a private temporary folder for the socket endpoint, the core's descriptor read and
 * checked, the process started with the endpoint and a fresh session token in its environment,
 * connection retries, the hello exchange, and an INITIALIZE call that yields the service context
 * id. After that, call sends one request and waits for the reply with the same request id, and
 * operation also follows a job's events to FINISHED, cancelling the job on a stop or a timeout.
 * All waiting goes through receive, which interleaves socket reads, frame decoding into the
 * pending queue and draining of the child's pipes in 50 ms slices. Every failure is thrown as
 * std::runtime_error.
 */
#include "serviceclient.h"

#include "compatibility.h"
#include "handshake.h"
#include "installedcore.h"
#include "platform/localsockets.h"
#include "platform/nativeprocess.h"
#include "platform/processgroup.h"
#include "randomid.h"
#include "serviceenvironment.h"
#include "serviceresult.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <stdexcept>

namespace orvanel::ipc {
namespace {

// The granularity of every wait: a stop request, a process exit or a hang-up is noticed within
// about one slice.
constexpr int kSliceMs = 50;
// Only this many of the newest stderr bytes are kept, for the "Core service exited" message.
constexpr qsizetype kErrorTailBytes = 4096;

[[noreturn]] void fail(const char *text)
{
    throw std::runtime_error(text);
}

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

bool isContextId(const std::string &text)
{
    // Exactly 32 lowercase hexadecimal digits, the form randomHexId produces.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{32}\\z"));
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

int remainingOf(const QElapsedTimer &timer, int limit)
{
    // Clamped at zero: with a limit of 50 and 70 ms elapsed it gives 0, never a negative wait.
    return int(std::max<qint64>(0, limit - timer.elapsed()));
}

} // namespace

ServiceClient::ServiceClient(const QString &program, const QString &systemId, bool inputService,
                             protocol::ServiceInitialize initialize, std::stop_token stop,
                             const ServiceClientLimits &clientLimits)
    : phase(QStringLiteral("bootstrap"))
    , limits(clientLimits)
{
    // Gives hasExpired in receive a valid start before the first drain.
    lastDrain.start();
    // A throwing constructor runs no destructor of its own, so the socket and the child are ended
    // here; the member destructors still run, and the auto-removing folder goes with them.
    try {
        start(program, systemId, inputService, std::move(initialize), stop);
    } catch (...) {
        socket.abort();
        if (process.state() != QProcess::NotRunning) {
            // No grace period here, unlike endProcess: a half-started core is killed at once.
            platform::killProcessGroup(process);
            process.waitForFinished(limits.killWaitMs);
        }
        throw;
    }
}

ServiceClient::~ServiceClient()
{
    // Aborting first lets the core see its connection gone and exit by itself within the grace
    // period.
    socket.abort();
    endProcess(limits.exitWaitMs);
}

void ServiceClient::endProcess(int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // A core whose connection went away ends by itself; one that does not is ended with its group.
    if (process.waitForFinished(graceMs))
        return;
    platform::killProcessGroup(process);
    process.waitForFinished(limits.killWaitMs);
}

void ServiceClient::start(const QString &program, const QString &systemId, bool inputService,
                          protocol::ServiceInitialize initialize, std::stop_token stop)
{
    // The private folder holds the socket endpoint, so it lives in the per-user socket folder.
    QString endpoint;
    try {
        // Any std::exception while building the folder is swallowed and reported as the single
        // failure below.
        directory.emplace(platform::localSocketDirectory() + QStringLiteral("/ov-XXXXXX"));
        directory->setAutoRemove(true);
        directoryPath = directory->path();
        endpoint = directory->filePath(QStringLiteral("ipc"));
    } catch (const std::exception &) {
    }
    // The endpoint's encoded path must fit the platform's local-socket limit, and this is checked
    // before anything is launched.
    if (!directory || !directory->isValid()
        || QFile::encodeName(endpoint).size() > platform::kMaxLocalSocketPathBytes)
        fail("Cannot create private service directory");

    // The descriptor is read before the start, so a core that fails these checks is never run in
    // service mode; a missing key compares unequal and fails the same way.
    descriptor = readCoreDescriptor(program, stop, false, limits.probe);
    const QString service = inputService ? QStringLiteral("input") : QStringLiteral("runtime");
    if (descriptor.value(QLatin1String("systemId")) != QJsonValue(systemId)
        || descriptor.value(QLatin1String("service")) != QJsonValue(service)
        || descriptor.value(QLatin1String("protocolMajor")) != QJsonValue(1)
        || descriptor.value(QLatin1String("capabilities")).toObject().value(QLatin1String("service.initialization"))
            != QJsonValue(1))
        fail("Core lacks unified service support");

    // 64 hexadecimal digits, handed to the child through its environment and sent back in the
    // client hello.
    const QString token = randomHexId() + randomHexId();

    platform::setNativeProgram(process, program);
    // Its own group lets killProcessGroup reach anything the core spawned.
    platform::useOwnProcessGroup(process);
    process.setProcessEnvironment(serviceEnvironment(endpoint, token));
    process.setArguments({});
    process.start(QIODevice::ReadWrite);
    // The message is built before the wait; if the wait shows FailedToStart, it is rebuilt with
    // the reason known only then.
    QString startError = QStringLiteral("Cannot start core service: ") + process.errorString();
    if (!process.waitForStarted(limits.startMs)) {
        // Here a program that cannot be run is known only once the start is waited for.
        if (process.error() == QProcess::FailedToStart)
            startError = QStringLiteral("Cannot start core service: ") + process.errorString();
        fail(startError);
    }

    connectToCore(endpoint, stop);
    shakeHands(program, systemId, token, stop);

    // When the caller set no temporary root, the core gets the private folder.
    if (initialize.temporary_root().empty())
        initialize.set_temporary_root(directoryPath.toStdString());
    protocol::ServiceRequest request;
    request.set_operation(protocol::ServiceRequest::INITIALIZE);
    *request.mutable_initialize() = std::move(initialize);
    // This INITIALIZE call stores contextId, which every later send stamps.
    call(std::move(request), stop, limits.initializeMs);
}

void ServiceClient::connectToCore(const QString &endpoint, std::stop_token stop)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The core creates its endpoint only after it starts, so connecting is retried until connectMs
    // runs out or the child ends.
    while (socket.state() != QLocalSocket::ConnectedState) {
        drainProcess();
        // A stop asked for by the user is a cancellation, whichever phase it meets.
        if (stop.stop_requested())
            fail("Operation cancelled");
        if (sinceStart.elapsed() > limits.connectMs || process.state() == QProcess::NotRunning)
            fail("Cannot connect to core service");
        QElapsedTimer attempt;
        attempt.start();
        socket.connectToServer(endpoint, QIODevice::ReadWrite);
        if (socket.waitForConnected(kSliceMs))
            break;
        socket.abort();
        // A missing endpoint fails at once; sleep out the slice (watching the process) instead of spinning.
        process.waitForFinished(remainingOf(attempt, kSliceMs));
    }
}

void ServiceClient::shakeHands(const QString &program, const QString &systemId, const QString &token,
                               std::stop_token stop)
{
    protocol::Envelope envelope;
    protocol::ClientHello *hello = envelope.mutable_client_hello();
    hello->set_protocol_major(kProtocolMajor);
    hello->set_role(protocol::CLIENT_ROLE_FRONTEND);
    hello->set_client_name("Orvanel service owner");
    hello->set_session_token(token.toStdString());
    compat::fillFrontendHello(*hello);

    // Names the step in timeout messages, as in "Core service timed out during handshake".
    phase = QStringLiteral("handshake");
    // contextId is still empty here, so the hello carries no context id.
    const std::uint64_t helloId = send(envelope);
    const Frame answer = receive(stop, limits.handshakeMs, {});
    if (answer.envelope.has_error())
        fail(QString::fromStdString(answer.envelope.error().message()));
    if (answer.id != helloId || !answer.envelope.has_server_hello())
        fail("Unexpected core handshake");
    const protocol::ServerHello &serverHello = answer.envelope.server_hello();
    if (serverHello.protocol_major() != kProtocolMajor || serverHello.core_id() != systemId.toStdString()
        || !helloSupportsServiceInitialization(serverHello))
        fail("Incompatible core service");

    // The descriptor read before the start must match what the running core declares: the same
    // host requirements, and an AOT ABI either absent from both or equal in both.
    if (descriptor.value(QLatin1String("hostRequirements")).toObject()
        != compat::hostRequirementsJson(serverHello.host_requirements()))
        fail("Core descriptor and handshake requirements disagree");
    const bool describedAbi = descriptor.contains(QLatin1String("aotAbi"));
    if (serverHello.has_aot_abi() != describedAbi
        || (describedAbi
            && descriptor.value(QLatin1String("aotAbi")).toObject() != compat::aotAbiJson(serverHello.aot_abi())))
        fail("Core descriptor and handshake AOT declarations disagree");

    if (const QString error = compat::coreHandshakeError(serverHello, program); !error.isEmpty())
        fail(error);
}

std::uint64_t ServiceClient::send(protocol::Envelope &envelope)
{
    // Numbering starts at 1, so a request id never equals the 0 that job events carry in
    // operation.
    envelope.set_request_id(++lastRequestId);
    if (!contextId.isEmpty())
        envelope.set_service_context_id(contextId.toStdString());
    const QByteArray frame = encodeFrame(envelope, lastRequestId);
    // An empty encoding or a partial write fails at once.
    if (frame.isEmpty() || socket.write(frame) != frame.size())
        fail("Cannot send service request");
    socket.flush();
    QElapsedTimer timer;
    timer.start();
    // writeMs bounds the whole delivery, not each wait.
    while (socket.bytesToWrite() > 0) {
        const int left = remainingOf(timer, limits.writeMs);
        if (left == 0 || !socket.waitForBytesWritten(left))
            fail("Cannot finish service request delivery");
    }
    return lastRequestId;
}

void ServiceClient::drainProcess()
{
    // Lets QProcess take in what the pipes hold and notice an exit, without blocking.
    lastDrain.start();
    process.waitForFinished(0);
    errorTail += process.readAllStandardError();
    // For example, 5000 accumulated bytes keep only the last 4096.
    if (errorTail.size() > kErrorTailBytes)
        errorTail = errorTail.right(kErrorTailBytes);
    // Standard output is read and discarded so that its pipe never fills and blocks the core.
    process.readAllStandardOutput();
}

void ServiceClient::readSocket()
{
    // Never take in more than one byte past the bound: a flooding core cannot grow us further.
    const qint64 room = std::min<qint64>(kMaxReceiveBuffer + 1 - inbox.size(), socket.bytesAvailable());
    if (room > 0)
        inbox += socket.read(room);
    // Checked before decoding, so it fails whenever the undecoded bytes exceed the bound.
    if (inbox.size() > kMaxReceiveBuffer)
        fail("Oversized service response");
}

void ServiceClient::decodeInbox()
{
    QString error;
    while (std::optional<Frame> frame = decodeFrame(inbox, &error))
        pending.push_back(std::move(*frame));
    // Frames decoded before the error stay queued, but the call still throws.
    if (!error.isEmpty())
        fail(error);
}

Frame ServiceClient::receive(std::stop_token stop, int timeout, const std::function<void()> &poll)
{
    QElapsedTimer timer;
    timer.start();
    // A frame left in pending by an earlier read is returned at once, without checking the stop or
    // the deadline.
    while (pending.empty()) {
        if (poll)
            poll();
        if (stop.stop_requested())
            fail("Operation cancelled");
        // The deadline counts from this call, so each receive gets the whole timeout again.
        if (timer.elapsed() >= timeout)
            fail(QStringLiteral("Core service timed out during ") + phase);
        // The socket first: an answer that is already there is taken without touching the
        // process. Whatever else happens in this slice, the process is drained below.
        if (socket.bytesAvailable() == 0 && socket.state() == QLocalSocket::ConnectedState)
            socket.waitForReadyRead(std::min(kSliceMs, remainingOf(timer, timeout)));
        readSocket();
        decodeInbox();
        if (!pending.empty()) {
            // Answers may come back to back for a long time; the core's stderr pipe is still
            // emptied every slice, so that a chatty core never stalls on it.
            if (lastDrain.hasExpired(kSliceMs))
                drainProcess();
            break;
        }
        drainProcess();
        // The exit is checked only after the drain, so an exit is recorded before the last socket
        // read.
        if (process.state() == QProcess::NotRunning) {
            // A core may answer and exit at once: what reached the socket still counts.
            if (socket.bytesAvailable() == 0)
                socket.waitForReadyRead(0);
            readSocket();
            decodeInbox();
            if (!pending.empty())
                break;
            fail(QStringLiteral("Core service exited: ") + QString::fromUtf8(errorTail));
        }
        // Once the core has hung up, waiting for the process replaces a busy loop until it ends or
        // the deadline passes.
        if (socket.state() != QLocalSocket::ConnectedState) // the core hung up: wait for it to exit rather than spin
            process.waitForFinished(std::min(kSliceMs, remainingOf(timer, timeout)));
    }
    Frame frame = std::move(pending.front());
    pending.pop_front();
    return frame;
}

protocol::ServiceReply ServiceClient::call(protocol::ServiceRequest request, std::stop_token stop, int timeout)
{
    const protocol::ServiceRequest_Operation operation = request.operation();
    // Timeouts then read, for example, "Core service timed out during INITIALIZE".
    phase = QString::fromStdString(protocol::ServiceRequest_Operation_Name(operation));

    protocol::Envelope envelope;
    *envelope.mutable_service_request() = std::move(request);
    const std::uint64_t id = send(envelope);

    Frame answer = receive(stop, timeout, {});
    // Replies must come in order: the next frame has to answer this very request.
    if (answer.id != id || !answer.envelope.has_service_reply())
        fail("Unexpected service reply identity");
    const std::string &answerContext = answer.envelope.service_context_id();
    if (operation == protocol::ServiceRequest::INITIALIZE) {
        // The result is checked first, so a core's refusal reaches the user instead of "Missing
        // service context".
        checkServiceResult(answer.envelope.service_reply().result());
        if (!isContextId(answerContext))
            fail("Missing service context");
        contextId = QString::fromStdString(answerContext);
    } else if (answerContext != contextId.toStdString()) {
        fail("Stale service response");
    }
    protocol::ServiceReply reply = std::move(*answer.envelope.mutable_service_reply());
    if (reply.operation() != operation)
        fail("Wrong service operation");
    checkServiceResult(reply.result());
    return reply;
}

QJsonObject ServiceClient::operation(protocol::ServiceRequest_Operation operation, const std::string &resourceId,
                                     const QString &gameId, std::stop_token stop, int timeout)
{
    protocol::ServiceRequest request;
    request.set_operation(operation);
    request.set_resource_id(resourceId);
    request.set_game_id(gameId.toStdString());
    const protocol::ServiceReply reply = call(std::move(request), stop, timeout);
    // The immediate result; when the reply names a job, the job's FINISHED result replaces it.
    protocol::ServiceResult result = reply.result();

    if (!reply.job_id().empty()) {
        jobId = QString::fromStdString(reply.job_id());
        const std::string job = reply.job_id();
        QElapsedTimer jobTimer;
        jobTimer.start();
        bool cancelSent = false;
        std::uint64_t cancelId = 0;
        // Sends CANCEL_JOB once, on a stop or after timeout ms, then restarts the timer so the
        // grace counts from the cancel: with a timeout of 10000 and a grace of 5000, the cancel
        // goes near 10 s and the failure near 15 s.
        const auto watchCancellation = [&] {
            if (!cancelSent && (stop.stop_requested() || jobTimer.elapsed() > timeout)) {
                protocol::Envelope cancel;
                protocol::ServiceRequest *request = cancel.mutable_service_request();
                request->set_operation(protocol::ServiceRequest::CANCEL_JOB);
                request->set_job_id(job);
                cancelId = send(cancel);
                cancelSent = true;
                jobTimer.restart();
            }
            if (cancelSent && jobTimer.elapsed() >= limits.jobGraceMs)
                fail("Core did not finish cancelling its validation job");
        };

        for (;;) {
            // An empty stop token: a stop request becomes a cancellation in the poll instead.
            const Frame frame = receive(std::stop_token(), timeout + limits.jobGraceMs, watchCancellation);
            if (frame.envelope.service_context_id() != contextId.toStdString())
                fail("Stale service job response");
            // The CANCEL_JOB reply is consumed and the loop goes on to the job's FINISHED event.
            if (frame.id == cancelId && frame.envelope.has_service_reply()) {
                if (frame.envelope.service_reply().operation() != protocol::ServiceRequest::CANCEL_JOB)
                    fail("Unexpected cancellation reply");
                continue;
            }
            // Job events carry request id 0 and the job's own id.
            if (frame.id != 0 || !frame.envelope.has_service_event() || frame.envelope.service_event().job_id() != job)
                fail("Unexpected service job identity");
            const protocol::ServiceEvent &event = frame.envelope.service_event();
            if (event.phase() == protocol::ServiceEvent::PROGRESS)
                continue;
            if (event.phase() != protocol::ServiceEvent::FINISHED)
                fail("Invalid service job event");
            result = event.result();
            break;
        }
        jobId.clear();
        // After a cancel the operation fails even if the job finished with OK.
        if (cancelSent)
            fail(stop.stop_requested() ? "Operation cancelled" : "Core service timed out");
    }

    checkServiceResult(result);
    // No metadata gives an empty object and no parse.
    if (result.metadata_json().empty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(result.metadata_json()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail("Invalid service metadata");
    return document.object();
}

void ServiceClient::registerResource(const QString &id, protocol::ServiceResource_Kind kind, const QString &path,
                                     const QString &definition, std::stop_token stop)
{
    // A scratch ServiceInitialize lets addServiceResource build the entry; only its resources are
    // copied into the request.
    protocol::ServiceInitialize scratch;
    addServiceResource(scratch, id, kind, path, definition);
    protocol::ServiceRequest request;
    request.set_operation(protocol::ServiceRequest::REGISTER_RESOURCES);
    *request.mutable_resources() = scratch.resources();
    call(std::move(request), stop, limits.registerMs);
}

} // namespace orvanel::ipc
