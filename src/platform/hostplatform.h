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

} // namespace orvanel::platform
