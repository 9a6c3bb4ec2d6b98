/*
 * Gives tests and the receive-path fuzzer direct reach into a GameCoreClient through a probe that
 * holds a reference to it. A macro generates one accessor per member, each returning a mutable
 * reference, so a test can read state or set it to arrange a situation, as UnwiredClient does with
 * the hello and command ids. receive() feeds bytes into the same admission check, buffer and parse
 * step that socket data uses, so frames can be injected without a connection. The remaining
 * methods forward to the client's private steps one to one. The probe owns nothing and must not
 * outlive its client.
 */
#pragma once

// A look inside a GameCoreClient for tests and the receive-path fuzzer: its members by reference
// (read and written), its private steps, and the receive path fed with bytes instead of a socket.

#include "gamecoreclient.h"
#include "frame.h"

namespace orvanel {

struct GameCoreClientProbe {
    // A plain reference: the probe neither copies nor owns the client, and is valid only while the
    // client lives.
    GameCoreClient &c;

// The deduced auto& return type refers to the member itself, so assigning through an accessor
// writes into the client. The #undef below keeps the macro name out of every file that includes
// this header.
#define ORVANEL_PROBE(member)                                                                                         \
    auto &member() { return c.member; }
    ORVANEL_PROBE(systemName)
    ORVANEL_PROBE(coreProgram)
    ORVANEL_PROBE(currentGameId)
    ORVANEL_PROBE(captureDirectory)
    ORVANEL_PROBE(windowPlacement)
    ORVANEL_PROBE(endpoint)
    ORVANEL_PROBE(sessionToken)
    ORVANEL_PROBE(errorText)
    ORVANEL_PROBE(stateText)
    ORVANEL_PROBE(launchStage)
    ORVANEL_PROBE(pendingOpenGame)
    ORVANEL_PROBE(pendingInputGame)
    ORVANEL_PROBE(pendingNativeOptions)
    ORVANEL_PROBE(handshakeDone)
    ORVANEL_PROBE(sessionOpen)
    ORVANEL_PROBE(opening)
    ORVANEL_PROBE(releasing)
    ORVANEL_PROBE(launchFailed)
    ORVANEL_PROBE(launchPending)
    ORVANEL_PROBE(startPending)
    ORVANEL_PROBE(keepSessionOpen)
    ORVANEL_PROBE(shuttingDown)
    ORVANEL_PROBE(maintenanceMode)
    ORVANEL_PROBE(catalogMode)
    ORVANEL_PROBE(attemptActive)
    ORVANEL_PROBE(attemptFailureRecorded)
    ORVANEL_PROBE(attemptEvidenceFinished)
    ORVANEL_PROBE(attemptGameId)
    ORVANEL_PROBE(serviceInitialization)
    ORVANEL_PROBE(serviceInitializeId)
    ORVANEL_PROBE(serviceContextId)
    ORVANEL_PROBE(helloCommandId)
    ORVANEL_PROBE(lastCommandId)
    ORVANEL_PROBE(outstandingCommandId)
    ORVANEL_PROBE(pendingCommands)
    ORVANEL_PROBE(deferredRequest)
    ORVANEL_PROBE(receiveBuffer)
    ORVANEL_PROBE(lastSnapshot)
    ORVANEL_PROBE(lastEvent)
    ORVANEL_PROBE(cardEditorDocument)
    ORVANEL_PROBE(requestedVolume)
    ORVANEL_PROBE(requestedMuted)
    ORVANEL_PROBE(audioPending)
    ORVANEL_PROBE(audioInFlight)
    ORVANEL_PROBE(overlayVersion)
    ORVANEL_PROBE(processId)
    ORVANEL_PROBE(memoryMegabytes)
    ORVANEL_PROBE(cpuPolicyGameId)
    ORVANEL_PROBE(cpuPolicyRequested)
    ORVANEL_PROBE(providersEnabled)
    ORVANEL_PROBE(forceStopIssued)
    ORVANEL_PROBE(stopSent)
    ORVANEL_PROBE(cpuPolicyReportMap)
    ORVANEL_PROBE(crosshairAppearances)
    ORVANEL_PROBE(windowPlacementCapable)
    ORVANEL_PROBE(cpuPolicyCapable)
    ORVANEL_PROBE(crosshairCapable)
    ORVANEL_PROBE(nativeIdentifiersCapable)
    ORVANEL_PROBE(diagnosticsCapability)
    ORVANEL_PROBE(cardEditorCapable)
    ORVANEL_PROBE(cardDeleteCapable)
    ORVANEL_PROBE(cardRawExportCapable)
    ORVANEL_PROBE(settingsReloadCapable)
    ORVANEL_PROBE(inputReloadCapable)
    ORVANEL_PROBE(inputPositionCapable)
    ORVANEL_PROBE(liveInputCapable)
    ORVANEL_PROBE(aimCapable)
    ORVANEL_PROBE(aimTestCapable)
    ORVANEL_PROBE(liveCrosshairCapable)
    ORVANEL_PROBE(performanceCapable)
    ORVANEL_PROBE(stopClock)
    ORVANEL_PROBE(stopProcessId)
    ORVANEL_PROBE(process)
    ORVANEL_PROBE(socket)
    ORVANEL_PROBE(overlaySurface)
    ORVANEL_PROBE(commandDeadlineTimer)
    ORVANEL_PROBE(releaseTimer)
    ORVANEL_PROBE(snapshotPollTimer)
    ORVANEL_PROBE(connectRetryTimer)
    ORVANEL_PROBE(catalogRefreshPending)
    ORVANEL_PROBE(catalogValidating)
    ORVANEL_PROBE(catalogReuseEnabled)
    ORVANEL_PROBE(catalogReuse)
    ORVANEL_PROBE(catalogDirectory)
    ORVANEL_PROBE(nativeGameIds)
    ORVANEL_PROBE(catalogMediaKeys)
    ORVANEL_PROBE(crosshairAssetQueue)
    ORVANEL_PROBE(crosshairsPrepared)
    ORVANEL_PROBE(crosshairFlushPending)
    ORVANEL_PROBE(stateDirectory)
    ORVANEL_PROBE(packageDirectory)
    ORVANEL_PROBE(workDirectory)
    ORVANEL_PROBE(serviceResources)
    ORVANEL_PROBE(gamePackages)
    ORVANEL_PROBE(crosshairProfiles)
#undef ORVANEL_PROBE

