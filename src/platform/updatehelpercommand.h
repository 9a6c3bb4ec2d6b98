#pragma once

#include <QString>
#include <QStringList>

namespace orvanel::platform {

// What the update helper ("Update" in the installation root) is asked to do, and its command line:
//   Update apply --wait-pid <pid> --root <folder> --package <file> --sha256 <hex> --size <bytes>
//          --version <version> [--wait-timeout-ms <ms>] [--restart [-- <argument>...]]
// The helper waits for the process to end (at most the wait time-out), checks the package's size
// and SHA-256 again, installs it as the root's "current" folder and, when asked, starts the
// application with the arguments.
struct UpdateHelperCommand
{
    static constexpr int kDefaultWaitTimeoutMs = 60000;

    qint64 waitPid = 0;
    QString rootDirectory;
    QString packagePath;
    QString sha256; // 64 lower-case hexadecimal digits
    qint64 size = 0;
    QString version;
    int waitTimeoutMs = kDefaultWaitTimeoutMs;
    bool restart = false;
    QStringList restartArguments;

    friend bool operator==(const UpdateHelperCommand &, const UpdateHelperCommand &) = default;

    QStringList toArguments() const;

    // The command of a helper's arguments (without the program name). Throws std::runtime_error
    // "Invalid update helper arguments" for anything else: an unknown or repeated option, a
    // missing one, a relative path, a digest, size, process id or time-out out of form.
    static UpdateHelperCommand fromArguments(const QStringList &arguments);
};

} // namespace orvanel::platform
