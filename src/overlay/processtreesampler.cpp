#include "processtreesampler.h"

#include "platform/processtable.h"

#include <chrono>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvanel {
namespace {

constexpr double kBytesPerMiB = 1048576.0;

double steadySeconds()
{
    // Only differences count, so the clock's epoch is of no concern.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The root and every process below it. The children of each process are indexed once, so the
// walk visits each process once however deep the chain is; a process is taken only the first
// time it is reached, so a parent loop (ids reused in between) cannot make it go round.
std::vector<qint64> treeOf(qint64 root, const std::vector<std::pair<qint64, qint64>> &parents)
{
    std::unordered_map<qint64, qint64> parentOf;
    parentOf.reserve(parents.size());
    // A later entry for the same id replaces an earlier one.
    for (const auto &[child, parent] : parents)
        parentOf[child] = parent;
    std::unordered_multimap<qint64, qint64> children;
    children.reserve(parentOf.size());
    for (const auto &[child, parent] : parentOf)
        children.emplace(parent, child);

    std::vector<qint64> members{root};
    std::unordered_set<qint64> seen{root};
    std::deque<qint64> queue{root};
    while (!queue.empty()) {
        const qint64 parent = queue.front();
        queue.pop_front();
        const auto [begin, end] = children.equal_range(parent);
        for (auto it = begin; it != end; ++it) {
            if (seen.insert(it->second).second) {
                members.push_back(it->second);
                queue.push_back(it->second);
            }
        }
    }
    return members;
}

} // namespace

ProcessTreeSample sampleProcessTree(ProcessTreeState &state, qint64 rootPid)
{
    return sampleProcessTree(state, rootPid, platform::systemProcessTable(), steadySeconds);
}

ProcessTreeSample sampleProcessTree(ProcessTreeState &state, qint64 rootPid, platform::ProcessTable &table,
                                    const std::function<double()> &nowSeconds)
{
    if (rootPid < 1) {
        state.clear();
        return {};
    }
    if (rootPid != state.pid) {
        state.samples.clear();
        state.sampledAt = 0;
    }
    state.pid = rootPid;
    const double now = nowSeconds();

    const std::optional<std::vector<std::pair<qint64, qint64>>> parents = table.parents();
    if (!parents) {
        state.clear();
        return {};
    }

    quint64 memoryTotal = 0;
    double cpuDelta = 0;
    bool memorySeen = false;
    bool deltaSeen = false;
    QHash<qint64, ProcessCpuSample> samples;
    for (const qint64 pid : treeOf(rootPid, *parents)) {
        const std::optional<platform::ProcessReading> reading = table.read(pid);
        if (!reading)
            continue;
        if (reading->memoryBytes) {
            memoryTotal += *reading->memoryBytes;
            memorySeen = true;
        }
        if (!reading->times)
            continue;
        const ProcessCpuSample sample{reading->times->creationTime, reading->times->cpuSeconds};
        samples.insert(pid, sample);
        const auto previous = state.samples.constFind(pid);
        if (previous != state.samples.cend() && previous->creationTime == sample.creationTime
            && previous->cpuSeconds <= sample.cpuSeconds) {
            cpuDelta += sample.cpuSeconds - previous->cpuSeconds;
            deltaSeen = true;
        }
    }

    ProcessTreeSample result;
    const double elapsed = now - state.sampledAt;
    if (deltaSeen && state.sampledAt > 0 && elapsed > 0) {
        result.memoryMiB = memorySeen ? double(memoryTotal) / kBytesPerMiB : -1;
        result.cpuPercent = 100.0 * cpuDelta / elapsed;
        result.elapsedSeconds = elapsed;
        result.cpuSeconds = cpuDelta;
    } else if (memorySeen) {
        result.memoryMiB = double(memoryTotal) / kBytesPerMiB;
    }
    state.samples = std::move(samples);
    state.sampledAt = now;
    return result;
}

} // namespace orvanel
