// The object itself: construction, tear-down, configuration and the published properties. The
// launch, the wire, the session and the process each have a source file of their own
// (gamecoreclient_*.cpp).
#include "gamecoreclient.h"

#include "crosshairprofiles.h"
#include "processgroup.h"
#include "startuplocation.h"

#include <chrono>

namespace orvanel {

// The path check defaults to the platform's warning text; setInstallationPathCheck replaces it.
GameCoreClient::GameCoreClient(QObject *parent)
    : CoreRuntime(parent)
    , installationPathCheck(platform::installationPathWarning)
{
    // The default stop clock is steady_clock in milliseconds, so changes to the wall clock cannot
    // shorten or stretch a stop; setClock replaces it.
    monotonicMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // The timer fires once per arming. Its handler emits only while a stop is still requested, so
    // a timeout after the stop ended changes nothing.
    forceStopTimer.setSingleShot(true);
    forceStopTimer.setTimerType(Qt::PreciseTimer);
    // Force stop turns available by itself after the wait: QML reads the property again.
    connect(&forceStopTimer, &QTimer::timeout, this, [this] {
        if (stopRequested())
            emit changed();
    });
    connect(&diagnostics, &LaunchDiagnostics::changed, this, &GameCoreClient::changed);
    // The input side hears of every change and of the core's end as the client's own users do.
    connect(this, &GameCoreClient::changed, &inputRelay, &RunningInputCore::changed);
    connect(this, &GameCoreClient::closed, &inputRelay, &RunningInputCore::closed);

    // Intervals come from the default timings here; setTimings applies later values to these two
    // timers again.
    connectRetryTimer.setInterval(timings.connectRetryMs);
    commandDeadlineTimer.setSingleShot(true);
    commandDeadlineTimer.setParent(this);
    commandDeadlineTimer.setObjectName(QStringLiteral("coreCommandDeadline"));
    snapshotPollTimer.setInterval(timings.snapshotPollMs);
    releaseTimer.setSingleShot(true);

    connect(&connectRetryTimer, &QTimer::timeout, this, &GameCoreClient::retryConnect);
    // A command that outlives its deadline fails the session like any other failure, with the code
    // "command-timeout".
    connect(&commandDeadlineTimer, &QTimer::timeout, this,
            [this] { fail(tr("Core command timed out."), QStringLiteral("command-timeout")); });
    connect(&snapshotPollTimer, &QTimer::timeout, this, &GameCoreClient::pollSnapshot);
    connect(&releaseTimer, &QTimer::timeout, this, &GameCoreClient::releaseExpired);

    connect(&process, &QProcess::started, this, &GameCoreClient::processStarted);
    connect(&process, &QProcess::readyReadStandardError, this, &GameCoreClient::readStandardError);
    // The core's standard output is read and dropped, so it does not pile up in the process's
    // buffer.
    connect(&process, &QProcess::readyReadStandardOutput, this, [this] { process.readAllStandardOutput(); });
    connect(&process, &QProcess::errorOccurred, this, &GameCoreClient::processError);
    connect(&process, &QProcess::finished, this, &GameCoreClient::handleCoreExit);

    connect(&socket, &QLocalSocket::connected, this, &GameCoreClient::socketConnected);
    connect(&socket, &QLocalSocket::readyRead, this, &GameCoreClient::read);
    connect(&socket, &QLocalSocket::disconnected, this, &GameCoreClient::socketDisconnected);
}

GameCoreClient::~GameCoreClient()
{
    // A probe still running ends within one of its polls; its answer is never taken.
    serviceProbe.request_stop();
    if (serviceProbe.joinable())
        serviceProbe.join();
    // No handler may run while the members go; the core is told nothing.
    disconnect(&process, nullptr, this, nullptr);
    disconnect(&socket, nullptr, this, nullptr);
    // Abort after disconnecting: the connection closes at once, and socketDisconnected no longer
    // runs for it.
    socket.abort();
    // With the defaults the destructor blocks up to 3000 ms for the core to end, then kills its
    // process group and waits up to 1000 ms more, about 4 s at worst.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(timings.teardownWaitMs)) {
        platform::killProcessGroup(process);
        process.waitForFinished(timings.teardownKillWaitMs);
    }
}

// Clears catalogue, session, identity and package state, then emits snapshotChanged and changed so
// QML rereads everything.
void GameCoreClient::configure(const QString &program, const QString &package, const QString &work,
                               const QString &state, bool providers, const QString &systemId)
{
    resetStopClock();
    catalogRefreshPending = false;
    catalogValidating = false;
    catalogMode = false;
    catalogError.clear();

    // Reuse, service resources, game ids, media keys and packages are cleared here too, so their
    // setters must be called after configure, not before.
    catalogReuseEnabled = false;
    catalogReuse = CatalogReuse();
    catalogDirectory.reset();
    serviceResources.clear();

    coreProgram = program;
    packageDirectory = package;
    workDirectory = work;
    stateDirectory = state;
    systemName = systemId;
    providersEnabled = providers;
    shuttingDown = false;

    currentGameId.clear();
    pendingOpenGame.clear();
    errorText.clear();
    stateText = QStringLiteral("Stopped");

    nativeGameIds.clear();
    catalogMediaKeys.clear();
    gamePackages.clear();
    corePackageId.clear();
    corePackageVersion.clear();
    coreManifestDigest.clear();

    // Zero means no core process, for coreProcessId and the statistics sampler.
    processId = 0;
    lastSnapshot.Clear();
    lastEvent.Clear();
    emit snapshotChanged();
    emit changed();
}

// Emits no signal; the values only go into later requests.
void GameCoreClient::setCorePackage(const QString &id, const QString &version, const QString &manifestDigest)
{
    corePackageId = id;
    corePackageVersion = version;
    coreManifestDigest = manifestDigest;
}

void GameCoreClient::setTimings(const Timings &values)
{
    timings = values;
    connectRetryTimer.setInterval(timings.connectRetryMs);
    snapshotPollTimer.setInterval(timings.snapshotPollMs);
}

// The report is kept with the game it was made for. For example, a report made for game A reads as
// an empty map once currentGameId is game B.
QVariantMap GameCoreClient::cpuPolicyReport() const
{
    return cpuPolicyGameId == currentGameId ? cpuPolicyReportMap : QVariantMap();
}

bool GameCoreClient::coreSettings() const
{
    return currentGameId == QLatin1String("@core");
}

// Command ids start at 1, since nextCommandId pre-increments, so a zero outstanding id means no
// command is in flight.
bool GameCoreClient::busy() const
{
    return outstandingCommandId != 0 || opening || releasing || deferredRequest.has_value();
}

// The exact comparison keeps repeated equal measurements from emitting changed. The getter still
// shows -1 while no session is active.
void GameCoreClient::setMemoryMiB(double value)
{
    if (value == memoryMegabytes)
        return;
    memoryMegabytes = value;
    emit changed();
}

} // namespace orvanel
