// The core process's life and the socket's: start, standard error, failure to start, the end of the
// process and how it is classified, the connection and its hello, and the deadlines around them.
#include "gamecoreclient.h"

#include "ipc/compatibility.h"
#include "frame.h"
#include "processgroup.h"

#include <QDebug>

namespace orvanel {

namespace {

// What one warning carries of a core's standard error; the diagnostics keep every byte.
constexpr qsizetype kLoggedStderrUnits = 8192;

} // namespace

void GameCoreClient::processStarted()
{
    processId = process.processId();
    if (recordedAttempt())
        diagnostics.appendEvent(QStringLiteral("core-process-started"), {}, {{QStringLiteral("pid"), processId}});
    connectRetryTimer.start();
    if (socket.state() == QLocalSocket::UnconnectedState)
        socket.connectToServer(endpoint, QIODevice::ReadWrite);
}

void GameCoreClient::readStandardError()
{
    const QByteArray bytes = process.readAllStandardError();
    if (recordedAttempt())
        diagnostics.writeStderr(bytes);
    if (!bytes.isEmpty())
        qWarning().noquote() << systemName << "core:" << QString::fromUtf8(bytes).left(kLoggedStderrUnits);
}

void GameCoreClient::processError(QProcess::ProcessError error)
{
    // A crash or a lost pipe ends in the finished handler; only a failed start ends here.
    if (error == QProcess::FailedToStart)
        fail(process.errorString(), QStringLiteral("core-process-start-failed"));
}

void GameCoreClient::handleCoreExit(int exitCode, QProcess::ExitStatus status)
{
    // What the core wrote before it ended may still wait in the socket (its refusal, the reply
    // to CLOSE): it is heard before the exit is judged, whichever of the two the event loop
    // reported first.
    if (socket.state() == QLocalSocket::ConnectedState) {
        socket.waitForReadyRead(0);
        if (socket.bytesAvailable() > 0)
            read();
    }
    const bool forced = forceStopIssued;
    const bool crashed = status == QProcess::CrashExit;
    const bool expected = forced || (releasing && !launchFailed && !crashed && exitCode == 0);
    resetStopClock();

    if (recordedAttempt()) {
        const QString code = forced ? QStringLiteral("user-force-stop")
            : expected             ? QStringLiteral("normal-stop")
            : crashed              ? QStringLiteral("core-abnormal-exit")
                                   : QStringLiteral("core-exit");
        diagnostics.appendEvent(QStringLiteral("core-process-exit"), code,
                                {{QStringLiteral("pid"), processId},
                                 {QStringLiteral("exitCode"), exitCode},
                                 {QStringLiteral("crashExit"), crashed}});
        // The last words of the core go to the evidence only.
        diagnostics.writeStderr(process.readAllStandardError());
    }
    endCoreSession(exitCode, crashed, forced, expected);
}

// The end of a core session: the exit of its process, or a probe given up before any process ran.
void GameCoreClient::endCoreSession(int exitCode, bool crashed, bool forced, bool expected)
{
    const bool wasActive = active();

    connectRetryTimer.stop();
    commandDeadlineTimer.stop();
    snapshotPollTimer.stop();
    releaseTimer.stop();
    std::optional<protocol::GameRequest> dropped = std::exchange(deferredRequest, std::nullopt);
    opening = false;
    handshakeDone = false;
    sessionOpen = false;
    outstandingCommandId = 0;
    pendingCommands.reset();
    socket.abort();
    startPending = false;
    lastEvent.clear_window_ready();
    releasing = false;

    if (!expected && !launchFailed) {
        errorText = tr("Core exited unexpectedly (%1).").arg(exitCode);
        launchFailed = true;
    }
    if (attemptActive) {
        if (crashed && !forced) {
            errorText = tr("Core exited abnormally (%1).").arg(exitCode);
            launchFailed = true;
            diagnostics.setFailed(launchStage, errorText, QStringLiteral("core-abnormal-exit"), exitCode, {});
            if (attemptEvidenceFinished)
                diagnostics.finishAttempt();
            else
                diagnostics.setEvidenceError(tr("Core exited before diagnostic transfer completed."));
            attemptFailureRecorded = false;
            attemptEvidenceFinished = true;
        } else if (expected) {
            if (attemptGameId == currentGameId)
                diagnostics.finishAttempt();
        } else if (!attemptEvidenceFinished) {
            if (!attemptFailureRecorded)
                recordLaunchFailure(launchStage, errorText, exitCode, {}, QStringLiteral("core-exit"));
            diagnostics.setEvidenceError(tr("Core exited before diagnostic transfer completed."));
        }
    }
    attemptFailureRecorded = false;
    // The attempt goes on only with the game that waited for this core to release.
    attemptActive = !pendingOpenGame.isEmpty() && launchPending && expected;
    if (wasActive || launchFailed)
        stateText = expected ? QStringLiteral("Stopped") : QStringLiteral("Crashed");
    if (catalogValidating)
        finishCatalog(errorText.isEmpty() ? tr("Core exited before catalog validation completed.") : errorText);

    // The final state is visible before closed() arrives.
    emit changed();
    if (dropped)
        emit commandFinished(dropped->operation(), false);
    emit closed();
    bool openPending = true;
    if (!pendingInputGame.isEmpty()) {
        if (expected)
            emit inputReady(std::exchange(pendingInputGame, QString()));
        else
            openPending = false; // both waiting games stay for a later release
    }
    if (openPending && !pendingOpenGame.isEmpty() && expected && !shuttingDown)
        open(std::exchange(pendingOpenGame, QString()));
    QTimer::singleShot(0, this, [this] { validateCatalog(); });
}

void GameCoreClient::socketConnected()
{
    connectRetryTimer.stop();
    protocol::Envelope envelope;
    protocol::ClientHello *hello = envelope.mutable_client_hello();
    hello->set_protocol_major(1);
    hello->set_role(protocol::CLIENT_ROLE_FRONTEND);
    hello->set_client_name("Orvanel");
    hello->set_session_token(sessionToken.toStdString());
    compat::fillFrontendHello(*hello);
    helloCommandId = nextCommandId();
    envelope.set_request_id(helloCommandId);
    // A hello that cannot be written shows as a core that never answers: the deadline runs.
    socket.write(ipc::encodeFrame(envelope, helloCommandId));
}

void GameCoreClient::socketDisconnected()
{
    if (releasing || process.state() == QProcess::NotRunning)
        return;
    // A core that dies closes its end on the way out, a moment before it is reported ended: when
    // it ends within that moment, its exit (with its code) is what happened, not a lost connection.
    if (process.waitForFinished(timings.exitGraceMs))
        return;
    fail(tr("Core connection was lost."), QStringLiteral("ipc-disconnected"));
}

void GameCoreClient::releaseExpired()
{
    if (process.state() == QProcess::NotRunning)
        return;
    platform::killProcessGroup(process);
    errorText = tr("Core did not finish releasing its resources.");
    launchFailed = true;
    emit changed();
}

void GameCoreClient::pollSnapshot()
{
    if (keepSessionOpen && currentGameId != QLatin1String("@core") && sessionOpen && !releasing && !opening
        && outstandingCommandId == 0 && !deferredRequest && errorText.isEmpty())
        requestSnapshot(false);
}

} // namespace orvanel
