/*
 * Runs a core executable as a one-shot probe and validates the JSON it prints. readCoreDescriptor
 * checks the requirements first, then starts the core in its own process group. It polls the core
 * under start, run, cancellation and output limits and kills the group whenever it gives up. The
 * descriptor must match the manifest's aotAbi and meet this front end's requirements. Service
 * initialisation is answered from the manifest when one exists, otherwise by a lenient probe.
 */
#include "coredescriptor.h"

#include "compatibility.h"
#include "installedcore.h"
#include "platform/nativeprocess.h"
#include "platform/processgroup.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>

#include <stdexcept>

namespace orvanel::ipc {
namespace {

constexpr int kPollMs = 50;
constexpr qsizetype kErrorTailBytes = 4096;

// Kills the probe's process group, waits up to killWaitMs for it to end, and throws. [[noreturn]]
// lets each caller use it as the last step of a failing branch.
[[noreturn]] void abandon(QProcess &process, int killWaitMs, const char *text)
{
    platform::killProcessGroup(process);
    process.waitForFinished(killWaitMs);
    throw std::runtime_error(text);
}

void throwRequirementsError(const QString &program)
{
    if (const QString error = compat::coreRequirementsError(program); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

// Absent means no and only the number 1 means yes; any other value, such as 2, 1.5 or the string
// "1", throws rather than being read as no.
bool declaresServiceInitialization(const QJsonObject &capabilities)
{
    const QJsonValue version = capabilities.value(QLatin1String("service.initialization"));
    if (version.isUndefined())
        return false;
    if (version == QJsonValue(1))
        return true;
    throw std::runtime_error("Unsupported core service.initialization capability version");
}

} // namespace

QJsonObject readCoreDescriptor(const QString &program, std::stop_token stop, bool lenient, const CoreProbeLimits &limits)
{
    // Runs before anything is started, so a core with unmet requirements is never executed.
    throwRequirementsError(program);

    QProcess process;
    platform::setNativeProgram(process, program);
    platform::useOwnProcessGroup(process);
    process.setArguments({QStringLiteral("--orvanel-core-info")});
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(limits.startMs))
        abandon(process, limits.killWaitMs, "Cannot read core service descriptor");

    QByteArray output;
    QByteArray errors;
    QElapsedTimer timer;
    timer.start();
    // Each 50 ms slice drains both pipes, so the size cap is enforced while the core still runs;
    // the default 15000 ms run limit allows about 300 slices.
    while (process.state() != QProcess::NotRunning) {
        if (stop.stop_requested())
            abandon(process, limits.killWaitMs, "Operation cancelled");
        if (timer.elapsed() > limits.runMs)
            abandon(process, limits.killWaitMs, "Core descriptor timed out");
        process.waitForFinished(kPollMs);
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
        if (output.size() + errors.size() > limits.outputCap)
            abandon(process, limits.killWaitMs, "Core descriptor exceeds limit");
    }
    // Collects output written between the last slice and the exit.
    output += process.readAllStandardOutput();
    errors += process.readAllStandardError();

    const bool crashed = process.exitStatus() != QProcess::NormalExit;
    // Leniency covers only a normal exit with a non-zero code; a crash still throws.
    if (lenient && !crashed && process.exitCode() != 0)
        return {};
    if (crashed || process.exitCode() != 0) {
        throw std::runtime_error("Cannot read core descriptor: "
                                 + QString::fromUtf8(errors.right(kErrorTailBytes)).toStdString());
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output, &parseError);
    const QJsonObject descriptor = document.object();
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || descriptor.value(QLatin1String("formatVersion")) != QJsonValue(1))
        throw std::runtime_error("Invalid core service descriptor");

    const QJsonObject manifest = compat::installedCoreManifest(program);
    // A core without an installed manifest skips this check. With a manifest, an aotAbi absent
    // from both sides compares equal.
    if (!manifest.isEmpty() && descriptor.value(QLatin1String("aotAbi")) != manifest.value(QLatin1String("aotAbi")))
        throw std::runtime_error("Core AOT descriptor does not match its manifest");

    const QJsonObject requirements = descriptor.value(QLatin1String("hostRequirements")).toObject();
    if (const QString error = compat::frontendRequirementError(requirements); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return descriptor;
}

std::optional<bool> manifestSupportsServiceInitialization(const QString &program)
{
    throwRequirementsError(program);
    const QJsonObject manifest = compat::installedCoreManifest(program);
    if (manifest.isEmpty())
        return std::nullopt;
    return declaresServiceInitialization(manifest.value(QLatin1String("capabilities")).toObject());
}

bool coreSupportsServiceInitialization(const QString &program, std::stop_token stop)
{
    if (const std::optional<bool> declared = manifestSupportsServiceInitialization(program))
        return *declared;
    // In a lenient probe, a core that refuses with a non-zero exit gives an empty descriptor,
    // hence no capabilities and the answer false.
    return declaresServiceInitialization(
        readCoreDescriptor(program, std::move(stop), true).value(QLatin1String("capabilities")).toObject());
}

} // namespace orvanel::ipc
