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
    const platform::FileLock::Result result = lock.tryLock();
    // A lock file nobody can lock is not another operation: the reason names the file or folder.
    require(result != platform::FileLock::Result::Failed, lock.errorString());
    return result == platform::FileLock::Result::Acquired;
}

LibraryLock::LibraryLock(const QString &libraryRoot)
    : m_lock(lockPath(libraryRoot))
{
    require(tryAcquire(m_lock), QStringLiteral("Another library operation is in progress"));
}

} // namespace orvanel::packages
