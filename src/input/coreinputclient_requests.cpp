// Requests and replies after the handshake: opening the input session with an optional native
// input choice, the editor's focus, the checks every reply passes before it counts, and the same
// requests carried through the core of a running game.
#include "coreinputclient.h"

#include "frame.h"
#include "inputtexts.h"
#include "runninginputcore.h"

#include <QRegularExpression>

namespace orvanel {

using protocol::InputReply;
using protocol::InputRequest;

namespace {

// Documents in requests and replies; larger ones are refused or make the reply invalid.
constexpr size_t kMaxDocumentBytes = 262144;
// An open reply listing more keys than this fails the client outright, while keys within the count
// are filtered one by one in handleOpenReply.
constexpr int kMaxPhysicalKeys = 256;
constexpr quint32 kMaxKeyUsage = 255;

// Relies on the numeric order of the status enum: any value from OK through UNAVAILABLE counts. A
// number outside that span fails the reply that carries it.
bool isKnownStatus(int status)
{
    return status >= InputReply::OK && status <= InputReply::UNAVAILABLE;
}

} // namespace

// Sends one request by one of two routes and returns false without sending if the document is too
// large or a request is still outstanding. With a running core attached, the request goes through
// liveInput and its reply comes back through handleRunningReply. Otherwise it goes to the service
// process, stamped with the session id and the current revision, and handleReply checks the reply
// against m_pendingOperation.
bool CoreInputClient::request(InputRequest request)
{
    if (request.document().size() > kMaxDocumentBytes)
        return false;
    if (m_attachedCore) {
        // Running mode also needs the core itself to be ready, in the Running state and free of
        // any command; otherwise the request is refused rather than queued.
        if (m_hasFailed || m_closing || !m_attachedCore->ready() || m_attachedCore->state() != QLatin1String("Running")
            || m_pendingRequestId != 0 || m_attachedCore->commandBusy())
            return false;
        request.set_revision(m_revision);
        m_pendingOperation = request.operation();
        if (!m_attachedCore->liveInput(request))
            return false;
        // The id is taken only after liveInput accepted the request. A nonzero id blocks further
        // requests until handleRunningReply, attachRunning or detachRunning clears it.
        m_pendingRequestId = ++m_requestCounter;
        m_responseTimer.start();
        return true;
    }
    // The service route needs the session id that only the OPEN reply supplies, so nothing but
    // OPEN can go out before the session is open.
    if (m_sessionId == 0 || m_process.state() != QProcess::Running || m_closing || m_hasFailed
        || m_pendingRequestId != 0)
        return false;
    request.set_session_id(m_sessionId);
    request.set_revision(m_revision);
    // Recorded before sending, because handleReply rejects any reply whose operation differs from
    // this.
    m_pendingOperation = request.operation();
    protocol::Envelope envelope;
    *envelope.mutable_input_request() = std::move(request);
    return send(envelope);
}

bool CoreInputClient::sendDocument(InputRequest::Operation operation, const QByteArray &document)
{
    InputRequest request;
    request.set_operation(operation);
    request.set_document(document.toStdString());
    return this->request(std::move(request));
}

// Sends OPEN without a session id, since the core assigns one in its reply. A requested native
// choice goes out as a region string and a configuration string. If the core lacks native-choice
// support, the client fails and nothing is sent.
void CoreInputClient::sendOpenRequest()
{
    InputRequest request;
    request.set_operation(InputRequest::OPEN);
    request.set_game_id(m_gameId.toStdString());
    if (!m_requestedChoice.isEmpty()) {
        if (!m_nativeChoiceSupported) {
            fail(inputtexts::translated(
                QT_TRANSLATE_NOOP("Orvanel", "This core cannot select regional input profiles; update the core")));
            return;
        }
        request.mutable_native_choice()->set_region(
            m_requestedChoice.value(QLatin1String("region")).toString().toStdString());
        request.mutable_native_choice()->set_configuration(
            m_requestedChoice.value(QLatin1String("configuration")).toString().toStdString());
    }
    m_pendingOperation = InputRequest::OPEN;
    protocol::Envelope envelope;
    *envelope.mutable_input_request() = std::move(request);
    send(envelope);
}

// The focus is stored in every case, so handleOpenReply can replay it once a session exists. A
// message is sent only to an open, healthy service session; running mode sends nothing.
void CoreInputClient::setFocus(bool focused)
{
    m_focused = focused;
    if (m_attachedCore || m_sessionId == 0 || m_process.state() != QProcess::Running || m_closing || m_hasFailed)
        return;
    protocol::Envelope envelope;
    envelope.set_request_id(++m_requestCounter);
    envelope.set_service_context_id(m_serviceContextId.toStdString());
    protocol::InputFocus *focus = envelope.mutable_input_focus();
    focus->set_session_id(m_sessionId);
    focus->set_focused(focused);
    // A notice: frame id 0, no reply, no deadline.
    const QByteArray frame = ipc::encodeFrame(envelope, 0);
    // Both an encoding failure and a short socket write fail the client.
    if (frame.isEmpty() || m_socket.write(frame) != frame.size())
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Cannot update input focus")));
}

// The checks run in a fixed order before any state changes: the context id (only during service
// initialization), then the envelope kind, then the reply fields. Only a reply that passes every
// check updates the revision and m_lastReply.
void CoreInputClient::handleReply(protocol::Envelope &envelope)
{
    if (m_serviceInitialization && QString::fromStdString(envelope.service_context_id()) != m_serviceContextId) {
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Stale input service response")));
        return;
    }
    if (!envelope.has_input_reply()) {
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Input reply expected")));
        return;
    }
    const InputReply &received = envelope.input_reply();
    // A session id mismatch counts only once a session id is known, so the OPEN reply itself
    // passes. A native choice is allowed only in reply to OPEN.
    if (received.operation() != m_pendingOperation || (m_sessionId != 0 && received.session_id() != m_sessionId)
        || (received.has_native_choice() && m_pendingOperation != InputRequest::OPEN)
        || received.document().size() > kMaxDocumentBytes || !isKnownStatus(received.status())) {
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Invalid input response")));
        return;
    }
    // A revision of 0 means the reply carries none, so the previous revision is kept.
    if (received.revision() != 0)
        m_revision = received.revision();
    // Taken over rather than copied: a monitor reply carries hundreds of values, many times a second.
    m_lastReply.Swap(envelope.mutable_input_reply());
    const InputReply &reply = m_lastReply;

    switch (m_pendingOperation) {
    case InputRequest::SAVE:
        // A save the core rejected still reaches completed with its status. Only an OK save that
        // was not durable fails the client.
        if (reply.status() == InputReply::OK && !reply.durable()) {
            fail(inputtexts::translated(
                QT_TRANSLATE_NOOP("Orvanel", "Core did not confirm durable input save; draft retained")));
            return;
        }
        break;
    case InputRequest::OPEN:
        handleOpenReply(reply);
        return;
    case InputRequest::CLOSE:
        // After an OK close, the response timer is re-armed with the release interval. A refused
        // close clears m_closing and reports the status to listeners.
        if (reply.status() == InputReply::OK) {
            m_releaseConfirmed = true;
            m_responseTimer.start(m_timings.releaseMs);
        } else {
            m_closing = false;
            emit completed(InputRequest::CLOSE, reply.status(), QByteArray(), QString::fromStdString(reply.message()));
        }
        return;
    default:
        break;
    }

    // Taken before the emit, because slots connected to completed may change m_closing. The close
    // then follows only if those slots left nothing pending and caused no failure.
    const bool wasClosing = m_closing;
    emit completed(reply.operation(), reply.status(), QByteArray::fromStdString(reply.document()),
                   QString::fromStdString(reply.message()));
    if (wasClosing && m_pendingRequestId == 0 && !m_hasFailed)
        close();
}

void CoreInputClient::handleOpenReply(const InputReply &reply)
{
    // An OK status alone is not enough: a zero session id or a zero revision also refuses the
    // open. The core's own message is preferred when it gives one.
    if (reply.status() != InputReply::OK || reply.session_id() == 0 || reply.revision() == 0) {
        const QString message = QString::fromStdString(reply.message());
        fail(message.isEmpty()
                 ? inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "The core refused to open the input settings."))
                 : message);
        return;
    }
    // With support negotiated, the reply must carry a choice. The region must be exactly two
    // lowercase letters, and the configuration must be empty or 1 to 64 characters from a-z, 0-9
    // and underscore. For example, region "de" passes but "DE" and "deu" fail.
    if (m_nativeChoiceSupported) {
        static const QRegularExpression region(QStringLiteral("^[a-z]{2}$"));
        static const QRegularExpression configuration(QStringLiteral("^[a-z0-9_]{1,64}$"));
        const QString openedRegion = QString::fromStdString(reply.native_choice().region());
        const QString openedConfiguration = QString::fromStdString(reply.native_choice().configuration());
        if (!reply.has_native_choice() || !region.match(openedRegion).hasMatch()
            || (!openedConfiguration.isEmpty() && !configuration.match(openedConfiguration).hasMatch())) {
            fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Core returned an invalid native input choice")));
            return;
        }
        m_openedChoice = QJsonObject{{QStringLiteral("region"), openedRegion},
                                     {QStringLiteral("configuration"), openedConfiguration}};
        // The region must match exactly. The configuration is compared only when the requested one
        // is a non-empty string, so a request of just {region:"fr"} accepts whatever configuration
        // the core opened.
        if (!m_requestedChoice.isEmpty()) {
            const QJsonValue wantedConfiguration = m_requestedChoice.value(QLatin1String("configuration"));
            if (m_requestedChoice.value(QLatin1String("region")).toString() != openedRegion
                || (wantedConfiguration.isString() && !wantedConfiguration.toString().isEmpty()
                    && wantedConfiguration.toString() != openedConfiguration)) {
                fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Core opened another native input choice")));
                return;
            }
        }
    }
    m_sessionId = reply.session_id();
    if (reply.keys_size() > kMaxPhysicalKeys) {
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Oversized physical key catalog")));
        return;
    }
    for (const protocol::InputKey &key : reply.keys()) {
        // A key with usage 0, a usage above 255 or an empty name is skipped without failing the
        // open.
        if (key.usage() >= 1 && key.usage() <= kMaxKeyUsage && !key.name().empty())
            m_physicalKeys.append(QVariantMap{{QStringLiteral("usage"), key.usage()},
                                              {QStringLiteral("name"), QString::fromStdString(key.name())}});
    }
    // A close requested while OPEN was in flight runs now, when a session exists to close.
    if (m_closing) {
        close();
        return;
    }
    // Replays the focus that setFocus recorded before the session existed. The opened signal is
    // emitted only if that send did not fail the client.
    setFocus(m_focused);
    if (!m_hasFailed)
        emit opened();
}

