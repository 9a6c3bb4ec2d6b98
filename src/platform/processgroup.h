#pragma once

class QProcess;

namespace orvanel::platform {

// Cores run in a process group of their own, so that stopping a core also reaches every helper it
// started. Call before QProcess::start; the child leaves our group right after fork.
void useOwnProcessGroup(QProcess &process);

// Asks a running child's group to stop (the polite stop: SIGTERM). Does nothing when the child is
// not running.
void terminateProcessGroup(const QProcess &process);

// Ends a running child's group at once (SIGKILL), the child included even if it never managed to
// leave our group. Does nothing when the child is not running: once the child has been reaped its
// id may belong to someone else.
void killProcessGroup(QProcess &process);

} // namespace orvanel::platform
