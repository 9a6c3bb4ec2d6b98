#pragma once

#include <QString>

class QProcess;

namespace orvanel::platform {

// Prepares a child process to start exactly the named executable by its absolute, cleaned path.
// Arguments, environment and working folder stay as the caller sets them; nothing goes through a
// shell. Throws the exceptions of harlix::host_path::resolve for a path it cannot resolve, before
// the process is touched.
void setNativeProgram(QProcess &process, const QString &program);

// The absolute, cleaned form of a path, for file objects (lock files, saved documents).
// Throws the exceptions of harlix::host_path::resolve.
QString filesystemPath(const QString &path);

} // namespace orvanel::platform
