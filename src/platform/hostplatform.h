#pragma once

#include <QString>
#include <Qt>

namespace orvanel::platform {

// The host platform's name as packages, feeds and update channels spell it ("linux", "windows").
QString hostPlatformName();

// The file-name suffix of executables on this platform ("" here, ".exe" on Windows).
QString executableSuffix();

// True when the path names a regular file this user may execute.
bool isExecutableFile(const QString &path);

// How file names compare on this platform (case-sensitive here, case-insensitive on Windows).
Qt::CaseSensitivity fileNameCaseSensitivity();

// True while a process with this id exists and runs the same program as this one, so that an id
// reused by an unrelated process after a reboot does not count.
bool isProgramProcessRunning(qint64 pid);

} // namespace orvanel::platform
