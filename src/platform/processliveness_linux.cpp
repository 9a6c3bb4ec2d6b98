#include "processliveness.h"

#include "processstat.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace orvanel::platform {
namespace {

// The kernel derives the boot time from the clock and the uptime, so it moves by a second or so
// with clock adjustments; a process id is never reused within such a short time.
constexpr qint64 kStartTimeSlackMs = 2000;

QByteArray readProcFile(const QByteArray &path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // /proc files report a size of 0; they are small, so a bounded read takes them whole.
    return file.read(64 * 1024);
}

std::optional<qint64> bootTimeSeconds()
{
    const QByteArray stat = readProcFile("/proc/stat");
    for (const QByteArray &line : stat.split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
            if (ok)
                return seconds;
        }
    }
    return std::nullopt;
}

QDateTime startTimeOf(const ProcessStat &stat)
{
    const std::optional<qint64> boot = bootTimeSeconds();
    const long ticksPerSecond = processClockTicksPerSecond();
    if (!boot || ticksPerSecond <= 0)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(*boot * 1000 + qint64(stat.startTicks * 1000 / quint64(ticksPerSecond)), Qt::UTC);
}

bool validPid(qint64 pid)
{
    return pid > 0 && pid <= INT_MAX;
}

} // namespace

QDateTime processStartTime(qint64 pid)
{
    if (!validPid(pid))
        return QDateTime();
    const std::optional<ProcessStat> stat = readProcessStat(pid);
    return stat ? startTimeOf(*stat) : QDateTime();
}

ProcessLiveness processLiveness(qint64 pid, const QDateTime &runningAt)
{
    if (!validPid(pid))
        return ProcessLiveness::Gone;
    bool otherUser = false;
    if (::kill(pid_t(pid), 0) != 0) {
        if (errno != EPERM)
            return ProcessLiveness::Gone;
        otherUser = true;
    }
    const std::optional<ProcessStat> stat = readProcessStat(pid);
    if (!stat) {
        // /proc mounted with hidepid hides other users' processes: the id is taken, but by whom
        // cannot be told.
        return otherUser ? ProcessLiveness::Inaccessible : ProcessLiveness::Running;
    }
    // An ended child that its parent has not reaped yet still holds its id.
    if (stat->state == 'Z' || stat->state == 'X')
        return ProcessLiveness::Gone;
    if (runningAt.isValid()) {
        const QDateTime started = startTimeOf(*stat);
        if (started.isValid() && started.toMSecsSinceEpoch() > runningAt.toMSecsSinceEpoch() + kStartTimeSlackMs)
            return ProcessLiveness::Gone;
    }
    return ProcessLiveness::Running;
}

} // namespace orvanel::platform
