// What the core's events and replies do to the session once the hello is accepted: the state, the
// error, the reports of a running game, the snapshot and its identity, and the signals the pages
// and the session manager wait for.
#include "gamecoreclient.h"

#include "gpuerrormessage.h"
#include "windowplacement.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace orvanel {

using protocol::GameRequest;

namespace {

// Bounds on what a core may report; anything larger is a misbehaving core.
constexpr size_t kMaxCpuPolicyReportBytes = 131072;
constexpr int kMaxFrameIntervals = 120;
constexpr double kMaxSimulationSpeed = 100000.0;
constexpr double kMaxFrameIntervalMs = 60000.0;
constexpr size_t kMaxWindowPlacementBytes = 4096;
constexpr int kMaxInputKeys = 256;
constexpr size_t kRawCardBytes = 256;

// Any state not listed, including a value this build does not know, reads as "Stopped";
// `handleEvent` compares these exact strings ("Running", "Crashed", "Stopped"), so renaming one
// changes that logic too.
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

// Rejects a report with more than 120 frame intervals, a simulation speed that is not finite or
// lies outside 0 to 100000, or any interval that is not finite, zero or below, or over 60000 ms;
// an absent speed passes. Example: intervals {16.7, 0.0} fail on the zero.
bool validPerformance(const protocol::GamePerformance &performance)
{
    if (performance.frame_intervals_size() > kMaxFrameIntervals)
        return false;
    if (performance.has_simulation_speed()) {
        const double speed = performance.simulation_speed();
        if (!std::isfinite(speed) || speed < 0 || speed > kMaxSimulationSpeed)
            return false;
    }
    for (const double interval : performance.frame_intervals()) {
        if (!std::isfinite(interval) || interval <= 0 || interval > kMaxFrameIntervalMs)
            return false;
    }
    return true;
}

// Text that is not a JSON object, including malformed JSON, gives an empty map instead of an
// error.
QVariantMap jsonObjectMap(const std::string &text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object().toVariantMap();
}

} // namespace

// Reads the state, session and controls request of the previous event before `lastEvent` is
// overwritten; the state-change diagnostic, the controls de-duplication and the end-of-game
// release below all compare against these, so they must be taken first.
void GameCoreClient::handleEvent(const protocol::GameEvent &event)
{
    const bool wasActive = active();
    const QString previousState = stateText;
    const quint64 previousSession = lastEvent.native_session();
    const quint64 previousControls = lastEvent.controls_request();

    // The report is read only from a core that declared the capability; otherwise it is ignored.
    // An oversized one fails the client and returns before `lastEvent` is replaced, so nothing of
    // this event is kept.
    if (cpuPolicyCapable && !event.cpu_policy_report().empty()) {
        if (event.cpu_policy_report().size() > kMaxCpuPolicyReportBytes) {
            fail(tr("Invalid CPU policy report."), {});
            return;
        }
        cpuPolicyReportMap = jsonObjectMap(event.cpu_policy_report());
    }
    // Stored only as part of the event: every event replaces the last one whole.
    if (event.has_performance() && (!performanceCapable || !validPerformance(event.performance()))) {
        fail(tr("Invalid performance metrics."), {});
        return;
    }

    lastEvent = event;
    stateText = stateName(event.state());
    // An empty capture path leaves the previous capture in place.
    if (!event.capture_path().empty())
        lastCapture = QString::fromStdString(event.capture_path());
    // Only a change of state text is recorded, so repeated events of one state add one entry.
    if (stateText != previousState && recordedAttempt())
        diagnostics.appendEvent(QStringLiteral("runtime-state"), stateText,
                                {{QStringLiteral("nativeSession"), QString::number(event.native_session())},
                                 {QStringLiteral("sourceFrames"), quint64(event.source_frames())}});
    if (event.state() == protocol::RUNTIME_STATE_RUNNING) {
        launchStage = QStringLiteral("game-run");
        startPending = false;
        // The flag is cleared by `start` and `launchProcess`, so `gameStarted` fires once per
        // attempt even when many Running events arrive.
        if (!gameStartedEmitted) {
            gameStartedEmitted = true;
            emit gameStarted(currentGameId);
        }
    }
    if (stateText == QLatin1String("Crashed")) {
        startPending = false;
        // A crash the core does not explain is still shown as one.
        const QString detail = QString::fromStdString(event.detail());
        errorText = detail.isEmpty() ? tr("The core reported that the game crashed.") : gpuErrorMessage(detail);
        // Exit code and signal are passed only when the event carries them; otherwise they are
        // null variants.
        recordLaunchFailure(launchStage, errorText, event.has_exit_code() ? QVariant(qint64(event.exit_code())) : QVariant(),
                            event.has_signal() ? QVariant(int(event.signal())) : QVariant(), {});
        collectDiagnostics();
    }
    if (stateText == QLatin1String("Stopped")) {
        // While the launch is still pending, a Stopped event leaves `startPending` set, so the
        // pending start is not marked as ended.
        if (!launchPending)
            startPending = false;
        if (gameStartedEmitted && recordedAttempt())
            diagnostics.finishAttempt();
    }
    emit changed();

    // The game asks for its controls screen once per request: a repeated event does not ask again.
    if (stateText == QLatin1String("Running") && event.native_session() != 0 && event.controls_request() != 0
        && (event.native_session() != previousSession || event.controls_request() != previousControls)) {
        // Example: the previous event had session 5 and request 3; another event with 5 and 3
        // emits nothing, while one with request 4 emits again. Only actions 1 to 4 are forwarded.
        emit controlsRequested(currentGameId);
        if (event.controls_action() >= 1 && event.controls_action() <= 4)
            emit controlsActionRequested(currentGameId, int(event.controls_action()));
    }

    // The game is over: release the core, or keep a tools session and show its settings again.
    if (wasActive && !active() && outstandingCommandId == 0 && !opening && !releasing && !deferredRequest) {
        if (keepSessionOpen)
            requestSnapshot(true);
        else
            closeCore();
    }
}

