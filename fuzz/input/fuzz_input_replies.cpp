// The input service client's receive path and live input's acceptance of what it passes on, on
// arbitrary bytes as a misbehaving input service could send them, without a process: frames are
// decoded, checked as hello, initialisation reply or input reply, and catalogue, device and monitor
// replies reach live input. Whatever arrives, nothing may crash, the receive buffer stays within its
// bound, a failure leaves nothing buffered, and what live input keeps stays within its limits.
//
// Input: one byte of set-up (bits 0-1 the stage: hello, initialisation reply, open session, open
// session under a service context; bits 2-5 the operation in flight; bits 6-7 the size of the pieces
// the bytes arrive in), then the bytes the service sent. The input's length picks the rest: odd
// lengths await the watched device's reply instead of the selected one's, and bit 1 of the length
// gives the service the native input choice capability.

#include "frame.h"
#include "fuzzsupport.h"
#include "inputprobes.h"
#include "protocollog.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace orvanel;
using fuzzsupport::check;
using protocol::InputRequest;

namespace {

const InputRequest::Operation kOperations[16] = {
    InputRequest::OPEN,        InputRequest::PROFILE,      InputRequest::ACTIONS,       InputRequest::DEFAULTS,
    InputRequest::CATALOG,     InputRequest::APPLY,        InputRequest::SAVE,          InputRequest::CLOSE,
    InputRequest::DEVICE,      InputRequest::MONITOR,      InputRequest::LEARN_BEGIN,   InputRequest::LEARN_POLL,
    InputRequest::LEARN_CANCEL, InputRequest::MIDI_PORT,   InputRequest::ASSIGN,        InputRequest::POINTER_PREVIEW,
};

// What live input keeps must stay within the limits of its replies.
void checkLive(const LiveInput &live)
{
    const protocol::InputCatalog &inventory = live.inventory();
    check(inventory.devices_size() <= 64 && inventory.roles_size() <= 64 && inventory.midi_ports_size() <= 64
          && inventory.midi_endpoints_size() <= 64);
    for (const quint64 id : {quint64(1), quint64(2), quint64(3)}) {
        if (const protocol::InputDevice *device = live.device(id))
            check(device->elements_size() <= 8192 && device->id() == id);
        if (const protocol::InputMonitor *monitor = live.observation(id)) {
            check(monitor->samples_size() <= 32);
            for (const protocol::InputCoordinateSample &sample : monitor->samples())
                check(std::isfinite(sample.value()) && std::isfinite(sample.total()) && std::abs(sample.total()) <= 1e12
                      && sample.element().kind() >= 2 && sample.element().kind() <= 4);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv); // the client's timers and sockets want one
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
    const InputRequest::Operation operation = kOperations[(setup >> 2) & 15];

    CoreInputClient client;
    LiveInput live(&client, [] { return true; });
    CoreInputClientProbe probe{client};
    LiveInputProbe liveProbe{live};
    liveProbe.pollTimer().stop();

    // Live input knows devices 1 to 3, looks at 2 and watches 3.
    for (const quint64 id : {quint64(1), quint64(2), quint64(3)})
        liveProbe.inventory().add_devices()->set_id(id);
    liveProbe.focused() = true;
    liveProbe.selectedDevice() = 2;
    liveProbe.monitoredDevices() = {3};
    liveProbe.pendingSubject() = (size & 1) ? 3 : 2;

    probe.expectedCoreId() = QStringLiteral("orvanel.mock");
    probe.requestCounter() = 1;
    probe.pendingRequestId() = 1;
    probe.pendingOperation() = operation;
    switch (setup & 3) {
    case 0: // waiting for the hello
        break;
    case 1: // waiting for the answer to INITIALIZE
        probe.handshakeDone() = true;
        probe.serviceInitialization() = true;
        probe.initializationPending() = true;
        break;
    default: // a session is open (stage 3: under a service context)
        probe.handshakeDone() = true;
        probe.sessionId() = operation == InputRequest::OPEN ? 0 : 9;
        probe.nativeChoiceSupported() = (size & 2) != 0;
        if ((setup & 3) == 3) {
            probe.serviceInitialization() = true;
            probe.serviceContextId() = QStringLiteral("0123456789abcdef0123456789abcdef");
        }
        break;
    }

    const qsizetype piece = qsizetype(1) << (((setup >> 6) & 3) * 4); // 1, 16, 256 or 4096 bytes
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const bool failedBefore = client.hasFailed();
        probe.receive(bytes.mid(at, piece));
        check(probe.receiveBuffer().size() <= ipc::kMaxReceiveBuffer);
        checkLive(live);
        if (client.hasFailed() && !failedBefore) {
            check(probe.receiveBuffer().isEmpty());
            break;
        }
    }
    return 0;
}
