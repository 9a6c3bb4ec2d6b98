#include "coremaintenancelease.h"

#include "ipc/coredescriptor.h"
#include "packageerror.h"
#include "platform/nativeprocess.h"
#include "platform/privatetemporaryfolder.h"
#include "platform/processgroup.h"
#include "ipc/serviceenvironment.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>

#include <string>

namespace orvanel::packages {

namespace {

constexpr int kSliceMs = 100;
constexpr qsizetype kMaxResponseBytes = 4096;
constexpr qsizetype kMaxErrorBytes = 4096;

// Maintenance held by one core for as long as the lease lives. Constructed in place in its shared
// pointer and never copied or moved: it owns a running process or service connection.
class Lease
{
public:
    Lease(const QString &coreProgram, std::stop_token stop, const CoreMaintenanceLimits &limits);
    ~Lease();
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;

private:
    void acquireFromService(const QString &coreProgram, std::stop_token stop);
    void acquireFromProcess(const QString &coreProgram, std::stop_token stop);
    [[noreturn]] void abandon(const QString &message);

    QProcess process;                         // the core of a process lease; never started otherwise
    std::unique_ptr<ipc::ServiceClient> service; // the connection of a service lease
    std::string leaseId;                      // what the service granted; empty for a process lease
    CoreMaintenanceLimits limits;
};

Lease::Lease(const QString &coreProgram, std::stop_token stop, const CoreMaintenanceLimits &leaseLimits)
    : limits(leaseLimits)
{
    if (ipc::coreSupportsServiceInitialization(coreProgram))
        acquireFromService(coreProgram, stop);
    else
        acquireFromProcess(coreProgram, stop);
}

void Lease::acquireFromService(const QString &coreProgram, std::stop_token stop)
{
    try {
        const QJsonObject descriptor = ipc::readCoreDescriptor(coreProgram, stop, false, limits.service.probe);
        const protocol::ServiceInitialize initialize = ipc::makeServiceInitialize(
            protocol::ServiceInitialize::MAINTENANCE, QString(), QString(), QString(), platform::temporaryFolder(), false);
        service = std::make_unique<ipc::ServiceClient>(coreProgram, descriptor.value(QLatin1String("systemId")).toString(),
                                                       false, initialize, stop, limits.service);
        protocol::ServiceRequest request;
        request.set_operation(protocol::ServiceRequest::MAINTENANCE_ACQUIRE);
        leaseId = service->call(std::move(request), stop, limits.acquireMs).lease_id();
    } catch (const std::exception &refusal) {
        // A core may refuse its handshake or the lease without giving a reason; the user still
        // learns what was refused.
        if (errorText(refusal).isEmpty())
            throw Error(QStringLiteral("Core refused maintenance"));
        throw;
    }
    // Without a lease id nothing could be released: the unwinding closes the service instead.
    require(!leaseId.empty(), QStringLiteral("Core did not confirm its maintenance lease"));
}

void Lease::acquireFromProcess(const QString &coreProgram, std::stop_token stop)
{
    platform::setNativeProgram(process, coreProgram);
    // The core runs in a group of its own, so that a kill also ends whatever it started.
    platform::useOwnProcessGroup(process);
    process.setArguments({QStringLiteral("--orvanel-maintenance")});
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(limits.startMs))
        abandon(QStringLiteral("Cannot reserve core maintenance"));

    QByteArray output;
    QByteArray errors;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // A READY line within the bytes a core may write before it counts, even when more output
        // followed it at once; nothing more is read from a core that holds maintenance.
        const QByteArray response = output.left(kMaxResponseBytes);
        if (response.contains("READY\n") || response.contains("READY\r\n"))
            return;
        if (output.size() > kMaxResponseBytes)
            abandon(QStringLiteral("Invalid core maintenance response"));
        if (process.state() == QProcess::NotRunning) {
            errors += process.readAllStandardError();
            throw Error(QStringLiteral("Core is in use: ") + QString::fromUtf8(errors.left(kMaxErrorBytes)));
        }
        if (stop.stop_requested())
            abandon(QStringLiteral("Operation cancelled"));
        if (timer.elapsed() > limits.readyMs)
            abandon(QStringLiteral("Core maintenance timed out"));

        QElapsedTimer slice;
        slice.start();
        // A core that closed its output returns at once: sleep out the slice watching for its end.
        if (!process.waitForReadyRead(kSliceMs) && process.state() != QProcess::NotRunning && slice.elapsed() < kSliceMs)
            process.waitForFinished(int(kSliceMs - slice.elapsed()));
        // One byte past the limit is enough to judge; the rest is never taken in.
        output += process.read(kMaxResponseBytes + 1 - output.size());
        // Only the beginning of the error output is ever shown; the rest is dropped as it comes.
        const QByteArray moreErrors = process.readAllStandardError();
        if (errors.size() < kMaxErrorBytes)
            errors += moreErrors.left(kMaxErrorBytes - errors.size());
    }
}

void Lease::abandon(const QString &message)
{
    platform::killProcessGroup(process);
    process.waitForFinished(limits.killWaitMs);
    throw Error(message);
}

Lease::~Lease()
{
    if (service) {
        try {
            protocol::ServiceRequest request;
            request.set_operation(protocol::ServiceRequest::MAINTENANCE_RELEASE);
            request.set_lease_id(leaseId);
            service->call(std::move(request), std::stop_token(), limits.serviceReleaseMs);
        } catch (...) {
            // The core may have gone or stopped answering; closing the service ends it all the same.
        }
        service.reset();
        return;
    }
    if (process.state() == QProcess::NotRunning)
        return;
    process.write("release\n");
    process.closeWriteChannel();
    // Nothing more is kept: whatever the core still writes is dropped as it comes, so a core that
    // keeps writing cannot grow our buffers while it ends.
    process.closeReadChannel(QProcess::StandardOutput);
    process.closeReadChannel(QProcess::StandardError);
    if (!process.waitForFinished(limits.releaseWaitMs)) {
        platform::killProcessGroup(process);
        process.waitForFinished(limits.killWaitMs);
    }
}

} // namespace

std::shared_ptr<void> reserveCoreForMaintenance(const QString &coreProgram, std::stop_token stop,
                                                const CoreMaintenanceLimits &limits)
{
    if (coreProgram.isEmpty())
        return {};
    return std::make_shared<Lease>(coreProgram, stop, limits);
}

} // namespace orvanel::packages
