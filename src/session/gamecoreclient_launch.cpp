// From a start request to START: admission, the attempt's record, the private folder, token,
// overlay file and environment of a new core process, and the requests that precede START.
#include "gamecoreclient.h"

#include "coredescriptor.h"
#include "installedcore.h"
#include "localsockets.h"
#include "nativeprocess.h"
#include "processgroup.h"
#include "randomid.h"
#include "serviceenvironment.h"
#include "storageroots.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <stdexcept>

namespace orvanel {

using protocol::GameRequest;

namespace {

constexpr quint32 kOverlayVersion = 2;

// The launch options worth keeping in the attempt's record; others still reach the core.
const char *const kRecordedOptions[] = {"region", "configuration", "audioStretch", "linkedCabinets", "cabinetIds",
                                        "separateWindows"};

QString defaultCaptureFolder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath() + QStringLiteral("/Pictures");
    return QDir(pictures).filePath(QStringLiteral("orvanel_emu/screen_shot"));
}

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

bool GameCoreClient::open(const QString &game)
{
    if (coreProgram.isEmpty() || maintenanceMode)
        return false;
    if (game != QLatin1String("@core") && !game.startsWith(systemName + QLatin1Char('.')))
        return false;
    if (shuttingDown)
        return false;
    if (!processRunning()) {
        catalogMode = false;
        currentGameId = game;
        stateText = QStringLiteral("Stopped");
        launchProcess(); // a failure here shows in launchFailed
        return true;
    }
    if (game == currentGameId && sessionOpen && !releasing) {
        continueLaunch();
        return true;
    }
    if (!active() && outstandingCommandId == 0 && !opening && !releasing && !deferredRequest) {
        // An idle core of another session: release it first; the exit handler opens the game.
        pendingOpenGame = game;
        closeCore();
        return true;
    }
    return false;
}

bool GameCoreClient::openKeptSession(const QString &game)
{
    // Set before the opening, which may launch or release at once; a refusal changes nothing.
    const bool kept = keepSessionOpen;
    keepSessionOpen = true;
    if (open(game))
        return true;
    keepSessionOpen = kept;
    return false;
}

bool GameCoreClient::openTools(const QString &game)
{
    return openKeptSession(game);
}

bool GameCoreClient::openCoreSettings()
{
    if (active())
        return false;
    return openKeptSession(QStringLiteral("@core"));
}

void GameCoreClient::leaveTools()
{
    keepSessionOpen = false;
    if (processRunning()) {
        // A tools session still asking its core what it is has started nothing: it ends at once.
        const bool starting = opening && !(probing && !catalogMode);
        if (active() || outstandingCommandId != 0 || starting || releasing)
            return;
        if (!deferredRequest)
            closeCore();
        return;
    }
    // After the caller has returned, as a core exit would come.
    QTimer::singleShot(0, this, [this] { emit closed(); });
}

bool GameCoreClient::start(const QString &game)
{
    if (active() || !game.startsWith(systemName + QLatin1Char('.')))
        return false;
    if (const QString warning = installationPathCheck ? installationPathCheck(coreProgram) : QString();
        !warning.isEmpty()) {
        fail(warning, QStringLiteral("graphics-program-path"));
        return false;
    }
    cpuPolicyGameId = game;
    cpuPolicyReportMap.clear();
    errorText.clear();
    crosshairsPrepared = false;
    crosshairAssetQueue.clear();
    crosshairAppearances.clear();

    diagnostics.begin(game, coreProgram);
    attemptGameId = game;
    attemptActive = true;
    attemptFailureRecorded = false;
    attemptEvidenceFinished = false;
    launchStage = QStringLiteral("core-connect");

    QVariantMap launchRequest{{QStringLiteral("system"), systemName},
                              {QStringLiteral("nativeGameId"), QString::fromStdString(nativeGameId(game))},
                              {QStringLiteral("surfaceAbi"), kOverlayVersion}};
    const auto addWhenSet = [&launchRequest](const char *key, const QString &value) {
        if (!value.isEmpty())
            launchRequest.insert(QLatin1String(key), value);
    };
    addWhenSet("corePackageId", corePackageId);
    addWhenSet("corePackageVersion", corePackageVersion);
    addWhenSet("coreManifestDigest", coreManifestDigest);
    if (const auto package = gamePackages.constFind(game); package != gamePackages.cend())
        launchRequest.insert(QStringLiteral("gamePackage"), *package);
    if (const auto mediaKey = catalogMediaKeys.constFind(game); mediaKey != catalogMediaKeys.cend())
        launchRequest.insert(QStringLiteral("catalogMediaKey"), *mediaKey);
    QVariantMap selectedOptions;
    for (const char *key : kRecordedOptions) {
        if (const auto option = pendingNativeOptions.constFind(QLatin1String(key)); option != pendingNativeOptions.cend())
            selectedOptions.insert(QLatin1String(key), *option);
    }
    if (!selectedOptions.isEmpty())
        launchRequest.insert(QStringLiteral("selectedNativeOptions"), selectedOptions);
    diagnostics.annotate(launchRequest);
    diagnostics.appendEvent(QStringLiteral("launch-request"), {}, {});
    if (process.state() != QProcess::NotRunning)
        diagnostics.appendEvent(QStringLiteral("core-process-reused"), {}, {{QStringLiteral("pid"), processId}});

    resetStopClock();
    launchPending = true;
    gameStartedEmitted = false;
    stopSent = false;

    if (open(game)) {
        if (launchFailed)
            return false;
        startPending = true;
        emit changed();
        return true;
    }
    launchPending = false;
    const QString message = errorText.isEmpty() ? tr("Core admission unavailable") : errorText;
    recordLaunchFailure(QStringLiteral("admission"), message, {}, {}, {});
    diagnostics.finishAttempt();
    attemptActive = false;
    attemptFailureRecorded = false;
    return false;
}

bool GameCoreClient::startWithOptions(const QString &game, const QVariantMap &options)
{
    if (active())
        return false;
    pendingNativeOptions = options;
    if (start(game))
        return true;
    pendingNativeOptions.clear();
    return false;
}

void GameCoreClient::launchProcess()
{
    resetStopClock();
    // A damaged manifest throws instead of answering; either way the launch ends here.
    QString requirements;
    try {
        requirements = compat::coreRequirementsError(coreProgram);
    } catch (const std::exception &error) {
        requirements = textOf(error);
    }
    if (!requirements.isEmpty()) {
        fail(requirements, {});
        return;
    }

    windowPlacementCapable = false;
    cpuPolicyCapable = false;
    performanceCapable = false;
    liveCrosshairCapable = false;
    inputPositionCapable = false;
    liveInputCapable = false;
    aimCapable = false;
    aimTestCapable = false;
    crosshairCapable = false;
    crosshairFlushPending = false;
    overlayVersion = 0;

    // The overlay file lives in the folder about to be replaced.
    overlaySurface.close();
    // The folder and the endpoint in it sit in the per-user folder of local connections, so
    // nobody else can reach the socket and its path stays within a socket address.
    ipcDirectory.reset();
    try {
        ipcDirectory = std::make_unique<QTemporaryDir>(platform::localSocketDirectory() + QStringLiteral("/og-XXXXXX"));
        if (!ipcDirectory->isValid())
            throw std::runtime_error("no folder");
        endpoint = platform::localSocketPathIn(ipcDirectory->path(), QStringLiteral("ipc"));
    } catch (const std::exception &) {
        fail(tr("Cannot create private IPC directory."), {});
        return;
    }
    sessionToken = ipc::randomHexId() + ipc::randomHexId();

    receiveBuffer.clear();
    pendingCommands.reset();
    launchFailed = false;
    handshakeDone = false;
    sessionOpen = false;
    releasing = false;
    opening = true;
    stopSent = false;
    diagnosticsCapability = false;
    nativeIdentifiersCapable = false;
    processId = 0;
    lastCommandId = 0;
    outstandingCommandId = 0;

    const bool hadOutputs = lastSnapshot.outputs_size() > 0;
    errorText.clear();
    lastSnapshot.Clear();
    lastEvent.Clear();
    cardEditorDocument.Clear();
    cardEditorCapable = false;
    cardDeleteCapable = false;
    cardRawExportCapable = false;
    settingsReloadCapable = false;
    inputReloadCapable = false;
    gameStartedEmitted = false;
    deferredRequest.reset();
    // Volume asked for in the previous session is not the new game's.
    audioPending = false;
    audioInFlight = false;
    emit snapshotChanged();
    emit cardDocumentChanged();
    if (hadOutputs)
        emit outputsChanged();

    serviceContextId.clear();
    serviceInitializeId = 0;

    // An installed manifest answers at once; a core without one is asked by running it, which
    // may take long (a hung core up to the probe's limit), so that happens off the GUI thread.
    std::optional<bool> declared;
    try {
        declared = ipc::manifestSupportsServiceInitialization(coreProgram);
    } catch (const std::exception &error) {
        fail(textOf(error), {});
        return;
    }
    if (declared) {
        serviceInitialization = *declared;
        spawnProcess();
        return;
    }
    probeServiceInitialization();
}

void GameCoreClient::probeServiceInitialization()
{
    probing = true;
    const quint64 generation = ++serviceProbeGeneration;
    // The thread of an earlier probe has delivered its answer already: joining it costs nothing.
    serviceProbe = std::jthread([this, generation, program = coreProgram](std::stop_token stop) {
        bool supported = false;
        QString error;
        try {
            supported = ipc::coreSupportsServiceInitialization(program, stop);
        } catch (const std::exception &failure) {
            error = textOf(failure);
        }
        // Queued to the client: the destructor joins this thread first, and an answer still
        // waiting in the queue goes with the client.
        QMetaObject::invokeMethod(
            this, [this, generation, supported, error] { serviceProbeAnswered(generation, supported, error); },
            Qt::QueuedConnection);
    });
    // The client is busy from here, though no process runs yet.
    emit changed();
}

void GameCoreClient::serviceProbeAnswered(quint64 generation, bool supported, const QString &error)
{
    if (!probing || generation != serviceProbeGeneration)
        return;
    probing = false;
    if (releasing) {
        // Given up while it ran (a stop, a release or a failure): the session ends as a core
        // that was told to go and went.
        resetStopClock();
        endCoreSession(0, false, false, !launchFailed);
        return;
    }
    if (!error.isEmpty()) {
        fail(error, {});
        return;
    }
    serviceInitialization = supported;
    spawnProcess();
}

void GameCoreClient::cancelServiceProbe()
{
    // Its answer comes within a poll of the probe and ends the session.
    serviceProbe.request_stop();
    releasing = true;
}

void GameCoreClient::spawnProcess()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANEL_GAME_ENDPOINT"), endpoint);
    environment.insert(QStringLiteral("ORVANEL_GAME_TOKEN"), sessionToken);
    const QString diagnosticRoot = QDir(platform::stateRoot()).filePath(QStringLiteral("diagnostics"));
    environment.insert(QStringLiteral("ORVANEL_DIAGNOSTIC_ROOT"), diagnosticRoot);
    // A session of the front end's own environment is not the core's.
    environment.remove(QStringLiteral("ORVANEL_DIAGNOSTIC_SESSION"));
    environment.remove(QStringLiteral("ORVANEL_DIAGNOSTIC_DIR"));
    const QString overlayPath = ipcDirectory->filePath(QStringLiteral("overlay.surface"));
    if (overlaySurface.open(overlayPath.toStdString(), true))
        environment.insert(QStringLiteral("ORVANEL_OVERLAY_FILE"), overlayPath);
    else
        environment.remove(QStringLiteral("ORVANEL_OVERLAY_FILE"));
    QString packagePath = packageDirectory;
    QString workPath = workDirectory;
    if (catalogMode && catalogDirectory) {
        if (packageDirectory == workDirectory)
            packagePath = catalogDirectory->path();
        workPath = catalogDirectory->path();
    }
    environment.insert(QStringLiteral("ORVANEL_GAME_PACKAGE"), packagePath);
    environment.insert(QStringLiteral("ORVANEL_GAME_WORK"), workPath);
    environment.insert(QStringLiteral("ORVANEL_GAME_STATE"), stateDirectory);
    environment.insert(QStringLiteral("ORVANEL_GAME_PROVIDERS"), providersEnabled ? QStringLiteral("1") : QStringLiteral("0"));
    const QString captureFolder = captureDirectory.isEmpty() ? defaultCaptureFolder() : captureDirectory;
    environment.insert(QStringLiteral("ORVANEL_CAPTURE_DIR"), captureFolder);

