#pragma once

// A look inside the input service client, live input and the editing session for tests and the
// reply fuzzer: members by reference, and private steps called directly, so that a reply path can
// be driven with bytes or replies instead of a process.

#include "coreinputclient.h"
#include "coreinputsession.h"
#include "liveinput.h"

namespace orvanel {

#define ORVANEL_PROBE(member)                                                                                         \
    auto &member() { return c.m_##member; }

struct CoreInputClientProbe {
    CoreInputClient &c;

    ORVANEL_PROBE(receiveBuffer)
    ORVANEL_PROBE(pendingRequestId)
    ORVANEL_PROBE(requestCounter)
    ORVANEL_PROBE(pendingOperation)
    ORVANEL_PROBE(sessionId)
    ORVANEL_PROBE(handshakeDone)
    ORVANEL_PROBE(initializationPending)
    ORVANEL_PROBE(serviceInitialization)
    ORVANEL_PROBE(serviceContextId)
    ORVANEL_PROBE(nativeChoiceSupported)
    ORVANEL_PROBE(aimSupported)
    ORVANEL_PROBE(positionSupported)
    ORVANEL_PROBE(requestedChoice)
    ORVANEL_PROBE(closing)
    ORVANEL_PROBE(expectedCoreId)
    ORVANEL_PROBE(responseTimer)

    // The receive path on bytes, as if they had come from the socket; false once the client failed.
    bool receive(const QByteArray &bytes) { return c.receive(bytes); }
};

struct LiveInputProbe {
    LiveInput &c;

    ORVANEL_PROBE(pendingSubject)
    ORVANEL_PROBE(failedDevices)
    ORVANEL_PROBE(deviceDetails)
    ORVANEL_PROBE(monitoredDevices)
    ORVANEL_PROBE(rotation)
    ORVANEL_PROBE(ticket)
    ORVANEL_PROBE(staleTicket)
    ORVANEL_PROBE(pointerPreview)
    ORVANEL_PROBE(queuedRequest)
    ORVANEL_PROBE(pollTimer)
    ORVANEL_PROBE(inventory)
    ORVANEL_PROBE(focused)
    ORVANEL_PROBE(selectedDevice)
    ORVANEL_PROBE(currentObservation)
};

struct CoreInputSessionProbe {
    CoreInputSession &c;

    ORVANEL_PROBE(busy)
    ORVANEL_PROBE(loaded)
    ORVANEL_PROBE(opening)
    ORVANEL_PROBE(submitted)
    ORVANEL_PROBE(submitPending)
    ORVANEL_PROBE(transactionAssignments)
    ORVANEL_PROBE(assignments)
    ORVANEL_PROBE(document)
    ORVANEL_PROBE(closePending)

    void requestProfile() { c.requestProfile(); }
};

#undef ORVANEL_PROBE

} // namespace orvanel
