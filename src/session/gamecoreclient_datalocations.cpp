// Where the core keeps a game's user data: asked of the core itself, through a short-lived service
// job or a probe run of its executable, and checked against the client's state folder. Nothing of
// the client changes and nothing is reported: any failure is an empty list.
#include "gamecoreclient.h"

#include "coredescriptor.h"
#include "nativeprocess.h"
#include "platform/privatetemporaryfolder.h"
#include "processgroup.h"
#include "serviceclient.h"
#include "serviceenvironment.h"
#include "userdatalocations.h"

#include <QDir>
#include <QElapsedTimer>

namespace orvanel {

namespace {

constexpr qint64 kMaxProbeOutputBytes = 65536;

} // namespace

QVariantList GameCoreClient::userDataLocations(const QString &game)
{
    const QString prefix = systemName + QLatin1Char('.');
    if (coreProgram.isEmpty() || stateDirectory.isEmpty() || !game.startsWith(prefix))
        return {};
    QString nativeId = nativeGameIds.value(game);
    if (nativeId.isEmpty()) {
        nativeId = game.mid(prefix.size());
        if (systemName == QLatin1String("igspc"))
            nativeId.replace(QLatin1Char('-'), QLatin1Char('_'));
    }

    try {
        if (ipc::coreSupportsServiceInitialization(coreProgram)) {
            // Without a system temporary folder the service keeps its files in its own private one.
            const protocol::ServiceInitialize initialize = ipc::makeServiceInitialize(
                protocol::ServiceInitialize::MAINTENANCE, packageDirectory, workDirectory,
                QDir(stateDirectory).absolutePath(), platform::temporaryFolder(), false);
            ipc::ServiceClient service(coreProgram, systemName, false, initialize, std::stop_token());
            const QJsonObject answer = service.operation(protocol::ServiceRequest::DATA_LOCATIONS, std::string(),
                                                         nativeId, std::stop_token(), timings.dataLocationsMs);
            return userDataLocationsFromAnswer(answer, stateDirectory);
        }

        QProcess probe;
        platform::setNativeProgram(probe, coreProgram);
        probe.setArguments({QStringLiteral("--orvanel-data-locations"), stateDirectory, nativeId});
        // Never read: sent nowhere, so a chatty probe cannot fill a pipe and stall.
        probe.setStandardErrorFile(QProcess::nullDevice());
        platform::useOwnProcessGroup(probe);
        probe.start(QIODevice::ReadWrite);
        bool finished = false;
        bool overflow = false;
        if (probe.waitForStarted(timings.dataLocationsMs)) {
            // In slices, so that a probe that floods its output is stopped near the limit instead
            // of being read to its end.
            QElapsedTimer clock;
            clock.start();
            while (!finished && !overflow && clock.elapsed() < timings.dataLocationsMs) {
                const int left = int(qMax<qint64>(1, timings.dataLocationsMs - clock.elapsed()));
                if (!probe.waitForReadyRead(left))
                    probe.waitForFinished(qMin(left, 20)); // output closed: only the exit is left
                overflow = probe.bytesAvailable() > kMaxProbeOutputBytes;
                finished = probe.state() == QProcess::NotRunning;
            }
        }
        if (!finished) {
            platform::killProcessGroup(probe);
            probe.waitForFinished(timings.dataLocationsKillWaitMs);
            return {};
        }
        if (overflow || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0
            || probe.bytesAvailable() > kMaxProbeOutputBytes)
            return {};
        return userDataLocationsFromOutput(probe.readAllStandardOutput(), stateDirectory);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace orvanel
