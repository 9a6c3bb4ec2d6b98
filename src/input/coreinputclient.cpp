// The input service as a process and a connection: start, connection attempts, the hello and the
// optional service initialisation, framed sending and reading, standard error, release, the end of
// the process, and the failure routine every failure goes through.
#include "coreinputclient.h"

#include "compatibility.h"
#include "coredescriptor.h"
#include "frame.h"
#include "handshake.h"
#include "inputtexts.h"
#include "installedcore.h"
#include "platform/localsockets.h"
#include "platform/nativeprocess.h"
#include "platform/processgroup.h"
#include "randomid.h"
#include "runninginputcore.h"
#include "serviceenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

namespace orvanel {

namespace {

constexpr qsizetype kStderrTailBytes = 8192;

const char *const kContextIdPattern = "^[a-f0-9]{32}$";

bool hasCapability(const protocol::ServerHello &hello, const char *id)
{
    for (const protocol::Capability &capability : hello.capabilities()) {
        if (capability.id() == id && capability.version() == 1)
            return true;
    }
    return false;
}

} // namespace

CoreInputClient::CoreInputClient(QObject *parent)
    : QObject(parent)
{
    m_connectTimer.setInterval(m_timings.connectRetryMs);
    m_responseTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; a deadline given to the service must not.
    m_responseTimer.setTimerType(Qt::PreciseTimer);
    m_responseTimer.setInterval(m_timings.responseMs);
    m_killTimer.setSingleShot(true);
    // The socket takes in at most what the client would accept in total: a flooding service
    // cannot make it buffer more.
    m_socket.setReadBufferSize(ipc::kMaxReceiveBuffer);

    connect(&m_connectTimer, &QTimer::timeout, this, &CoreInputClient::connectToService);
    connect(&m_responseTimer, &QTimer::timeout, this, &CoreInputClient::responseExpired);
    connect(&m_killTimer, &QTimer::timeout, this, &CoreInputClient::killExpired);
    connect(&m_socket, &QLocalSocket::connected, this, &CoreInputClient::sendHello);
    connect(&m_socket, &QLocalSocket::readyRead, this, &CoreInputClient::readReplies);
    connect(&m_socket, &QLocalSocket::disconnected, this, &CoreInputClient::socketDisconnected);
    connect(&m_process, &QProcess::readyReadStandardError, this, &CoreInputClient::collectStandardError);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { m_process.readAllStandardOutput(); });
    connect(&m_process, &QProcess::errorOccurred, this, &CoreInputClient::processError);
    connect(&m_process, &QProcess::finished, this, &CoreInputClient::processFinished);
}

CoreInputClient::~CoreInputClient()
{
    disconnect(&m_process, nullptr, this, nullptr);
    disconnect(&m_socket, nullptr, this, nullptr);
    if (m_attachment)
        disconnect(m_attachment);
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_socket.abort();
    if (m_process.waitForFinished(m_timings.teardownWaitMs))
        return;
    platform::terminateProcessGroup(m_process);
    if (m_process.waitForFinished(m_timings.teardownWaitMs))
        return;
    platform::killProcessGroup(m_process);
    m_process.waitForFinished(m_timings.teardownWaitMs);
}

void CoreInputClient::setTimings(const Timings &timings)
{
    m_timings = timings;
    m_connectTimer.setInterval(timings.connectRetryMs);
    m_responseTimer.setInterval(timings.responseMs);
}

QString CoreInputClient::privateFolder() const
{
    return m_privateFolder ? m_privateFolder->path() : QString();
}

