#pragma once

#include <QLoggingCategory>

namespace orvanel::ipc {

Q_DECLARE_LOGGING_CATEGORY(lcIpc)

// Routes the protocol runtime's own log lines (an invalid UTF-8 string written or refused, for
// instance) into the category "orvanel.ipc", so they reach the run journal instead of bare stderr.
// Idempotent and thread-safe; the codec calls it before its first use of the runtime.
void installProtocolLogHandler();

} // namespace orvanel::ipc