// Live input, input documents and diagnostics have their own handlers and skip the snapshot,
// deferred-request, audio and launch steps below. Every other operation first has its snapshot
// checked; a rejected snapshot returns before any signal, including `commandFinished`.
void GameCoreClient::handleReply(const protocol::GameReply &reply, int operation)
{
    const bool success = reply.status() == protocol::ServiceResult::OK;
    switch (operation) {
    case GameRequest::INPUT_LIVE:
        handleInputLiveReply(reply, success);
        return;
    case GameRequest::INPUT_READ:
    case GameRequest::INPUT_SAVE:
        handleInputDocumentReply(reply, operation, success);
        return;
    case GameRequest::DIAGNOSTICS:
        handleDiagnosticsReply(reply, success);
        return;
    default:
        break;
    }

    // Taken before `acceptSnapshot` so that `snapshotChanged` fires only when the content actually
    // differs.
    const QVariantMap previousSnapshot = snapshot();
    if (reply.has_snapshot() && !acceptSnapshot(reply.snapshot()))
        return;

    if (success) {
        if (!replySucceeded(reply, operation))
            return;
        if (!acceptCardDocument(reply, operation))
            return;
    } else {
        // A refusal is a failure whether or not the core says why.
        errorText = reply.message().empty() ? refusalText(operation) : QString::fromStdString(reply.message());
        // A refused command ends any pending launch; `replyFailed` then records at which stage.
        launchPending = false;
        replyFailed(operation);
    }

    if (snapshot() != previousSnapshot)
        emit snapshotChanged();
    emit changed();
    emit commandFinished(operation, success);
    // A card the core made is reported even when the rest of the command failed.
    if (!reply.created_card().empty())
        emit cardCreated(int(reply.created_slot()), QString::fromStdString(reply.created_card()));
    flushDeferred(success);
    if (success) {
        flushAudio();
        flushCrosshairs();
    } else if (operation == GameRequest::CROSSHAIR_ASSET) {
        crosshairAssetQueue.clear();
        crosshairFlushPending = false;
    }
    // The launch advances only when the client is free for its next request.
    if (launchPending && sessionOpen && !releasing && outstandingCommandId == 0 && !opening && !deferredRequest)
        continueLaunch();
    collectDiagnostics();
    // A CLOSE reply is excluded because it has already started the release timer.
    if (idleForRelease() && !catalogMode && operation != GameRequest::CLOSE)
        closeCore();
}