bool CoreInputClient::start(const QString &program, const QString &package, const QString &state,
                            const QString &gameId, bool enableProviders, const QString &expectedCoreId,
                            const QString &context, bool nativeGameIds, const QJsonObject &requestedChoice)
{
    // Only this start's own failure may say the program is missing.
    m_serviceMissing = false;
    if (const QString unmet = compat::coreRequirementsError(program); !unmet.isEmpty()) {
        // A new failure is reported even after an earlier one.
        m_hasFailed = false;
        fail(inputtexts::translated(unmet));
        return false;
    }
    if (m_attachedCore || m_process.state() != QProcess::NotRunning || program.isEmpty() || package.isEmpty()
        || state.isEmpty())
        return false;

    const auto failStart = [this](const QString &message) {
        m_hasFailed = false;
        fail(message);
        return false;
    };
    const QFileInfo executable(program);
    m_serviceMissing = !executable.isFile() || !executable.isExecutable();
    if (m_serviceMissing)
        return failStart(inputtexts::translated(
            QT_TRANSLATE_NOOP("Orvanel", "Input service executable is unavailable")));

    // The endpoint lives in the per-user socket folder (0700) like every other endpoint of the
    // program; the folder name keeps the socket path short enough for a socket address.
    m_privateFolder.reset();
    QString endpoint;
    try {
        auto folder = std::make_unique<QTemporaryDir>(platform::localSocketDirectory() + QStringLiteral("/oi-XXXXXX"));
        if (folder->isValid()) {
            endpoint = folder->filePath(QStringLiteral("ipc"));
            m_privateFolder = std::move(folder);
        }
    } catch (const std::exception &) {
    }
    if (!m_privateFolder || QFile::encodeName(endpoint).size() > platform::kMaxLocalSocketPathBytes)
        return failStart(inputtexts::translated(
            QT_TRANSLATE_NOOP("Orvanel", "Cannot create private input IPC directory")));
    m_endpoint = endpoint;
    m_token = ipc::randomHexId();

    m_expectedCoreId = expectedCoreId;
    m_gameId = gameId;
    m_nativeGameIds = nativeGameIds;
    m_receiveBuffer.clear();
    m_stderrTail.clear();
    m_releaseConfirmed = false;
    m_handshakeDone = false;
    m_closing = false;
    m_hasFailed = false;
    m_focused = false;
    m_requestCounter = 0;
    m_pendingRequestId = 0;
    m_sessionId = 0;
    m_revision = 0;
    m_physicalKeys.clear();
    m_requestedChoice = requestedChoice;
    m_openedChoice = QJsonObject();
    m_liveSupported = false;
    m_aimSupported = false;
    m_aimTestSupported = false;
    m_positionSupported = false;
    m_nativeChoiceSupported = false;
    m_lastReply.Clear();
    m_responseTimer.setInterval(m_timings.responseMs);

    try {
        m_serviceInitialization = ipc::coreSupportsServiceInitialization(program);
    } catch (const std::exception &error) {
        return failStart(QString::fromUtf8(error.what()));
    }
    m_initializationPending = false;
    m_serviceContextId.clear();
    m_serviceInit = ipc::makeServiceInitialize(protocol::ServiceInitialize::INPUT, package,
                                               context.isEmpty() ? package : context, state,
                                               m_privateFolder->path(), enableProviders);

    QProcessEnvironment environment;
    if (m_serviceInitialization) {
        // Package, content and state reach the service in INITIALIZE instead.
        environment = ipc::serviceEnvironment(m_endpoint, m_token);
    } else {
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANEL_INPUT_ENDPOINT"), m_endpoint);
        environment.insert(QStringLiteral("ORVANEL_INPUT_TOKEN"), m_token);
        environment.insert(QStringLiteral("ORVANEL_INPUT_PACKAGE"), QFileInfo(package).absoluteFilePath());
        environment.insert(QStringLiteral("ORVANEL_INPUT_STATE"), QFileInfo(state).absoluteFilePath());
        environment.insert(QStringLiteral("ORVANEL_INPUT_CONTEXT"), context);
    }
    m_process.setProcessEnvironment(environment);
    try {
        platform::setNativeProgram(m_process, program);
    } catch (const std::exception &error) {
        return failStart(QString::fromUtf8(error.what()));
    }
    platform::useOwnProcessGroup(m_process);
    m_process.setArguments(m_serviceInitialization || enableProviders ? QStringList()
                                                                      : QStringList{QStringLiteral("--no-input-providers")});

    m_process.start(QIODevice::ReadWrite);
    if (m_hasFailed)
        return false;
    m_connectTimer.start();
    m_responseTimer.start(m_timings.responseMs);
    return true;
}

void CoreInputClient::connectToService()
{
    if (m_socket.state() == QLocalSocket::UnconnectedState && m_process.state() == QProcess::Running)
        m_socket.connectToServer(m_endpoint, QIODevice::ReadWrite);
}

void CoreInputClient::sendHello()
{
    m_connectTimer.stop();
    protocol::Envelope envelope;
    protocol::ClientHello *hello = envelope.mutable_client_hello();
    compat::fillFrontendHello(*hello);
    hello->set_protocol_major(1);
    hello->set_protocol_minor(0);
    hello->set_role(protocol::CLIENT_ROLE_FRONTEND);
    hello->set_session_token(m_token.toStdString());
    hello->set_client_name("Orvanel input editor");
    send(envelope);
}

bool CoreInputClient::send(protocol::Envelope &envelope)
{
    m_pendingRequestId = ++m_requestCounter;
    envelope.set_request_id(m_pendingRequestId);
    envelope.set_service_context_id(m_serviceContextId.toStdString());
    const QByteArray frame = ipc::encodeFrame(envelope, m_pendingRequestId);
    if (frame.isEmpty() || m_socket.write(frame) != frame.size()) {
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Cannot write input command")));
        return false;
    }
    // Handed to the system now rather than on the next turn of the event loop: live input waits
    // for each answer before it asks again.
    m_socket.flush();
    m_responseTimer.start();
    return true;
}

