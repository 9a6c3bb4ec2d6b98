#include "processgroup.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace orvanel::platform {
namespace {

void signalGroup(const QProcess &process, int signal)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
    // The child is not reaped while QProcess still reports it running, so its id (and with it
    // the group id) cannot have been reused.
    ::kill(-pid_t(pid), signal);
}

} // namespace

void useOwnProcessGroup(QProcess &process)
{
    // Runs in the forked child before exec: only async-signal-safe calls here.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void terminateProcessGroup(const QProcess &process)
{
    signalGroup(process, SIGTERM);
}

void killProcessGroup(QProcess &process)
{
    signalGroup(process, SIGKILL);
    // Covers a child that died before setpgid or was started without its own group.
    process.kill();
}

} // namespace orvanel::platform