    if (serviceInitialization) {
        serviceInitialize = ipc::makeServiceInitialize(protocol::ServiceInitialize::RUNTIME, packagePath, workPath,
                                                       stateDirectory, ipcDirectory->path(), providersEnabled);
        for (const protocol::ServiceResource &resource : std::as_const(serviceResources))
            *serviceInitialize.add_resources() = resource;
        serviceInitialize.set_capture_root(captureFolder.toStdString());
        serviceInitialize.set_diagnostic_root(diagnosticRoot.toStdString());
        if (overlaySurface.is_open()) {
            serviceInitialize.set_overlay_file(overlayPath.toStdString());
            serviceInitialize.set_presentation_surface_version(kOverlayVersion);
        }
        // The paths travel in the set-up message instead.
        environment = ipc::serviceEnvironment(endpoint, sessionToken);
    }

    process.setProcessEnvironment(environment);
    try {
        platform::setNativeProgram(process, coreProgram);
    } catch (const std::exception &error) {
        fail(textOf(error), {});
        return;
    }
    process.setArguments({});
    platform::useOwnProcessGroup(process);
    process.start(QIODevice::ReadWrite);
    if (launchFailed)
        return; // the program could not be started; its failure is already reported

    // The core must have connected and answered within this.
    commandDeadlineTimer.start(catalogMode ? timings.longCommandMs : timings.commandMs);
    emit changed();
    if (recordedAttempt())
        diagnostics.appendEvent(QStringLiteral("core-process-spawn"), {}, {});
}

