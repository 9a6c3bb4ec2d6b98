#pragma once

#include <QByteArray>
#include <QString>

// What the update helper does once the program has exited: install a downloaded package as the
// installation's "current" folder. The new folder is extracted beside the old one, flushed to
// disk and exchanged with it in one rename, so that whenever the helper stops (killed, a full disk,
// a bad package) "current" is either the complete old folder or the complete new one. Failures
// throw packages::Error with a message for the log.
namespace orvanel::updatehelper {

struct InstallRequest
{
    QString rootDirectory; // holds "current"
    QString packagePath;
    QByteArray sha256;     // lower-case hexadecimal
    qint64 size = 0;
    QString version;       // the version the package's "sq.version" must name
};

// "<root>/current.staging": where a package is extracted, and where the old folder lands after
// the exchange until it is removed.
QString stagingDirectory(const QString &rootDirectory);

// Removes the staging folder: the old application folder after an install, or what an interrupted
// install left behind (never following a link).
void removeStaging(const QString &rootDirectory);

// Installs the package and returns the new application folder's main program. The package must
// have the size and SHA-256 asked for and be a ZIP archive of an application folder: only plain
// relative names (no "..", no absolute path), only files and folders (no links, no special files),
// each name once, with an "sq.version" of the asked version. Anything else leaves "current" as it
// was and no staging folder behind. After an install the old folder remains as the staging folder,
// so that the application can start again before it is removed (removeStaging).
QString installPackage(const InstallRequest &request);

// Waits until the process with this id has ended (a zombie counts as ended); false when it still
// runs after the time-out.
bool waitForProcessExit(qint64 pid, int timeoutMs);

} // namespace orvanel::updatehelper
