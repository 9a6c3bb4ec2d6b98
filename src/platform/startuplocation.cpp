/*
 * Decides whether start-up may go on from the program's location. An installation path that the
 * platform flags as too long, or a program lying inside a temporary folder, is reported through a
 * start-up message and refused. isWithinAny compares real locations, resolving both the path and
 * each folder.
 */
#include "startuplocation.h"

#include "hostplatform.h"
#include "startupmessage.h"

#include <QDir>

namespace orvanel::platform {

bool isWithinAny(const QString &path, const QStringList &folders)
{
    // The path and every folder go through resolvePath, so links on either side compare by their
    // real location.
    const QString resolved = resolvePath(path);
    for (const QString &entry : folders) {
        const QString folder = entry.trimmed();
        if (folder.isEmpty())
            continue;
        QString prefix = resolvePath(folder);
        // With the slash appended, "/tmp" becomes "/tmp/", so only entries below a folder match
        // and the folder itself does not.
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
        if (resolved.startsWith(prefix, fileNameCaseSensitivity()))
            return true;
    }
    return false;
}

QString temporaryLaunchPath()
{
    const QString program = startupProgramPath();
    if (program.isEmpty() || !isWithinAny(program, temporaryFolders()))
        return QString();
    return QDir::toNativeSeparators(program);
}

bool checkStartupLocation()
{
    const QString title = QStringLiteral("Orvanel Emulator");
    const QString program = startupProgramPath();
    if (!program.isEmpty()) {
        // The length check runs first; when both problems apply, only the length warning is shown.
        const QString warning = installationPathWarning(program);
        if (!warning.isEmpty()) {
            showStartupMessage(title, warning + QStringLiteral(
                "\n\n程序安装路径过长，可能导致 Windows 显卡驱动崩溃。请将 Orvanel 和核心放在较短的安装路径；游戏和存档目录无需移动。"));
            return false;
        }
    }

    const QString temporary = temporaryLaunchPath();
    if (!temporary.isEmpty()) {
        const QString executable = QStringLiteral("orvanel") + executableSuffix();
        showStartupMessage(title, QStringLiteral(
            "Orvanel cannot run from a temporary folder.\n"
            "Extract the entire archive to a permanent folder, then launch %1.\n\n"
            "Orvanel 无法从临时目录运行。\n"
            "请先将压缩包完整解压到非临时目录，再运行 %1。\n\n%2").arg(executable, temporary));
        return false;
    }
    return true;
}

} // namespace orvanel::platform