void CoreInputClient::readReplies()
{
    // A handler of a reply may run the event loop's socket work again; the outer call goes on
    // with whatever arrived meanwhile.
    if (m_reading)
        return;
    m_reading = true;
    while (!m_hasFailed && m_socket.bytesAvailable() > 0) {
        // Judged before anything is read: what is buffered plus what waits may not pass the bound.
        const qint64 available = m_socket.bytesAvailable();
        if (m_receiveBuffer.size() + available > ipc::kMaxReceiveBuffer) {
            fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Oversized input response")));
            break;
        }
        if (!receive(m_socket.read(available)))
            break;
    }
    m_reading = false;
}

// Takes bytes into the receive buffer and handles every complete frame. False once the client
// failed.
bool CoreInputClient::receive(const QByteArray &bytes)
{
    if (m_receiveBuffer.size() + bytes.size() > ipc::kMaxReceiveBuffer) {
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Oversized input response")));
        return false;
    }
    m_receiveBuffer += bytes;
    while (!m_hasFailed) {
        QString error;
        std::optional<ipc::Frame> frame = ipc::decodeFrame(m_receiveBuffer, &error);
        if (!error.isEmpty()) {
            fail(error);
            return false;
        }
        if (!frame)
            break;
        if (m_pendingRequestId == 0 || m_pendingRequestId != frame->id) {
            fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Unexpected input response identity")));
            return false;
        }
        m_pendingRequestId = 0;
        m_responseTimer.stop();
        handleFrame(frame->id, frame->envelope);
    }
    return !m_hasFailed;
}

void CoreInputClient::handleFrame(std::uint64_t, protocol::Envelope &envelope)
{
    if (!m_handshakeDone)
        handleHandshake(envelope);
    else if (m_initializationPending)
        handleInitialization(envelope);
    else
        handleReply(envelope);
}

void CoreInputClient::handleHandshake(const protocol::Envelope &envelope)
{
    if (envelope.has_error()) {
        // A refusal that gives no reason is still a failure the pages must show.
        const QString message = QString::fromStdString(envelope.error().message());
        fail(message.isEmpty()
                 ? inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "The input service refused the connection."))
                 : message);
        return;
    }
    const protocol::ServerHello &hello = envelope.server_hello(); // an empty hello for other payloads
    // Flags are only ever set here: an earlier service's capabilities were cleared by start.
    if (hasCapability(hello, "input.live"))
        m_liveSupported = true;
    if (hasCapability(hello, "input.aim"))
        m_aimSupported = true;
    if (hasCapability(hello, "input.aim.test"))
        m_aimTestSupported = true;
    if (hasCapability(hello, "input.position"))
        m_positionSupported = true;
    if (hasCapability(hello, "input.native-choice"))
        m_nativeChoiceSupported = true;
    const bool nativeIdentifiers = hasCapability(hello, "game.identifiers.native");

    if (!envelope.has_server_hello() || hello.protocol_major() != ipc::kProtocolMajor
        || QString::fromStdString(hello.core_id()) != m_expectedCoreId || !hasCapability(hello, "input.configuration")) {
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Core lacks input configuration capability")));
        return;
    }
    if (const QString error = compat::coreHandshakeError(hello, m_process.program()); !error.isEmpty()) {
        fail(inputtexts::translated(error));
        return;
    }
    m_handshakeDone = true;

    // Konami Viper services without native identifiers know the games by ids with underscores.
    if (m_expectedCoreId == QLatin1String("konami-viper") && !m_nativeGameIds && !nativeIdentifiers)
        m_gameId.replace(QLatin1Char('-'), QLatin1Char('_'));

    if (ipc::helloSupportsServiceInitialization(hello) != m_serviceInitialization) {
        fail(inputtexts::translated(
            QT_TRANSLATE_NOOP("Orvanel", "Input bootstrap and handshake capabilities disagree")));
        return;
    }
    if (m_serviceInitialization) {
        protocol::Envelope initialize;
        protocol::ServiceRequest *request = initialize.mutable_service_request();
        request->set_operation(protocol::ServiceRequest::INITIALIZE);
        *request->mutable_initialize() = m_serviceInit;
        m_initializationPending = true;
        send(initialize);
        return;
    }
    sendOpenRequest();
}

