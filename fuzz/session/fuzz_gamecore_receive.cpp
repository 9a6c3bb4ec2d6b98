// The game core client's receive path on arbitrary bytes, as a misbehaving core could send them,
// without a socket: before the hello is accepted, while a service set-up is answered, and after the
// handshake, where events and the replies to a command of every operation are handled. Whatever
// arrives, the client must not crash, must keep its receive buffer within the limit, must read
// nothing more after a failure, and must keep views that hold to their bounds (a known state, the
// snapshot map's keys, at most 120 frame intervals, the evidence within 16 MiB).
//
// Input: one byte of set-up (bits 0-1 the stage, bit 2 the core settings session, bits 3-5 the size
// of the pieces the bytes arrive in, bit 6 a core that announced every optional report, bit 7 a
// launch attempt being recorded with its start pending), then the bytes the core sent. After the
// handshake a QUERY (id 2) is in flight, a START (id 3) awaits its reply, and a command of every
// operation waits under 10 plus the operation's value.

#include "fuzzsupport.h"
#include "gamecoreprobe.h"
#include "protocollog.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace orvanel;
using protocol::GameRequest;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv); // the client's timers and sockets want one
    // Launch records stay in memory: their state root lies below a plain file, so no session folder
    // can be made there (the user's state is never touched, and no input pays for disk writes).
    static QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("not-a-folder")));
    blocker.open(QIODevice::WriteOnly);
    qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(blocker.fileName() + QStringLiteral("/state")));
    ipc::installProtocolLogHandler();
    qInstallMessageHandler(fuzzsupport::quietMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t setup = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    GameCoreClient client;
    GameCoreClientProbe probe{client};
    client.configure(QString(), {}, {}, {}, true, QStringLiteral("igspc"));
    probe.currentGameId() = (setup & 4) ? QStringLiteral("@core") : QStringLiteral("igspc.rf5-m102cn");
    probe.helloCommandId() = 1;
    probe.lastCommandId() = 1;
    switch (setup & 3) {
    case 0: // waiting for the hello
        break;
    case 1: // waiting for the answer to the service set-up
        probe.handshakeDone() = true;
        probe.serviceInitialization() = true;
        probe.serviceInitializeId() = 2;
        probe.outstandingCommandId() = 2;
        probe.lastCommandId() = 2;
        break;
    default: // the session is open, a QUERY in flight (stage 3: under a service context)
        probe.handshakeDone() = true;
        probe.sessionOpen() = true;
        probe.keepSessionOpen() = true;
        probe.pendingCommands() = std::make_shared<QHash<quint64, int>>();
        probe.pendingCommands()->insert(2, GameRequest::QUERY);
        probe.pendingCommands()->insert(3, GameRequest::START);
        for (int operation = GameRequest::CATALOG; operation <= GameRequest::CROSSHAIR_ASSET; ++operation)
            probe.pendingCommands()->insert(quint64(10 + operation), operation);
        probe.outstandingCommandId() = 2;
        probe.lastCommandId() = 10 + GameRequest::CROSSHAIR_ASSET;
        if ((setup & 3) == 3) {
            probe.serviceInitialization() = true;
            probe.serviceContextId() = QStringLiteral("0123456789abcdef0123456789abcdef");
        }
        break;
    }

    if (setup & 64) {
        for (bool *flag : {&probe.cpuPolicyCapable(), &probe.performanceCapable(), &probe.cardRawExportCapable(),
                           &probe.diagnosticsCapability(), &probe.settingsReloadCapable(), &probe.windowPlacementCapable()})
            *flag = true;
        probe.cpuPolicyGameId() = probe.currentGameId();
    }
    if (setup & 128) {
        client.launchDiagnostics()->begin(probe.currentGameId(), QString());
        probe.attemptActive() = true;
        probe.attemptGameId() = probe.currentGameId();
        probe.startPending() = true;
        probe.launchStage() = QStringLiteral("preflight");
    }

    const qsizetype piece = qsizetype(1) << (((setup >> 3) & 7) * 2); // 1, 4, 16 ... 16384 bytes
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const bool failedBefore = probe.launchFailed();
        probe.receive(bytes.mid(at, piece));
        if (probe.receiveBuffer().size() > ipc::kMaxReceiveBuffer)
            std::abort();
        static const QStringList states{QStringLiteral("Stopped"), QStringLiteral("Starting"), QStringLiteral("Running"),
                                        QStringLiteral("Stopping"), QStringLiteral("Crashed")};
        if (!states.contains(client.state()) || client.snapshot().size() != 24
            || client.outputs().size() != probe.lastSnapshot().outputs_size() || client.frameIntervals().size() > 120
            || client.launchDiagnostics()->evidenceBytes() > quint64(LaunchDiagnostics::kMaxEvidenceBytes))
            std::abort();
        if (probe.launchFailed() && !failedBefore) {
            // A failure ends the conversation: nothing buffered is looked at again.
            if (!probe.receiveBuffer().isEmpty())
                std::abort();
            break;
        }
    }
    return 0;
}
