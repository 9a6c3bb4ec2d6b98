#pragma once

#include "orvanel_protocol.pb.h"

#include <QtGlobal>

namespace orvanel::ipc {

// The protocol major version both ends speak.
inline constexpr quint32 kProtocolMajor = 1;

// True when the hello lists "service.initialization" at exactly version 1 (another version counts
// as absent; names match exactly, letter case included).
bool helloSupportsServiceInitialization(const protocol::ServerHello &hello);

} // namespace orvanel::ipc
