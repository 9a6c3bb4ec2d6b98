#include "processtable.h"

#include "processstat.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace orvanel::platform {
namespace {

std::optional<quint64> residentBytes(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "size resident shared text lib data dt", in pages.
    const QList<QByteArray> fields = file.read(512).simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const quint64 pages = fields.at(1).toULongLong(&ok);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!ok || pageSize <= 0)
        return std::nullopt;
    return pages * quint64(pageSize);
}

// A folder name of /proc that names a process.
std::optional<qint64> processId(const char *name)
{
    if (*name < '1' || *name > '9')
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(name, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0 || value > INT_MAX)
        return std::nullopt;
    return qint64(value);
}

// /proc: the parents from every process's status line, memory from "statm", the times from the
// status line (a process's start time tells it from a later one under the same id).
class ProcFileTable final : public ProcessTable
{
public:
    std::optional<std::vector<std::pair<qint64, qint64>>> parents() override
    {
        DIR *folder = ::opendir("/proc");
        if (!folder)
            return std::nullopt;
        std::vector<std::pair<qint64, qint64>> result;
        while (const dirent *entry = ::readdir(folder)) {
            const std::optional<qint64> pid = processId(entry->d_name);
            if (!pid)
                continue;
            // A process that ended since the listing is simply not in the table.
            if (const std::optional<ProcessStat> stat = readProcessStat(*pid))
                result.emplace_back(*pid, stat->parentPid);
        }
        ::closedir(folder);
        return result;
    }

    std::optional<ProcessReading> read(qint64 pid) override
    {
        const std::optional<ProcessStat> stat = readProcessStat(pid);
        // An ended child that its parent has not reaped yet holds its id but nothing else.
        if (!stat || stat->state == 'Z' || stat->state == 'X')
            return std::nullopt;
        ProcessReading reading;
        reading.memoryBytes = residentBytes(pid);
        const long ticks = processClockTicksPerSecond();
        if (ticks > 0)
            reading.times = ProcessTimes{stat->startTicks, double(stat->userTicks + stat->systemTicks) / double(ticks)};
        return reading;
    }
};

} // namespace

ProcessTable &systemProcessTable()
{
    static ProcFileTable table;
    return table;
}

} // namespace orvanel::platform
