#pragma once

// A look inside the input service client for tests and the reply fuzzer: members by reference, and private steps called directly, so that a reply path can
// be driven with bytes or replies instead of a process.

#include "coreinputclient.h"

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
    ORVANEL_PROBE(requestedChoice)
    ORVANEL_PROBE(closing)
    ORVANEL_PROBE(expectedCoreId)
    ORVANEL_PROBE(responseTimer)

    // The receive path on bytes, as if they had come from the socket; false once the client failed.
    bool receive(const QByteArray &bytes) { return c.receive(bytes); }
};

#undef ORVANEL_PROBE

} // namespace orvanel
