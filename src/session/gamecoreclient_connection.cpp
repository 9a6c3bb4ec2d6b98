// The wire: frames off the socket, the core's hello, the optional service initialisation, the
// identity checks of everything that arrives, sending under command ids and deadlines, the one
// deferred request, and fail(), the single way a session ends with an error.
#include "gamecoreclient.h"

#include "frame.h"
#include "handshake.h"
#include "installedcore.h"

#include <QRegularExpression>

namespace orvanel {

using protocol::Envelope;
using protocol::GameRequest;

namespace {

// Limits the failure text copied into a diagnostics event; a longer message is cut to this many
// characters, not dropped, and the full text still goes to errorText.
constexpr qsizetype kMaxDetailCharacters = 1024;

// Requests whose meaning does not depend on the settings a snapshot shows: a deferred one goes out
// even when the settings changed while it waited.
bool settingsInsensitive(int operation)
{
    // Any operation not listed here is treated as settings-sensitive, so flushDeferred sends it
    // only when the snapshot's revision or its revision-free contents are unchanged since it was
    // deferred.
    switch (operation) {
    case GameRequest::STOP:
    case GameRequest::WINDOW:
    case GameRequest::OUTPUTS:
    case GameRequest::DIAGNOSTICS:
    case GameRequest::CARD_OPEN:
    case GameRequest::CARD_SAVE:
    case GameRequest::CARD_CLONE:
    case GameRequest::CARD_RESTORE:
    case GameRequest::CARD_PREVIEW:
    case GameRequest::INPUT_READ:
    case GameRequest::INPUT_SAVE:
    case GameRequest::INPUT_LIVE:
    case GameRequest::CARD_DELETE:
        return true;
    default:
        return false;
    }
}

// Serializes the snapshot with its revision set to zero, so two snapshots that differ only in
// revision compare equal. This lets a deferred request go out when the revision moved but nothing
// it shows changed.
std::string withoutRevision(const protocol::GameSnapshot &snapshot)
{
    protocol::GameSnapshot copy = snapshot;
    copy.set_revision(0);
    return copy.SerializeAsString();
}

// Accepts exactly 32 lowercase hex characters, anchored by \A and \z. Uppercase letters, another
// length or a trailing newline fail the match, and acceptServiceInitialization then ends the
// session.
bool isServiceContextId(const std::string &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{32}\\z"));
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

} // namespace

// The size check uses bytesAvailable before readAll, so a read over the limit is never appended to
// the buffer.
void GameCoreClient::read()
{
    if (!admitReceived(socket.bytesAvailable()))
        return;
    // Appended, not replaced: a frame can span several reads, so bytes still in the buffer from
    // earlier reads are kept in front.
    receiveBuffer += socket.readAll();
    processReceived();
}

// Example: with receiveBuffer holding n bytes, a read is refused as soon as n plus the bytes
// waiting would exceed ipc::kMaxReceiveBuffer, even if the waiting bytes alone would fit.
bool GameCoreClient::admitReceived(qint64 available)
{
    // Checked before reading: a core can never make the buffer grow past the limit.
    if (available + receiveBuffer.size() > ipc::kMaxReceiveBuffer) {
        fail(tr("Core message exceeds limit."), {});
        return false;
    }
    return true;
}

void GameCoreClient::processReceived()
{
    // fail() empties the buffer, so nothing after a failure is looked at.
    for (;;) {
        QString error;
        // A decode error wins over any frame. No frame and no error means the buffer holds no
        // complete frame yet, and the loop waits for the next read.
        std::optional<ipc::Frame> frame = ipc::decodeFrame(receiveBuffer, &error);
        if (!error.isEmpty()) {
            fail(error, {});
            return;
        }
        if (!frame)
            return;
        // Frames are routed by phase: every frame before an accepted hello is read as the hello.
        // While serviceInitializeId is non-zero, every frame is read as the initialisation reply.
        // Only after that do frames count as session messages, and a frame in the wrong phase
        // fails in that phase's handler.
        if (!handshakeDone)
            acceptHello(frame->envelope, frame->id);
        else if (serviceInitializeId != 0)
            acceptServiceInitialization(frame->envelope, frame->id);
        else
            acceptSessionMessage(frame->envelope, frame->id);
    }
}

void GameCoreClient::acceptHello(const Envelope &envelope, std::uint64_t id)
{
    if (envelope.has_error()) {
        // A refusal without a reason still ends the session with one: a catalogue check would
        // otherwise read as completed with no games.
        const QString message = QString::fromStdString(envelope.error().message());
        fail(message.isEmpty() ? tr("The core refused the connection.") : message, {});
        return;
    }
    if (!envelope.has_server_hello()) {
        fail(tr("Incompatible game core."), {});
        return;
    }
    const protocol::ServerHello &hello = envelope.server_hello();

    // The flags are taken whatever the checks below decide; a launch clears them all.
    struct Capability {
        const char *id;
        bool GameCoreClient::*flag;
    };
    // Each entry ties a capability name to a bool member through a pointer-to-member, so one loop
    // can set any flag.
    static const Capability table[] = {
        {"cards.editor", &GameCoreClient::cardEditorCapable},
        {"cards.delete", &GameCoreClient::cardDeleteCapable},
        {"cards.raw-export", &GameCoreClient::cardRawExportCapable},
        {"game.settings.reload", &GameCoreClient::settingsReloadCapable},
        {"game.input.reload", &GameCoreClient::inputReloadCapable},
        {"game.input.position", &GameCoreClient::inputPositionCapable},
        {"game.input.live", &GameCoreClient::liveInputCapable},
        {"game.input.aim", &GameCoreClient::aimCapable},
        {"input.aim.test", &GameCoreClient::aimTestCapable},
        {"game.crosshair", &GameCoreClient::crosshairCapable},
        {"game.crosshair.live", &GameCoreClient::liveCrosshairCapable},
        {"game.cpu-policy", &GameCoreClient::cpuPolicyCapable},
        {"game.performance", &GameCoreClient::performanceCapable},
        {"game.diagnostics", &GameCoreClient::diagnosticsCapability},
        {"game.window-placement", &GameCoreClient::windowPlacementCapable},
        {"game.identifiers.native", &GameCoreClient::nativeIdentifiersCapable},
    };
    // Gathered here and checked after the loop: game.lifecycle at version 1 is required of every
    // core, core.configuration only for an "@core" session.
    bool lifecycle = false;
    bool coreConfiguration = false;
    for (const protocol::Capability &capability : hello.capabilities()) {
        const std::string &name = capability.id();
        const quint32 version = capability.version();
        // The surface capability keeps whatever version it is given and skips the flag table.
        if (name == "presentation.surface") {
            overlayVersion = version;
            continue;
        }
        if (name == "game.lifecycle" && version == 1)
            lifecycle = true;
        if (name == "core.configuration" && version == 1)
            coreConfiguration = true;
        // The card editor speaks its second version; every other flag its first.
        const quint32 wanted = name == "cards.editor" ? 2 : 1;
        // A flag is set only on an exact name and the wanted version. Example: cards.editor at
        // version 1 leaves cardEditorCapable as it was.
        for (const Capability &entry : table) {
            if (name == entry.id && version == wanted)
                this->*entry.flag = true;
        }
    }

    // These identity checks run after the flags are taken: the frame id must be the hello
    // command's, the core id must equal systemName, and protocol major must be 1.
    if (id != helloCommandId || hello.core_id() != systemName.toStdString() || hello.protocol_major() != 1
        || !lifecycle) {
        fail(tr("Incompatible game core."), {});
        return;
    }
    QString handshakeError;
    // A throw from the compatibility check ends the session the same way a returned error does,
    // with the exception text as its message.
    try {
        handshakeError = compat::coreHandshakeError(hello, coreProgram);
    } catch (const std::exception &error) {
        handshakeError = QString::fromUtf8(error.what());
    }
    if (!handshakeError.isEmpty()) {
        fail(handshakeError, {});
        return;
    }
    if (currentGameId == QLatin1String("@core") && !coreConfiguration) {
        fail(tr("This core does not expose global configuration."), {});
        return;
    }
    if (recordedAttempt())
        diagnostics.appendEvent(QStringLiteral("core-handshake"), QStringLiteral("accepted"),
                                {{QStringLiteral("coreId"), systemName},
                                 {QStringLiteral("surfaceVersion"), overlayVersion},
                                 {QStringLiteral("diagnosticsCapability"), diagnosticsCapability}});
    // The hello's support for service initialisation must match serviceInitialization exactly; a
    // core that offers it when it is not expected fails too.
    if (ipc::helloSupportsServiceInitialization(hello) != serviceInitialization) {
        fail(tr("Core bootstrap and handshake capabilities disagree."), {});
        return;
    }
    // Set before openSession, since send() refuses every request while handshakeDone is false;
    // from here processReceived no longer routes frames to acceptHello.
    handshakeDone = true;
    if (!serviceInitialization) {
        openSession();
        return;
    }

    // The paths reach the core in its set-up message; this request is answered before anything
    // else and is not one of the session's commands.
    const std::uint64_t requestId = nextCommandId();
    Envelope initialization;
    initialization.set_request_id(requestId);
    protocol::ServiceRequest *serviceRequest = initialization.mutable_service_request();
    serviceRequest->set_operation(protocol::ServiceRequest::INITIALIZE);
    *serviceRequest->mutable_initialize() = serviceInitialize;
    // While outstandingCommandId holds this id, send() defers or refuses non-concurrent requests.
    // serviceInitializeId sends the next frame to acceptServiceInitialization.
    outstandingCommandId = requestId;
    serviceInitializeId = requestId;
    socket.write(ipc::encodeFrame(initialization, requestId));
    // The deadline uses the service-initialisation timing, not the command timings that send()
    // applies.
    commandDeadlineTimer.start(timings.serviceInitializeMs);
}

void GameCoreClient::acceptServiceInitialization(const Envelope &envelope, std::uint64_t id)
{
    if (!envelope.has_service_reply()) {
        fail(tr("Core initialization failed."), {});
        return;
    }
    const protocol::ServiceReply &reply = envelope.service_reply();
    // A reply without a result is checked as a default-constructed result, so the code and message
    // reads below need no branch for a missing one.
    const protocol::ServiceResult result = reply.has_result() ? reply.result() : protocol::ServiceResult();
    // All four must hold: the id of the initialisation request, the INITIALIZE operation, an OK
    // code and a well-formed context id. Anything else fails the session.
    if (id == serviceInitializeId && reply.operation() == protocol::ServiceRequest::INITIALIZE
        && result.code() == protocol::ServiceResult::OK && isServiceContextId(envelope.service_context_id())) {
        // send() stamps this id on every request, and acceptSessionMessage requires it on every
        // later message.
        serviceContextId = QString::fromStdString(envelope.service_context_id());
        outstandingCommandId = 0;
        serviceInitializeId = 0;
        commandDeadlineTimer.stop();
        openSession();
        return;
    }
    // A refusal without a reason still has to say what failed.
    const QString message = QString::fromStdString(result.message());
    fail(message.isEmpty() ? tr("Core initialization failed.") : message, {});
}

void GameCoreClient::acceptSessionMessage(const Envelope &envelope, std::uint64_t id)
{
    // The context id is compared only when service initialisation is in use; otherwise
    // serviceContextId is not checked.
    if (serviceInitialization && envelope.service_context_id() != serviceContextId.toStdString()) {
        fail(tr("Stale core service response."), {});
        return;
    }
    if (envelope.has_game_event()) {
        // Events arrive under id 0; any other id on an event ends the session.
        if (id != 0) {
            fail(tr("Unexpected event identity."), {});
            return;
        }
        handleEvent(envelope.game_event());
        return;
    }
    // A reply is taken only if send() recorded its id with the same operation. The entry is
    // erased, so a second reply under the same id fails.
    if (envelope.has_game_reply() && pendingCommands) {
        const auto recorded = pendingCommands->constFind(id);
        if (recorded != pendingCommands->cend() && *recorded == int(envelope.game_reply().operation())) {
            const int operation = *recorded;
            pendingCommands->erase(recorded);
            // Only the non-concurrent command owns the deadline. A concurrent reply leaves the
            // timer running for the outstanding one.
            if (id == outstandingCommandId) {
                outstandingCommandId = 0;
                commandDeadlineTimer.stop();
            }
            handleReply(envelope.game_reply(), operation);
            return;
        }
    }
    fail(tr("Unexpected core reply."), {});
}

void GameCoreClient::openSession()
{
    // A catalogue run asks for CATALOG, the "@core" id opens core configuration, and any other id
    // opens a game.
    const int operation = catalogMode                                ? GameRequest::CATALOG
        : currentGameId == QLatin1String("@core")                    ? GameRequest::OPEN_CORE
                                                                     : GameRequest::OPEN;
    send(request(operation), false);
}

// Returns true when the request was written or deferred. Returns false when it was refused or
// writing failed; a failed write has already called fail().
bool GameCoreClient::send(const GameRequest &command, bool concurrent)
{
    if (!handshakeDone || releasing)
        return false;
    if (outstandingCommandId != 0 && !concurrent) {
        // One request may wait, and only behind a command that runs in the background.
        if (!backgroundCommandPending() || deferredRequest || command.operation() == GameRequest::QUERY)
            return false;
        // The revision-free form of the current snapshot is kept so flushDeferred can tell whether
        // the settings changed while the request waited.
        deferredSnapshot = withoutRevision(lastSnapshot);
        deferredRequest = command;
        emit changed();
        return true;
    }

    const std::uint64_t id = nextCommandId();
    Envelope envelope;
    envelope.set_request_id(id);
    envelope.set_service_context_id(serviceContextId.toStdString());
    *envelope.mutable_game_request() = command;
    const QByteArray frame = ipc::encodeFrame(envelope, id);
    // Outgoing bytes are bounded by the same limit as incoming: the frame plus what the socket
    // still has to write must fit in ipc::kMaxReceiveBuffer.
    if (frame.isEmpty() || !socket.isOpen() || socket.bytesToWrite() + frame.size() > ipc::kMaxReceiveBuffer
        || socket.write(frame) != frame.size()) {
        fail(tr("Cannot send core command."), {});
        return false;
    }
    // The id-to-operation map is created on first use and keeps every sent command, concurrent
    // ones included, until its reply arrives.
    if (!pendingCommands)
        pendingCommands = std::make_shared<QHash<quint64, int>>();
    pendingCommands->insert(id, int(command.operation()));
    if (!concurrent) {
        outstandingCommandId = id;
        // START and CATALOG get longCommandMs; every other non-concurrent command gets commandMs.
        const bool longCommand = command.operation() == GameRequest::START || command.operation() == GameRequest::CATALOG;
        commandDeadlineTimer.start(longCommand ? timings.longCommandMs : timings.commandMs);
    }
    emit changed();
    return true;
}

void GameCoreClient::flushDeferred(bool success)
{
    // Runs only once nothing is outstanding and a request waits. With success false the waiting
    // request is dropped and reported as not done.
    if (outstandingCommandId != 0 || !deferredRequest)
        return;
    GameRequest command = *std::exchange(deferredRequest, std::nullopt);
    // Example: a deferred INPUT_SAVE always passes. A settings-sensitive request passes when the
    // revision is unchanged, or when the revision moved but the revision-free contents match.
    const bool unchanged = settingsInsensitive(command.operation())
        || command.snapshot_revision() == lastSnapshot.revision() || withoutRevision(lastSnapshot) == deferredSnapshot;
    deferredSnapshot.clear();
    if (success && unchanged) {
        // Resent under the current revision, so the core checks it against the snapshot shown now.
        command.set_snapshot_revision(lastSnapshot.revision());
        // If send() refuses, control falls through and the command is reported as not done. fail()
        // finds no deferred request here, so it reports nothing a second time.
        if (send(command, false))
            return;
    }
    // The settings message is set only when the command before succeeded; after a failure,
    // errorText keeps that failure's text.
    if (success && !unchanged)
        errorText = tr("Settings changed; refresh before retrying");
    emit changed();
    emit commandFinished(command.operation(), false);
}

void GameCoreClient::requestSnapshot(bool reload)
{
    // A query is dropped without error unless a session is open and nothing is outstanding,
    // opening, releasing or deferred.
    if (!sessionOpen || releasing || outstandingCommandId != 0 || opening || deferredRequest)
        return;
    errorText.clear();
    GameRequest query = request(GameRequest::QUERY);
    // A reload is asked for only if the core declared game.settings.reload.
    query.set_reload_settings(reload && settingsReloadCapable);
    send(query, false);
}

void GameCoreClient::fail(const QString &message, const QString &code)
{
    if (recordedAttempt())
        diagnostics.appendEvent(QStringLiteral("connection-failed"),
                                code.isEmpty() ? QStringLiteral("frontend-error") : code,
                                {{QStringLiteral("detail"), message.left(kMaxDetailCharacters)}});
    // Taken out at the start, so the dropped request is reported only at the end, after all state
    // has been reset.
    std::optional<GameRequest> dropped = std::exchange(deferredRequest, std::nullopt);
    // Records the attempt's failure once and closes its evidence. After this, recordLaunchFailure
    // returns early because attemptEvidenceFinished is true.
    if (attemptActive && !attemptEvidenceFinished) {
        if (!attemptFailureRecorded)
            recordLaunchFailure(launchStage, message, {}, {}, code);
        diagnostics.setEvidenceError(tr("Diagnostic connection was unavailable or interrupted."));
        attemptFailureRecorded = false;
        attemptEvidenceFinished = true;
    }
    pendingNativeOptions.clear();
    errorText = message;
    launchFailed = true;
    launchPending = false;
    startPending = false;
    sessionOpen = false;
    opening = false;
    audioPending = false;
    outstandingCommandId = 0;
    emit snapshotChanged();
    commandDeadlineTimer.stop();
    connectRetryTimer.stop();
    snapshotPollTimer.stop();
    // Set before the abort, whose disconnection must not count as a second failure.
    releasing = processRunning();
    if (probing)
        cancelServiceProbe();
    socket.abort();
    receiveBuffer.clear();
    // A process still running is given releaseMs to exit; with no process the state reads as
    // crashed.
    if (releasing)
        releaseTimer.start(timings.releaseMs);
    else
        stateText = QStringLiteral("Crashed");
    // finishCatalog does nothing unless a catalogue run is validating; if one is, the run ends
    // with this message.
    finishCatalog(errorText);
    emit changed();
    if (dropped)
        emit commandFinished(dropped->operation(), false);
}

void GameCoreClient::recordLaunchFailure(const QString &stage, const QString &message, const QVariant &exitCode,
                                         const QVariant &signal, const QString &code)
{
    // Only the first failure of an attempt is its failure.
    if (!attemptActive || attemptFailureRecorded || attemptEvidenceFinished)
        return;
    // Stage, message, code, exit code and signal all come from the caller; fail() passes no exit
    // code or signal.
    diagnostics.setFailed(stage, message, code, exitCode, signal);
    attemptFailureRecorded = true;
}

void GameCoreClient::retryConnect()
{
    // A retry while connecting or connected does nothing, so overlapping timer ticks cannot start
    // a second connection.
    if (socket.state() == QLocalSocket::UnconnectedState)
        socket.connectToServer(endpoint, QIODevice::ReadWrite);
}

void GameCoreClient::resetStopClock()
{
    // Clears all force-stop state together, so the next stop starts with no timer, clock, process
    // id or issued flag.
    forceStopTimer.stop();
    stopClock.reset();
    stopProcessId = 0;
    forceStopIssued = false;
}

bool GameCoreClient::idleForRelease() const
{
    // Idle only when none of the listed conditions holds; one outstanding or deferred request is
    // enough to keep the session.
    return !keepSessionOpen && !active() && outstandingCommandId == 0 && !opening && !releasing && !deferredRequest;
}

} // namespace orvanel
