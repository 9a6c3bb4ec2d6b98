/*
 * Runs a core helper to its end under a deadline, a stop token and an output cap, waiting in short
 * slices so that each condition is checked between waits. Every early exit goes through abandon,
 * which kills the helper's process group and waits briefly before throwing.
 */
#include "helperprocess.h"

#include "packageerror.h"
#include "platform/nativeprocess.h"
#include "platform/processgroup.h"

#include <QElapsedTimer>
#include <QProcess>

namespace orvanel::packages {
namespace {

[[noreturn]] void abandon(QProcess &process, int killWaitMs, const QString &message)
{
    platform::killProcessGroup(process);
    process.waitForFinished(killWaitMs);
    throw Error(message);
}

} // namespace

HelperOutcome runHelperProcess(const QString &program, const QStringList &arguments, std::stop_token stop,
                               int timeoutMs, const HelperMessages &messages, const HelperLimits &limits)
{
    QProcess process;
    platform::setNativeProgram(process, program);
    platform::useOwnProcessGroup(process);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QIODevice::ReadWrite);
    QString startError = process.errorString();
    if (!process.waitForStarted(limits.startMs)) {
        // A program that cannot be run is known only once the start has been waited for.
        if (process.error() == QProcess::FailedToStart)
            startError = process.errorString();
        abandon(process, limits.killWaitMs, messages.cannotStart + startError);
    }

    HelperOutcome outcome;
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // A helper that has ended has its remaining output drained before the loop is left, since
        // the last slice may not have read all of it.
        if (process.state() == QProcess::NotRunning) {
            outcome.output += process.readAllStandardOutput();
            errors += process.readAllStandardError();
            break;
        }
        if (stop.stop_requested())
            abandon(process, limits.killWaitMs, messages.cancelled);
        if (clock.elapsed() > timeoutMs)
            abandon(process, limits.killWaitMs, messages.timedOut);
        // Returns as soon as the helper ends, so a quick helper never waits out the slice.
        process.waitForFinished(limits.pollMs);
        outcome.output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
        // The cap counts both streams together; for example, 700 KiB of output plus 400 KiB of
        // errors exceeds the 1 MiB default.
        if (outcome.output.size() + errors.size() > limits.outputCap)
            abandon(process, limits.killWaitMs, messages.outputExceeded);
    }
    // A crash or a nonzero exit code is reported as unsuccessful rather than thrown; only the
    // start of standard error is kept for a message.
    outcome.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    outcome.errorHead = errors.left(limits.errorBytes);
    return outcome;
}

} // namespace orvanel::packages
