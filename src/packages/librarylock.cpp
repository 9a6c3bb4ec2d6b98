#include "librarylock.h"

#include "packageerror.h"
#include "platform/nativeprocess.h"

#include <QDir>

namespace orvanel::packages {

QString LibraryLock::lockPath(const QString &libraryRoot)
{
    return platform::filesystemPath(QDir(libraryRoot).filePath(QStringLiteral("registry.lock")));
}

bool LibraryLock::tryAcquire(platform::FileLock &lock)
{
    return lock.tryLock() == platform::FileLock::Result::Acquired;
}

LibraryLock::LibraryLock(const QString &libraryRoot)
    : m_lock(lockPath(libraryRoot))
{
    require(tryAcquire(m_lock), QStringLiteral("Another library operation is in progress"));
}

} // namespace orvanel::packages
