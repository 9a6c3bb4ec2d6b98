#pragma once

#include <QString>

namespace orvanel::platform {

// The host platform's name as packages, feeds and update channels spell it ("linux", "windows").
QString hostPlatformName();

// The file-name suffix of executables on this platform ("" here, ".exe" on Windows).
QString executableSuffix();

// True when the path names a regular file this user may execute.
bool isExecutableFile(const QString &path);

} // namespace orvanel::platform
