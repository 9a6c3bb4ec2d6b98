// The commands that steer a running session: stop, force stop, shutdown, audio, windows, outputs,
// native options, patches and card readers; and what the client does on its own around them: the
// release of an idle core and the collection of a failed launch's evidence.
#include "gamecoreclient.h"

#include "processgroup.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvanel {

using protocol::GameRequest;

namespace {

constexpr int kMaxVolume = 400;
constexpr int kLastWindow = 3;
constexpr int kLastSd1View = 3;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

bool GameCoreClient::idle() const
{
    // A QUERY or INPUT_LIVE in flight runs in the background: one command may wait behind it.
    return !opening && !deferredRequest && (outstandingCommandId == 0 || backgroundCommandPending());
}

bool GameCoreClient::strictlyIdle() const
{
    return !opening && !releasing && !deferredRequest && outstandingCommandId == 0;
}

void GameCoreClient::stop()
{
    if (!active() || stopSent)
        return;
    if (process.state() != QProcess::NotRunning && !stopRequested()) {
        stopProcessId = process.processId();
        stopClock = monotonicMs();
        forceStopTimer.start(timings.forceStopMs);
    }
    if (recordedAttempt())
        diagnostics.appendEvent(QStringLiteral("stop-request"), QStringLiteral("user-or-owner"), {});
    launchPending = false;
    pendingNativeOptions.clear();
    if (!handshakeDone || opening) {
        // Nothing to tell the core yet; once its session opens it is idle and is released. A core
        // still being probed is never started.
        if (probing)
            cancelServiceProbe();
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

bool GameCoreClient::forceStop()
{
    if (!forceStopAvailable())
        return false;
    forceStopIssued = true;
    releasing = true;
    keepSessionOpen = false;
    launchPending = false;
    forceStopTimer.stop();
    if (recordedAttempt())
        diagnostics.appendEvent(QStringLiteral("force-stop"), QStringLiteral("user-request"),
                                {{QStringLiteral("pid"), qint64(process.processId())}});
    platform::killProcessGroup(process);
    emit changed();
    return true;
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

void GameCoreClient::setAudio(int volume, bool muted)
{
    if (!ready() || coreSettings() || volume < 0 || volume > kMaxVolume)
        return;
    requestedVolume = volume;
    requestedMuted = muted;
    audioPending = true;
    errorText.clear();
    flushAudio();
    // The page follows the user at once; the core's answer confirms it later.
    emit snapshotChanged();
    emit changed();
}

void GameCoreClient::flushAudio()
{
    // At most one AUDIO in flight: values asked for meanwhile wait for its answer and go next.
    if (!audioPending || !strictlyIdle() || !sessionOpen || !errorText.isEmpty())
        return;
    GameRequest audio = request(GameRequest::AUDIO);
    audio.set_volume(quint32(requestedVolume));
    audio.set_muted(requestedMuted);
    sentVolume = requestedVolume;
    sentMuted = requestedMuted;
    audioInFlight = true;
    send(audio, false);
}

void GameCoreClient::setFullscreen(bool value)
{
    if (!ready() || !idle() || !(active() || coreSettings()))
        return;
    // A running game switches its window; the core-wide session stores the start-up mode.
    GameRequest command = request(active() ? GameRequest::WINDOW : GameRequest::DISPLAY);
    command.set_fullscreen(value);
    send(command, false);
}

void GameCoreClient::foreground()
{
    if (!ready() || !active())
        return;
    GameRequest command = request(GameRequest::WINDOW);
    command.set_foreground(true);
    send(command, true);
}

void GameCoreClient::setWindowFullscreen(int index, bool fullscreen)
{
    if (systemName != QLatin1String("konami-viper") || !ready() || !active() || index < 0 || index > kLastWindow)
        return;
    GameRequest command = request(GameRequest::WINDOW);
    command.set_slot(quint32(index));
    command.set_fullscreen(fullscreen);
    send(command, false);
}

void GameCoreClient::setSd1View(int mode)
{
    if (!ready() || !idle() || !lastSnapshot.sd1_view_supported() || mode < 0 || mode > kLastSd1View)
        return;
    GameRequest command = request(GameRequest::SD1_VIEW);
    command.set_sd1_view(quint32(mode));
    send(command, false);
}

void GameCoreClient::setOutput(const QString &id)
{
    if (!ready() || !idle() || !coreSettings())
        return;
    GameRequest command = request(GameRequest::OUTPUT);
    command.set_output_id(utf8(id));
    send(command, false);
}

void GameCoreClient::refreshOutputs()
{
    if (!ready() || !idle() || !coreSettings())
        return;
    send(request(GameRequest::OUTPUTS), false);
}

void GameCoreClient::setNativeOptions(const QVariantMap &values)
{
    // While a game runs only the audio smoothing may change, on its own.
    const bool runtimeChange = values.size() == 1 && values.contains(QStringLiteral("audioStretch"));
    if (!ready() || (active() && !runtimeChange) || lastSnapshot.native_options().empty())
        return;
    GameRequest command = request(GameRequest::NATIVE_OPTIONS);
    command.set_native_options(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact).toStdString());
    send(command, false);
}

void GameCoreClient::savePatches(const QStringList &ids)
{
    GameRequest command = request(GameRequest::PATCHES);
    for (const QString &id : ids)
        command.add_patches(utf8(id));
    send(command, false);
}

void GameCoreClient::setReaders(bool enabled, const QStringList &cards)
{
    GameRequest command = request(GameRequest::READERS);
    command.set_readers_enabled(enabled);
    for (const QString &card : cards)
        command.add_cards(utf8(card));
    send(command, false);
}

void GameCoreClient::insertCard(int slot, const QString &card)
{
    if (slot < 0 || slot >= lastSnapshot.readers_size())
        return;
    // The two revisions go back as the core gave them: they tell it which reader state the user saw.
    GameRequest command = request(GameRequest::INSERT);
    command.set_slot(quint32(slot));
    command.set_card(utf8(card));
    command.set_readers_revision(lastSnapshot.readers_revision());
    command.set_reader_revision(lastSnapshot.readers(slot).revision());
    send(command, false);
}

void GameCoreClient::ejectCard(int slot)
{
    if (slot < 0 || slot >= lastSnapshot.readers_size())
        return;
    GameRequest command = request(GameRequest::EJECT);
    command.set_slot(quint32(slot));
    command.set_readers_revision(lastSnapshot.readers_revision());
    command.set_reader_revision(lastSnapshot.readers(slot).revision());
    send(command, false);
}

void GameCoreClient::refresh()
{
    requestSnapshot(true);
}

void GameCoreClient::closeCore()
{
    if (!processRunning() || releasing)
        return;
    if (active() || outstandingCommandId != 0)
        return;
    collectDiagnostics();
    if (outstandingCommandId != 0)
        return; // the evidence first; the reply path comes back here
    if (probing) {
        cancelServiceProbe();
    } else if (!handshakeDone || serviceInitializeId != 0) {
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
        // Piece by piece: each reply brings the next request, from where the evidence stands.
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

} // namespace orvanel