    QString ipcFolder() const { return c.ipcDirectory ? c.ipcDirectory->path() : QString(); }
    // Returns -1 when no command deadline is running, else the timer's interval in ms, so a test
    // can tell "no deadline" from any real one.
    int deadlineMs() const { return c.commandDeadlineTimer.isActive() ? c.commandDeadlineTimer.interval() : -1; }

    // The receive path without a socket: the bytes as if they had just become readable.
    void receive(const QByteArray &bytes)
    {
        // The size is offered to the client's admission check first; if it refuses, the bytes are
        // dropped before they reach the buffer or the parser.
        if (!c.admitReceived(bytes.size()))
            return;
        // Appended after any bytes already in the buffer, then processReceived parses from the
        // buffer as it would after a socket read.
        c.receiveBuffer += bytes;
        c.processReceived();
    }
    // Encodes the envelope as a frame under the given id, then takes the byte path above,
    // admission check included.
    void receive(const protocol::Envelope &envelope, std::uint64_t id) { receive(ipc::encodeFrame(envelope, id)); }

    bool send(const protocol::GameRequest &request, bool concurrent) { return c.send(request, concurrent); }
    void fail(const QString &message, const QString &code) { c.fail(message, code); }
    bool open(const QString &game) { return c.open(game); }
    void closeCore() { c.closeCore(); }
    void continueLaunch() { c.continueLaunch(); }
    QVariantMap catalogEntry(const protocol::InstalledGame &game) const { return c.catalogEntry(game); }
    QVariantMap cardEditorMap(const protocol::CardEditorDocument &document) const { return c.cardEditorMap(document); }
    void prepareCrosshairs() { c.prepareCrosshairs(); }
    void recordLaunchFailure(const QString &stage, const QString &message)
    {
        // The three trailing arguments are passed empty, so a test supplies only the stage and
        // message.
        c.recordLaunchFailure(stage, message, {}, {}, {});
    }
};

} // namespace orvanel
