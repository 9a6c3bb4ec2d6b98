#pragma once

#include <QDateTime>
#include <QtGlobal>

// Whether a process that wrote something earlier still runs. A process id alone is not enough:
// after the writer ended (or the machine restarted) the id may belong to an unrelated process, so
// the process found under the id must also have been running when the record was written.
namespace orvanel::platform {

enum class ProcessLiveness {
    Gone,         // no such process, a process that has ended (a zombie), or one that started later
    Running,      // the process runs and was already running at the given time
    Inaccessible, // the process exists but this user may not inspect it
};

// When the process with this id started, in UTC; invalid when no such process can be inspected.
QDateTime processStartTime(qint64 pid);

// Whether the process that had this id at `runningAt` still runs. With an invalid `runningAt` only
// the id is checked.
ProcessLiveness processLiveness(qint64 pid, const QDateTime &runningAt);

} // namespace orvanel::platform