// Equal revisions are accepted; only older ones fail. Example: with revision 7 shown, 7 and 8 pass
// while 6 fails the client.
bool GameCoreClient::acceptSnapshot(const protocol::GameSnapshot &incoming)
{
    // A snapshot of another game or session kind, or older than the one shown, would show settings
    // that are not the session's.
    if (incoming.game_id() != nativeGameId(currentGameId) || incoming.core_scope() != coreSettings()
        || incoming.revision() < lastSnapshot.revision()) {
        fail(tr("Invalid game settings identity."), {});
        return false;
    }
    const QVariantList previousOutputs = outputs();
    lastSnapshot = incoming;
    // A placement over 4096 bytes, or arriving in a core-settings session, is skipped silently,
    // not treated as a failure.
    if (windowPlacement && windowPlacementCapable && !coreSettings()
        && incoming.window_placement().size() <= kMaxWindowPlacementBytes) {
        // Only a placement the core actually carries over: an empty one would be stored as the
        // game's choice and keep the core's later legacy placement out.
        const QJsonObject placement =
            QJsonDocument::fromJson(QByteArray::fromStdString(incoming.window_placement())).object();
        if (placement.value(QLatin1String("legacy")).isObject())
            windowPlacement->importLegacy(currentGameId, placement.value(QLatin1String("legacy")).toObject());
    }
    // `outputs()` reads the snapshot, so this comparison detects output changes this snapshot
    // caused.
    if (outputs() != previousOutputs)
        emit outputsChanged();
    return true;
}

// QUERY and CLOSE leave the current error text untouched. It returns false only for a stale
// catalogue answer, which stops `handleReply` before its signals.
bool GameCoreClient::replySucceeded(const protocol::GameReply &reply, int operation)
{
    if (operation != GameRequest::QUERY && operation != GameRequest::CLOSE)
        errorText.clear();
    switch (operation) {
    case GameRequest::CATALOG:
        opening = false;
        if (!catalogAnswerCurrent()) {
            // Answered for a catalogue that has changed since: validated again once the core is gone.
            catalogRefreshPending = true;
            finishCatalog(QString());
            closeCore();
            return false;
        }
        receiveCatalog(reply);
        finishCatalog(QString());
        closeCore();
        break;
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
    case GameRequest::AUDIO:
        // Confirmed only when nothing newer was asked for meanwhile; newer values go next.
        if (audioPending && audioInFlight && requestedVolume == sentVolume && requestedMuted == sentMuted)
            audioPending = false;
        audioInFlight = false;
        break;
    case GameRequest::CLOSE:
        // Success and failure of CLOSE both start the release timer, so the core is released
        // either way.
        releasing = true;
        releaseTimer.start(timings.releaseMs);
        break;
    default:
        break;
    }
    return true;
}

bool GameCoreClient::acceptCardDocument(const protocol::GameReply &reply, int operation)
{
    if (!reply.has_card_document())
        return true;
    const protocol::CardEditorDocument &document = reply.card_document();
    // The raw image of an SLE4442 card is exactly 256 bytes; SD3 cards have none to export.
    const std::string &raw = document.raw_image();
    // An empty raw image always passes. Example: 255 bytes fail, and 256 bytes fail for an SD3
    // card or a core without the raw-export capability.
    if (!raw.empty() && (!cardRawExportCapable || raw.size() != kRawCardBytes || document.format() == "SD3")) {
        fail(tr("Invalid card export payload."), {});
        return false;
    }
    // A preview is handed out but does not replace the stored editor document.
    if (operation == GameRequest::CARD_PREVIEW) {
        emit cardPreviewReady(cardEditorMap(document));
    } else {
        cardEditorDocument = document;
        emit cardDocumentChanged();
    }
    return true;
}