void CoreInputClient::handleInitialization(const protocol::Envelope &envelope)
{
    if (!envelope.has_service_reply()) {
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Input initialization failed")));
        return;
    }
    const protocol::ServiceReply &reply = envelope.service_reply();
    static const QRegularExpression contextId(QString::fromLatin1(kContextIdPattern));
    const QString context = QString::fromStdString(envelope.service_context_id());
    if (reply.operation() != protocol::ServiceRequest::INITIALIZE || reply.result().code() != protocol::ServiceResult::OK
        || !contextId.match(context).hasMatch()) {
        const QString message = QString::fromStdString(reply.result().message());
        fail(message.isEmpty() ? inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Input initialization failed"))
                               : message);
        return;
    }
    m_serviceContextId = context;
    m_initializationPending = false;
    sendOpenRequest();
}

void CoreInputClient::collectStandardError()
{
    m_stderrTail += m_process.readAllStandardError();
    if (m_stderrTail.size() > kStderrTailBytes)
        m_stderrTail = m_stderrTail.right(kStderrTailBytes);
}

void CoreInputClient::processError(QProcess::ProcessError error)
{
    // Crashes and lost pipes end in the exit handler; only a start that failed ends here.
    if (error == QProcess::FailedToStart)
        fail(m_process.errorString());
}

void CoreInputClient::close()
{
    if (m_attachedCore) {
        detachRunning();
        emit closed();
        return;
    }
    setFocus(false);
    if (m_process.state() == QProcess::NotRunning) {
        emit closed();
        return;
    }
    m_closing = true;
    // A failed service is already on its way out; its exit ends the release.
    if (m_hasFailed)
        return;
    // Before the session is open, or with a reply awaited, the release goes on from the reply.
    if (m_sessionId == 0 || m_pendingRequestId != 0)
        return;
    protocol::Envelope envelope;
    protocol::InputRequest *request = envelope.mutable_input_request();
    request->set_operation(protocol::InputRequest::CLOSE);
    request->set_session_id(m_sessionId);
    m_pendingOperation = protocol::InputRequest::CLOSE;
    send(envelope);
}

void CoreInputClient::processFinished(int exitCode, QProcess::ExitStatus status)
{
    // What the service wrote just before it ended (the answer to CLOSE, above all) may still wait
    // in the socket; it is heard before the exit is judged, whichever the event loop reported first.
    if (!m_hasFailed && m_socket.state() == QLocalSocket::ConnectedState) {
        m_socket.waitForReadyRead(0);
        readReplies();
    }
    collectStandardError();
    m_connectTimer.stop();
    m_responseTimer.stop();
    m_killTimer.stop();
    m_socket.abort();
    m_pendingRequestId = 0;
    m_sessionId = 0;

    if (!m_closing) {
        if (!m_hasFailed)
            fail(inputtexts::translated(
                QT_TRANSLATE_NOOP("Orvanel", "Input service exited (%1/%2); draft retained. %3"))
                     .arg(exitCode)
                     .arg(int(status))
                     .arg(QString::fromUtf8(m_stderrTail)));
        return;
    }
    if (m_hasFailed || (m_releaseConfirmed && exitCode == 0 && status == QProcess::NormalExit))
        emit closed();
    else
        fail(inputtexts::translated(
            QT_TRANSLATE_NOOP("Orvanel", "Input service exited before confirming a clean release")));
}

void CoreInputClient::socketDisconnected()
{
    // The exit handler aborts the socket itself and judges the exit.
    if (!m_handshakeDone || m_closing || m_hasFailed || m_attachedCore || m_process.state() == QProcess::NotRunning)
        return;
    // A service that dies closes its end a moment before it is reported ended: when it ends within
    // that moment, its exit (with its code) is what happened, not a lost connection.
    if (m_process.waitForFinished(m_timings.exitGraceMs))
        return;
    if (!m_hasFailed && !m_closing)
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Input service disconnected; draft retained")));
}

void CoreInputClient::responseExpired()
{
    fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Input service timed out; draft retained")));
}

void CoreInputClient::killExpired()
{
    // A failed service was asked to stop and did not: nothing of it may outlive its deadline.
    if (m_process.state() != QProcess::NotRunning)
        platform::killProcessGroup(m_process);
}

void CoreInputClient::fail(const QString &message)
{
    if (m_hasFailed)
        return;
    m_hasFailed = true;
    m_connectTimer.stop();
    m_responseTimer.stop();
    m_pendingRequestId = 0;
    m_receiveBuffer.clear(); // nothing that arrived is looked at again
    m_socket.abort();
    if (m_process.state() != QProcess::NotRunning) {
        platform::terminateProcessGroup(m_process);
        m_killTimer.start(m_timings.releaseMs);
    }
    emit failed(message);
}

} // namespace orvanel
