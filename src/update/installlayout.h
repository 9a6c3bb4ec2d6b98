#pragma once

#include <QString>

#include <optional>

namespace orvanel {

// Where a packaged release lives, in the order the updater framework's locator takes the paths.
struct InstallLayout
{
    QString rootDirectory;     // the application folder's parent (folder layout); the AppImage file
    QString updateExecutable;  // the update helper
    QString packagesDirectory; // "<cache root>/app-packages"; need not exist yet
    QString manifestFile;      // "sq.version" in the application folder
    QString currentDirectory;  // the application folder, absolute
    bool portable = false;

    friend bool operator==(const InstallLayout &, const InstallLayout &) = default;
};

// The two layout rules. The folder rule (the framework's Windows layout) is the one this program's
// own updater uses on every platform: the application folder is named exactly "current" and the
// update helper "Update" (with the platform's executable suffix) sits in its parent, portable when
// the parent holds a ".portable" file. The AppImage rule finds "UpdateNix" beside the program and
// the AppImage file in "APPIMAGE"; it is recognised but not updated by this build.
inline const QString kFolderLayout = QStringLiteral("windows");
inline const QString kAppImageLayout = QStringLiteral("linux");

// The layout the running program sits in, decided from the file system alone; nothing when any
// condition is unmet (or the rule name is neither of the two). Never fails, creates nothing.
std::optional<InstallLayout> probeInstallLayout(const QString &platform, const QString &applicationDirectory,
                                                const QString &appImage, const QString &cacheRoot);

} // namespace orvanel
