#pragma once

#include "platform/filelock.h"

#include <QString>

namespace orvanel::packages {

// Holds "registry.lock" of a library root for one operation. One try, no waiting and no staleness
// by age (a holder that died leaves nothing behind): a second writer, in this process or another, is refused at once with
// "Another library operation is in progress". Released when the object goes.
class LibraryLock
{
public:
    explicit LibraryLock(const QString &libraryRoot);
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

    // Takes the lock if it is free; false (nothing thrown) when another holder has it. Throws Error
    // with the lock's own reason when the lock file cannot be opened or locked at all.
    static bool tryAcquire(platform::FileLock &lock);
    static QString lockPath(const QString &libraryRoot);

private:
    platform::FileLock m_lock;
};

} // namespace orvanel::packages