void CoreInputClient::attachRunning(RunningInputCore *core)
{
    // Dropping the old connection keeps replies from a previous core out of handleRunningReply.
    if (m_attachment)
        disconnect(m_attachment);
    m_attachedCore = nullptr;
    m_pendingRequestId = 0;
    m_serviceMissing = false; // a running game's core is no service of ours
    m_responseTimer.stop();
    // A released service session left the release wait on the timer; a running game's live
    // requests get the full reply time again.
    m_responseTimer.setInterval(m_timings.responseMs);
    // The capabilities are read once here. The session id and revision start at zero, and the
    // session supplies the revision later through setRevision.
    m_attachedCore = core;
    if (!core)
        return;
    m_liveSupported = core->inputCapability(QStringLiteral("game.input.live"));
    m_positionSupported = core->inputCapability(QStringLiteral("game.input.position"));
    m_aimSupported = core->inputCapability(QStringLiteral("game.input.aim"));
    m_aimTestSupported = core->inputCapability(QStringLiteral("input.aim.test"));
    m_sessionId = 0;
    m_revision = 0;
    m_closing = false;
    // Clearing the failure and closing flags lets an earlier service failure not block live
    // requests to the new core.
    m_hasFailed = false;
    m_attachment = connect(core, &RunningInputCore::inputLiveResult, this, &CoreInputClient::handleRunningReply);
}

