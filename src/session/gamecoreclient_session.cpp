// What the core's events and replies do to the session, and the commands that end it: stop,
// shutdown, the release of an idle core and the collection of a failed launch's evidence.
#include "gamecoreclient.h"

#include "processgroup.h"

namespace orvanel {

using protocol::GameRequest;

namespace {

QString stateName(protocol::RuntimeState state)
{
    switch (state) {
    case protocol::RUNTIME_STATE_STARTING:
        return QStringLiteral("Starting");
    case protocol::RUNTIME_STATE_RUNNING:
        return QStringLiteral("Running");
    case protocol::RUNTIME_STATE_STOPPING:
        return QStringLiteral("Stopping");
    case protocol::RUNTIME_STATE_CRASHED:
        return QStringLiteral("Crashed");
    default:
        return QStringLiteral("Stopped");
    }
}

} // namespace

void GameCoreClient::handleEvent(const protocol::GameEvent &event)
{
    const bool wasActive = active();
    const QString previousState = stateText;
    lastEvent = event;
    stateText = stateName(event.state());
    if (!event.capture_path().empty())
        lastCapture = QString::fromStdString(event.capture_path());
    if (stateText != previousState && recordedAttempt())
        diagnostics.appendEvent(QStringLiteral("runtime-state"), stateText,
                                {{QStringLiteral("nativeSession"), QString::number(event.native_session())},
                                 {QStringLiteral("sourceFrames"), quint64(event.source_frames())}});
    if (event.state() == protocol::RUNTIME_STATE_RUNNING) {
        launchStage = QStringLiteral("game-run");
        startPending = false;
        if (!gameStartedEmitted) {
            gameStartedEmitted = true;
            emit gameStarted(currentGameId);
        }
    }
    if (stateText == QLatin1String("Crashed")) {
        startPending = false;
        errorText = QString::fromStdString(event.detail());
        recordLaunchFailure(launchStage, errorText, event.has_exit_code() ? QVariant(qint64(event.exit_code())) : QVariant(),
                            event.has_signal() ? QVariant(int(event.signal())) : QVariant(), {});
        collectDiagnostics();
    }
    if (stateText == QLatin1String("Stopped")) {
        if (!launchPending)
            startPending = false;
        if (gameStartedEmitted && recordedAttempt())
            diagnostics.finishAttempt();
    }
    emit changed();
    // The game is over: release the core, or keep a tools session and show its settings again.
    if (wasActive && !active() && outstandingCommandId == 0 && !opening && !releasing && !deferredRequest) {
        if (keepSessionOpen)
            requestSnapshot(true);
        else
            closeCore();
    }
}

void GameCoreClient::handleReply(const protocol::GameReply &reply, int operation)
{
    const bool success = reply.status() == protocol::ServiceResult::OK;
    const QString message = QString::fromStdString(reply.message());

    if (operation == GameRequest::DIAGNOSTICS) {
        bool finished = true;
        if (success && reply.has_diagnostic()) {
            try {
                finished = diagnostics.ingestDiagnostic(reply.diagnostic());
            } catch (const std::exception &error) {
                diagnostics.setEvidenceError(QString::fromUtf8(error.what()));
            }
        } else {
            diagnostics.setEvidenceError(message.isEmpty() ? QStringLiteral("Diagnostic service returned no record")
                                                           : message);
        }
        if (finished) {
            attemptFailureRecorded = false;
            attemptEvidenceFinished = true;
        }
        emit changed();
        collectDiagnostics();
        if (idleForRelease())
            closeCore();
        return;
    }

    if (reply.has_snapshot())
        lastSnapshot = reply.snapshot();
    if (success) {
        if (operation != GameRequest::QUERY && operation != GameRequest::CLOSE)
            errorText.clear();
        switch (operation) {
        case GameRequest::OPEN:
        case GameRequest::OPEN_CORE:
            opening = false;
            sessionOpen = true;
            continueLaunch();
            break;
        case GameRequest::NATIVE_OPTIONS:
            if (launchPending)
                continueLaunch();
            break;
        case GameRequest::CLOSE:
            releasing = true;
            releaseTimer.start(timings.releaseMs);
            break;
        default:
            break;
        }
    } else {
        errorText = message;
        launchPending = false;
        const auto launchFailedAt = [this](const QString &stage) {
            recordLaunchFailure(stage, errorText, {}, {}, {});
            startPending = false;
            stateText = QStringLiteral("Crashed");
        };
        switch (operation) {
        case GameRequest::OPEN:
            if (attemptActive)
                launchFailedAt(QStringLiteral("core-open"));
            opening = false;
            sessionOpen = false;
            break;
        case GameRequest::OPEN_CORE:
            opening = false;
            sessionOpen = false;
            break;
        case GameRequest::START:
            if (attemptActive)
                launchFailedAt(QStringLiteral("preflight"));
            break;
        case GameRequest::NATIVE_OPTIONS:
        case GameRequest::CROSSHAIR_ASSET:
            if (attemptActive && startPending)
                launchFailedAt(QStringLiteral("preflight"));
            break;
        case GameRequest::CLOSE:
            releasing = true;
            releaseTimer.start(timings.releaseMs);
            break;
        case GameRequest::STOP:
            stopSent = false;
            break;
        default:
            break;
        }
    }

    emit changed();
    emit commandFinished(operation, success);
    if (!reply.created_card().empty())
        emit cardCreated(int(reply.created_slot()), QString::fromStdString(reply.created_card()));
    flushDeferred(success);
    if (launchPending && sessionOpen && !releasing && outstandingCommandId == 0 && !opening && !deferredRequest)
        continueLaunch();
    collectDiagnostics();
    if (idleForRelease() && !catalogMode && operation != GameRequest::CLOSE)
        closeCore();
}

void GameCoreClient::stop()
{
    if (!active() || stopSent)
        return;
    if (process.state() != QProcess::NotRunning && !stopRequested()) {
        stopProcessId = process.processId();
        stopClock.start();
        forceStopTimer.start(timings.forceStopMs);
    }
    if (recordedAttempt())
        diagnostics.appendEvent(QStringLiteral("stop-request"), QStringLiteral("user-or-owner"), {});
    launchPending = false;
    pendingNativeOptions.clear();
    if (!handshakeDone || opening) {
        // Nothing to tell the core yet; once its session opens it is idle and is released.
        stopSent = true;
        startPending = false;
        stateText = QStringLiteral("Stopped");
    } else {
        if (!send(request(GameRequest::STOP), true))
            return;
        stopSent = true;
        stateText = QStringLiteral("Stopping");
    }
    emit changed();
}

void GameCoreClient::shutdown()
{
    catalogRefreshPending = false;
    shuttingDown = true;
    keepSessionOpen = false;
    pendingOpenGame.clear();
    pendingInputGame.clear();
    if (active())
        stop();
    else
        closeCore();
}

void GameCoreClient::closeCore()
{
    if (process.state() == QProcess::NotRunning || releasing)
        return;
    if (active() || outstandingCommandId != 0)
        return;
    collectDiagnostics();
    if (outstandingCommandId != 0)
        return; // the evidence first; the reply path comes back here
    if (!handshakeDone || serviceInitializeId != 0) {
        releasing = true;
        socket.abort();
        platform::terminateProcessGroup(process);
    } else {
        send(request(GameRequest::CLOSE), false);
        releasing = true;
    }
    // Bounded either way: a core that ignores the request or the signal is killed.
    releaseTimer.start(timings.releaseMs);
    snapshotPollTimer.stop();
    emit changed();
}

void GameCoreClient::collectDiagnostics()
{
    if (!attemptFailureRecorded || outstandingCommandId != 0 || opening || releasing || active())
        return;
    if (diagnosticsCapability && handshakeDone) {
        GameRequest evidence = request(GameRequest::DIAGNOSTICS);
        evidence.set_native_session(diagnostics.evidenceSession());
        evidence.set_diagnostic_offset(diagnostics.evidenceBytes());
        if (send(evidence, false))
            return;
        diagnostics.setEvidenceError(tr("Could not request diagnostic evidence."));
    } else {
        diagnostics.setEvidenceError(tr("This core does not provide structured diagnostics."));
    }
    attemptFailureRecorded = false;
    attemptEvidenceFinished = true;
}

void GameCoreClient::finishCatalog(const QString &error)
{
    Q_UNUSED(error) // no catalogue validation runs in this client yet
}

void GameCoreClient::validateCatalog()
{
}

} // namespace orvanel
