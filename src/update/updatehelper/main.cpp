// "Update": the update helper of an installation laid out for self-update. The program starts it
// detached when the user applies a downloaded update, then quits; the helper waits for it to end,
// installs the package as the new "current" folder and starts the application again. It writes
// what happened to "Update.log" in the installation root.
#include "packageinstall.h"

#include "packages/packageerror.h"
#include "platform/writesignals.h"
#include "platform/nativeprocess.h"
#include "platform/updatehelpercommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <cstdio>

namespace {

enum ExitCode : int {
    Installed = 0,
    InvalidArguments = 2,
    ProgramStillRunning = 3,
    InstallFailed = 4,
    RestartFailed = 5,
};

class HelperLog
{
public:
    void open(const QString &rootDirectory)
    {
        m_file.setFileName(QDir(rootDirectory).filePath(QStringLiteral("Update.log")));
        // Never through a link: the log is the one file the helper writes outside its folders.
        if (!QFileInfo(m_file.fileName()).isSymLink())
            m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }

    void write(const QString &line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        if (m_file.isOpen()) {
            m_file.write(bytes);
            m_file.flush();
        }
        std::fputs(bytes.constData(), stderr);
    }

private:
    QFile m_file;
};

int restart(const QString &program, const QStringList &arguments, HelperLog &log)
{
    QProcess restarted;
    try {
        orvanel::platform::setNativeProgram(restarted, program);
    } catch (const std::exception &error) {
        log.write(QStringLiteral("Cannot start the application: ") + QString::fromUtf8(error.what()));
        return RestartFailed;
    }
    restarted.setArguments(arguments);
    restarted.setWorkingDirectory(QFileInfo(program).absolutePath());
    if (!restarted.startDetached()) {
        log.write(QStringLiteral("Cannot start the application: ") + restarted.errorString());
        return RestartFailed;
    }
    return Installed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    orvanel::platform::reportWriteSignalsAsErrors();
    HelperLog log;

    orvanel::platform::UpdateHelperCommand command;
    try {
        command = orvanel::platform::UpdateHelperCommand::fromArguments(application.arguments().mid(1));
    } catch (const std::exception &error) {
        log.write(QString::fromUtf8(error.what()));
        return InvalidArguments;
    }
    log.open(command.rootDirectory);

    if (!orvanel::updatehelper::waitForProcessExit(command.waitPid, command.waitTimeoutMs)) {
        log.write(QStringLiteral("The application did not exit; the update was not installed"));
        return ProgramStillRunning;
    }

    // One install at a time per installation.
    QLockFile lock(QDir(command.rootDirectory).filePath(QStringLiteral("Update.lock")));
    if (!lock.tryLock(command.waitTimeoutMs)) {
        log.write(QStringLiteral("Another update is being installed"));
        return InstallFailed;
    }

    QString program;
    try {
        program = orvanel::updatehelper::installPackage(
            {command.rootDirectory, command.packagePath, command.sha256.toLatin1(), command.size, command.version});
        log.write(QStringLiteral("Installed version ") + command.version);
    } catch (const std::exception &error) {
        log.write(QStringLiteral("The update was not installed: ") + orvanel::packages::errorText(error));
        return InstallFailed;
    }

    // The application starts again first; the old folder goes while it starts.
    const int result = command.restart ? restart(program, command.restartArguments, log) : Installed;
    try {
        orvanel::updatehelper::removeStaging(command.rootDirectory);
    } catch (const std::exception &error) {
        // Harmless: the next install removes it.
        log.write(orvanel::packages::errorText(error));
    }
    return result;
}
