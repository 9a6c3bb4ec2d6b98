#pragma once

#include <memory>

namespace orvanel {

// The process-wide gate of the download cache. Users of cached files (package inspections and
// installs, the release feed's refresh and downloads) hold shared leases; the cache cleanup holds
// the one exclusive lease. Neither kind is granted while the other is held, and nobody waits: a
// refused acquisition returns an empty pointer at once and the caller reports its own message.
// Safe from any thread.
class DownloadCacheAccess
{
    struct Token
    {
        explicit Token() = default;
    };

public:
    // One lease; copies of its pointer share it, and it is given back when the last one goes.
    class Lease
    {
    public:
        Lease(Token, bool exclusive);
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        const bool exclusive;
    };

    // A new shared lease, or an empty pointer while the exclusive lease is held.
    static std::shared_ptr<Lease> acquireShared();

    // The exclusive lease, or an empty pointer while any lease is held.
    static std::shared_ptr<Lease> acquireExclusive();
};

} // namespace orvanel
