/*
 * Scans a server hello's protobuf capability list for service initialisation; a single stateless
 * function.
 */
#include "handshake.h"

#include <algorithm>

namespace orvanel::ipc {

bool helloSupportsServiceInitialization(const protocol::ServerHello &hello)
{
    return std::any_of(hello.capabilities().begin(), hello.capabilities().end(), [](const protocol::Capability &entry) {
        return entry.id() == "service.initialization" && entry.version() == 1;
    });
}

} // namespace orvanel::ipc