void GameCoreClient::replyFailed(int operation)
{
    // Records the failure at the given stage and marks the session Crashed, so the page sees the
    // launch end.
    const auto launchFailedAt = [this](const QString &stage) {
        recordLaunchFailure(stage, errorText, {}, {}, {});
        startPending = false;
        stateText = QStringLiteral("Crashed");
    };
    switch (operation) {
    case GameRequest::CATALOG:
        opening = false;
        finishCatalog(errorText);
        closeCore();
        break;
    case GameRequest::OPEN:
        // Only OPEN reports a launch failure; a failed OPEN_CORE just clears the session flags.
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
        // These requests fail the launch only while the start is still pending.
        if (attemptActive && startPending)
            launchFailedAt(QStringLiteral("preflight"));
        break;
    case GameRequest::CLOSE:
        releasing = true;
        releaseTimer.start(timings.releaseMs);
        break;
    case GameRequest::AUDIO:
        audioInFlight = false; // the values stay pending for a later flush
        break;
    case GameRequest::STOP:
        stopSent = false; // the user may ask again
        break;
    default:
        break;
    }
}

void GameCoreClient::handleInputLiveReply(const protocol::GameReply &reply, bool success)
{
    // A failure, or a success without an input reply, is reported as UNAVAILABLE with the core's
    // message or a default one.
    protocol::InputReply result = reply.has_input_reply() ? reply.input_reply() : protocol::InputReply();
    if (!success || !reply.has_input_reply()) {
        result.set_status(protocol::InputReply::UNAVAILABLE);
        result.set_message(reply.message().empty() ? std::string("Running input observation failed") : reply.message());
    }
    emit inputRelay.inputLiveResult(result);
    emit changed();
    emit commandFinished(GameRequest::INPUT_LIVE, success);
    // Deferred requests are flushed even after a failure, and no crosshair flush or launch
    // continuation follows.
    flushDeferred(true);
    flushAudio();
    collectDiagnostics();
    if (idleForRelease() && !catalogMode)
        closeCore();
}

void GameCoreClient::handleInputDocumentReply(const protocol::GameReply &reply, int operation, bool success)
{
    // Validity requires a successful reply carrying a profile, actions, defaults, a nonzero
    // revision and at most 256 keys; a save must also be saved and applied. Example: revision 0
    // makes it invalid.
    const bool present = success && reply.has_input_document();
    const protocol::GameInputDocument document = present ? reply.input_document() : protocol::GameInputDocument();
    bool valid = present && !document.profile().empty() && !document.actions().empty() && !document.defaults().empty()
        && document.revision() != 0 && document.keyboard_size() <= kMaxInputKeys;
    if (operation == GameRequest::INPUT_SAVE)
        valid = valid && document.saved() && document.applied();
    // The key list is built even for an invalid document, from an empty default document when none
    // arrived.
    QVariantList keyboard;
    for (const protocol::InputKey &key : document.keyboard())
        keyboard.append(QVariantMap{{QStringLiteral("usage"), key.usage()},
                                    {QStringLiteral("name"), QString::fromStdString(key.name())}});
    QString error;
    if (!valid)
        error = reply.message().empty() ? tr("Invalid input profile response.") : QString::fromStdString(reply.message());
    emit inputRelay.inputDocumentResult(operation, valid, QByteArray::fromStdString(document.profile()),
                             QByteArray::fromStdString(document.actions()), QByteArray::fromStdString(document.defaults()),
                             keyboard, document.revision(), document.saved(), document.applied(), error);
    emit changed();
    emit commandFinished(operation, valid);
}

void GameCoreClient::handleDiagnosticsReply(const protocol::GameReply &reply, bool success)
{
    // Starts as true so a failed reply, a missing record or a thrown error each end the evidence.
    bool finished = true;
    if (success && reply.has_diagnostic()) {
        try {
            // A false result leaves the evidence open for further pieces.
            finished = diagnostics.ingestDiagnostic(reply.diagnostic());
        } catch (const std::exception &error) {
            // A piece that does not fit ends the evidence; what arrived before it stays.
            diagnostics.setEvidenceError(QString::fromUtf8(error.what()));
        }
    } else {
        const QString message = QString::fromStdString(reply.message());
        diagnostics.setEvidenceError(message.isEmpty() ? QStringLiteral("Diagnostic service returned no record") : message);
    }
    if (finished) {
        attemptFailureRecorded = false;
        attemptEvidenceFinished = true;
    }
    emit changed();
    collectDiagnostics();
    // Unlike `handleReply`, this release does not check for catalogue mode.
    if (idleForRelease())
        closeCore();
}

} // namespace orvanel
