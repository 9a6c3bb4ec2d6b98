#pragma once

#include <QString>
#include <QStringList>

// Guards that run before the application object exists: a program started from a temporary
// folder (an archive opened in place instead of being extracted) must not run, because its files
// can vanish under it and everything it stores beside itself would be lost.
namespace orvanel::platform {

// True when start-up may go on; false after the user was told why it may not (the caller then
// ends with exit code 78).
bool checkStartupLocation();

// The warning about an installation path too long for the graphics drivers, or an empty string
// when the path is fine. Only Windows drivers have that limit; elsewhere every path is fine.
QString installationPathWarning(const QString &path);

// The program's own path (native separators) when it lies in a temporary folder, else "".
QString temporaryLaunchPath();

// Whether the resolved path lies inside one of the resolved folders. Empty or blank folders are
// skipped; a folder only contains what lies below it ("/tmp2/x" is not inside "/tmp").
bool isWithinAny(const QString &path, const QStringList &folders);

// The path's real location: links followed, forward slashes, cleaned. A path that does not exist,
// or cannot be resolved at all, comes back in its cleaned form. Never throws.
QString resolvePath(const QString &path);

// The path the program is judged by: the AppImage file when started from one ("$APPIMAGE"),
// else the running executable. Empty when it cannot be found.
QString startupProgramPath();

// The temporary folders a program must not run from: those of "TEMP", "TMP" and "TMPDIR", and
// Qt's temporary folder, in that order; unset, blank and relative values are left out.
QStringList temporaryFolders();

} // namespace orvanel::platform
