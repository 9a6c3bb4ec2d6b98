#include "startupmessage.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanel::platform {
namespace {

// Runs in the detached process: a private application object just for the box.
[[noreturn]] void showBoxAndExit(const QString &title, const QString &text)
{
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        // The box must not hold the caller's pipes open: whoever waits for the program's output
        // would otherwise wait for the box too.
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    int argc = 1;
    char name[] = "orvanel";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    ::_exit(0);
}

} // namespace

bool hasInteractiveDisplay()
{
    // QT_QPA_PLATFORM may list several platforms ("wayland;xcb") with options after a colon.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(';'), 0, 0)
                                 .section(QLatin1Char(':'), 0, 0).trimmed();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    if (platform == QLatin1String("eglfs") || platform == QLatin1String("linuxfb"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void showStartupMessage(const QString &title, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    std::fflush(stderr);
    if (!hasInteractiveDisplay())
        return;

    // Two forks: the middle process ends at once and is reaped here, so the box's process
    // belongs to init and never lingers as our zombie.
    const pid_t middle = ::fork();
    if (middle < 0)
        return;
    if (middle == 0) {
        if (::fork() == 0)
            showBoxAndExit(title, text);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(middle, &status, 0);
}

} // namespace orvanel::platform
