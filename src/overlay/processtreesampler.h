#pragma once

#include <QHash>
#include <QtGlobal>

#include <functional>

namespace orvanel {

namespace platform {
class ProcessTable;
}

// One process of one pass.
struct ProcessCpuSample {
    quint64 creationTime = 0; // tells a process from a later one that reuses its id
    double cpuSeconds = 0;    // user plus kernel time
    friend bool operator==(const ProcessCpuSample &, const ProcessCpuSample &) = default;
};

// What the sampler keeps of one core between passes; the caller holds one per core.
struct ProcessTreeState {
    QHash<qint64, ProcessCpuSample> samples; // the processes of the previous pass whose times were read
    qint64 pid = 0;                          // the root of the previous pass; 0 when none
    double sampledAt = 0;                    // steady-clock seconds of the previous pass; 0 when none

    void clear()
    {
        samples.clear();
        pid = 0;
        sampledAt = 0;
    }
};

// The result of one pass; every member is -1 when it cannot be given.
struct ProcessTreeSample {
    double memoryMiB = -1;      // resident memory of the tree's processes
    double cpuPercent = -1;     // of one logical processor: two busy processors give 200
    double elapsedSeconds = -1; // since the previous pass
    double cpuSeconds = -1;     // that the tree used since the previous pass
    friend bool operator==(const ProcessTreeSample &, const ProcessTreeSample &) = default;
};

// Measures a core's process together with every process descended from it (its workers): memory
// at once, CPU from the second pass on. Nothing is reported; what cannot be measured is -1.
ProcessTreeSample sampleProcessTree(ProcessTreeState &state, qint64 rootPid);

// The same over a given process table and clock (steady seconds), for tests.
ProcessTreeSample sampleProcessTree(ProcessTreeState &state, qint64 rootPid, platform::ProcessTable &table,
                                    const std::function<double()> &nowSeconds);

} // namespace orvanel