// Clears the pending request, the timer and the capabilities only. The session id, revision and
// failure state are reset at the next attach instead.
void CoreInputClient::detachRunning()
{
    if (m_attachment)
        disconnect(m_attachment);
    m_attachedCore = nullptr;
    m_pendingRequestId = 0;
    m_responseTimer.stop();
    m_liveSupported = false;
    m_aimSupported = false;
    m_aimTestSupported = false;
    m_positionSupported = false;
}

void CoreInputClient::handleRunningReply(const InputReply &reply)
{
    // A reply that arrives after detaching, or when no request is pending, is dropped.
    if (!m_attachedCore || m_pendingRequestId == 0)
        return;
    // Cleared before emitting, so slots connected to completed can send the next request at once.
    m_pendingRequestId = 0;
    m_responseTimer.stop();
    m_lastReply = reply;
    // An error status is accepted whatever operation it names. An OK reply must match the pending
    // operation. Listeners receive m_pendingOperation rather than the operation the reply names.
    if (isKnownStatus(reply.status()) && (reply.status() != InputReply::OK || reply.operation() == m_pendingOperation)) {
        if (reply.revision() != 0)
            m_revision = reply.revision();
        emit completed(m_pendingOperation, reply.status(), QByteArray::fromStdString(reply.document()),
                       QString::fromStdString(reply.message()));
        return;
    }
    fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Invalid running input response")));
}

} // namespace orvanel
