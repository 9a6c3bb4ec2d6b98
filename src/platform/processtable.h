#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// What the statistics sampler reads of the system's processes, behind an interface so that tests
// can stand in a table of their own (a reused process id, a reading that fails).
namespace orvanel::platform {

// The times of one process.
struct ProcessTimes {
    // When the process started, in a unit of the platform's own; a later process that reuses the
    // id has another value.
    quint64 creationTime = 0;
    double cpuSeconds = 0; // user plus kernel time
};

// One process as far as it could be read.
struct ProcessReading {
    std::optional<quint64> memoryBytes; // resident memory
    std::optional<ProcessTimes> times;
};

class ProcessTable
{
public:
    virtual ~ProcessTable() = default;

    // Every process of the system with its parent's id, in no particular order; nullopt when the
    // system's list cannot be read at all.
    virtual std::optional<std::vector<std::pair<qint64, qint64>>> parents() = 0;
    // One process; nullopt when it cannot be opened (it has ended, or may not be inspected).
    virtual std::optional<ProcessReading> read(qint64 pid) = 0;
};

// The running system's table.
ProcessTable &systemProcessTable();

} // namespace orvanel::platform
