/*
 * Keeps one function-local GateState that counts shared leases and flags an exclusive one.
 * Acquisition checks and updates it under its mutex, and a Lease's destructor undoes its own kind
 * under the same mutex.
 */
#include "downloadcacheaccess.h"

#include <mutex>

namespace orvanel {

namespace {

// Never both: an exclusive holder and shared holders.
struct GateState
{
    std::mutex mutex;
    int sharedCount = 0;
    bool exclusive = false;
};

GateState &gate()
{
    // Initialized once, on first use.
    static GateState state;
    return state;
}

} // namespace

DownloadCacheAccess::Lease::Lease(Token, bool isExclusive)
    : exclusive(isExclusive)
{
}

DownloadCacheAccess::Lease::~Lease()
{
    GateState &state = gate();
    const std::lock_guard lock(state.mutex);
    if (exclusive)
        state.exclusive = false;
    else
        --state.sharedCount;
}

std::shared_ptr<DownloadCacheAccess::Lease> DownloadCacheAccess::acquireShared()
{
    GateState &state = gate();
    const std::lock_guard lock(state.mutex);
    if (state.exclusive)
        return {};
    // The lease is built before the count rises, so a failed allocation leaves the count
    // unchanged.
    auto lease = std::make_shared<Lease>(Token{}, false);
    ++state.sharedCount;
    return lease;
}

std::shared_ptr<DownloadCacheAccess::Lease> DownloadCacheAccess::acquireExclusive()
{
    GateState &state = gate();
    const std::lock_guard lock(state.mutex);
    if (state.exclusive || state.sharedCount != 0)
        return {};
    auto lease = std::make_shared<Lease>(Token{}, true);
    state.exclusive = true;
    return lease;
}

} // namespace orvanel
