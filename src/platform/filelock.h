#pragma once

#include <QString>

namespace orvanel::platform {

// An exclusive lock on a lock file, between processes and between objects of one process, held
// for as long as the object keeps it. The operating system holds the lock on the open file, not
// the file's content: whatever the file says (nothing, garbage, a record of another process) and
// however its last holder ended (killed, crashed, a power cut), the lock is free once no live
// holder has it, and a live holder keeps it however long it runs. The file is created when
// missing and removed when the lock is released. A lock file this user may read but not write is
// used as it is. Not thread-safe: one object per thread.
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
    // After Failed: a finished sentence for the user that names the lock file, or the folder when
    // its file system refuses locks altogether; translated when asked for, so a start that
    // installs its catalogue only after the failure still shows it in the user's language.
    QString errorString() const;
    // After Failed: the file system of the lock's folder does not lock files at all (some network
    // and FUSE file systems); no other holder is involved.
    bool lockingUnsupported() const;

private:
    static constexpr int kNoFailure = -1;
    static constexpr int kNotARegularFile = 0;

    QString m_path;
    int m_failure = kNoFailure; // the system's error number, or one of the two above
    int m_descriptor = -1;
};

} // namespace orvanel::platform
