#pragma once

#include <QString>

namespace orvanel::platform {

// An exclusive lock on a lock file, between processes and between objects of one process, held
// for as long as the object keeps it. The operating system holds the lock on the open file, not
// the file's content: whatever the file says (nothing, garbage, a record of another process) and
// however its last holder ended (killed, crashed, a power cut), the lock is free once no live
// holder has it, and a live holder keeps it however long it runs. The file is created when
// missing and removed when the lock is released. Not thread-safe: one object per thread.
class FileLock
{
public:
    enum class Result {
        Acquired, // this object holds the lock
        Busy,     // a live holder, in this or another process, has it
        Failed    // the lock file cannot be opened or locked; errorString() says why
    };

    explicit FileLock(QString path);
    // Releases the lock when held.
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // One try, never waiting. Acquired again when this object already holds the lock.
    Result tryLock();
    // Removes the lock file and releases the lock; nothing when not held.
    void unlock();

    bool isLocked() const { return m_descriptor >= 0; }
    QString path() const { return m_path; }
    QString errorString() const { return m_errorString; }

private:
    QString m_path;
    QString m_errorString;
    int m_descriptor = -1;
};

} // namespace orvanel::platform
