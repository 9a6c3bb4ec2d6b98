#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// The kernel's status line of one process ("/proc/<pid>/stat"): what the liveness check and the
// statistics sampler read of it.
namespace orvanel::platform {

struct ProcessStat {
    char state = '?';
    qint64 parentPid = 0;
    quint64 userTicks = 0;   // clock ticks spent in user mode
    quint64 systemTicks = 0; // and in kernel mode
    quint64 startTicks = 0;  // when the process started, in clock ticks after boot
};

// Parses the line as the kernel writes it; nullopt for anything else. The command name in
// parentheses may hold spaces, parentheses and line feeds: the fields that matter follow the last
// closing parenthesis.
std::optional<ProcessStat> parseProcessStat(QByteArrayView text);

// The line of a running process, parsed; nullopt when the process is gone or cannot be read.
std::optional<ProcessStat> readProcessStat(qint64 pid);

// Clock ticks per second of the times above.
long processClockTicksPerSecond();

} // namespace orvanel::platform