void GameCoreClient::continueLaunch()
{
    // One request per call: NATIVE_OPTIONS, the crosshair assets, START, each after the reply to
    // the one before.
    const bool clear = !opening && !releasing && !deferredRequest;
    if (launchPending && outstandingCommandId == 0) {
        if (clear) {
            if (overlayVersion != kOverlayVersion) {
                launchStage = QStringLiteral("overlay-compatibility");
                fail(tr("This core's in-game overlay is incompatible (version %1; required %2). Update the core or Orvanel.")
                         .arg(overlayVersion)
                         .arg(kOverlayVersion),
                     {});
                return;
            }
            if (!overlaySurface.is_open()) {
                launchStage = QStringLiteral("overlay-setup");
                fail(tr("Cannot create the in-game overlay surface. Check available storage and try again."), {});
                return;
            }
            if (!pendingNativeOptions.isEmpty()) {
                const QVariantMap options = std::exchange(pendingNativeOptions, {});
                GameRequest nativeOptions = request(GameRequest::NATIVE_OPTIONS);
                nativeOptions.set_native_options(
                    QJsonDocument(QJsonObject::fromVariantMap(options)).toJson(QJsonDocument::Compact).toStdString());
                send(nativeOptions, false);
                return;
            }
        }
        bool proceed = true;
        if (clear && crosshairCapable) {
            if (!crosshairsPrepared) {
                prepareCrosshairs();
                proceed = !crosshairAssetQueue.empty() || (launchPending && outstandingCommandId == 0);
            }
            if (proceed && !crosshairAssetQueue.empty()) {
                GameRequest asset = std::move(crosshairAssetQueue.front());
                crosshairAssetQueue.pop_front();
                GameRequest next = request(GameRequest::CROSSHAIR_ASSET);
                *next.mutable_crosshair_asset() = std::move(*asset.mutable_crosshair_asset());
                send(next, false);
                return;
            }
        }
        if (proceed && !opening && !releasing && !deferredRequest && !cpuPolicyCapable) {
            cpuPolicyReportMap = QVariantMap{
                {QStringLiteral("requested"), cpuPolicyRequested},
                {QStringLiteral("effective"), QStringLiteral("core-default")},
                {QStringLiteral("reason"), tr("This core does not support CPU scheduling settings; its defaults are used.")}};
            if (recordedAttempt())
                diagnostics.appendEvent(QStringLiteral("cpu-policy"), QStringLiteral("unsupported"), cpuPolicyReportMap);
            proceed = launchPending && outstandingCommandId == 0;
        }
        if (proceed && clear) {
            launchPending = false;
            startPending = true;
            stateText = QStringLiteral("Starting");
            launchStage = QStringLiteral("preflight");
            send(request(GameRequest::START), false);
            emit changed();
            return;
        }
    }
    if (keepSessionOpen && currentGameId != QLatin1String("@core"))
        snapshotPollTimer.start();
    else
        snapshotPollTimer.stop();
    emit changed();
}

} // namespace orvanel
