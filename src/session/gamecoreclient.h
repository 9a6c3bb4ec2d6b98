#pragma once

#include "catalogreuse.h"
#include "coreruntime.h"
#include "gameinputrelay.h"
#include "launchdiagnostics.h"
#include "orvanel_protocol.pb.h"
#include "overlay_surface.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLocalSocket>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvanel {

class CrosshairProfiles;
class WindowPlacement;

// The client of one emulator core: it runs the core's executable as a child process with a private
// folder, session token and overlay file, talks to it over a local socket in framed protocol
// messages, and turns what the core and its process do into states, errors, signals and launch
// evidence. One client serves one core family for the whole run; its process serves one session at
// a time: a game, the core-wide settings session "@core", or catalogue validation.
//
// Everything runs on the GUI thread, except the probe that asks a core without an installed
// manifest what it supports: its answer comes back to the GUI thread. Commands check their guard
// against the client's state and refuse silently; pages disable their controls from the
// properties instead. Every failure of a core session goes through fail(), which leaves the
// reason in `error`.
class GameCoreClient : public CoreRuntime
{
    Q_OBJECT
    Q_PROPERTY(bool windowPlacementSupported READ windowPlacementSupported NOTIFY changed)
    Q_PROPERTY(bool cpuPolicySupported READ cpuPolicySupported NOTIFY changed)
    Q_PROPERTY(QVariantMap cpuPolicyReport READ cpuPolicyReport NOTIFY changed)
    Q_PROPERTY(bool configured READ configured NOTIFY changed)
    Q_PROPERTY(QString systemId READ systemId NOTIFY changed)
    Q_PROPERTY(bool maintenance READ maintenance NOTIFY changed)
    Q_PROPERTY(bool coreSettings READ coreSettings NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool stopRequested READ stopRequested NOTIFY changed)
    Q_PROPERTY(bool forceStopAvailable READ forceStopAvailable NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString gameId READ gameId NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantMap snapshot READ snapshot NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantMap cardDocument READ cardDocument NOTIFY cardDocumentChanged)
    Q_PROPERTY(bool cardRawExportSupported READ cardRawExportSupported NOTIFY changed)
    Q_PROPERTY(bool cardDeleteSupported READ cardDeleteSupported NOTIFY changed)
    Q_PROPERTY(bool cardEditorSupported READ cardEditorSupported NOTIFY changed)
    Q_PROPERTY(bool commandBusy READ commandBusy NOTIFY changed)
    Q_PROPERTY(QVariantList outputs READ outputs NOTIFY outputsChanged)
    Q_PROPERTY(bool windowReady READ windowReady NOTIFY changed)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed)
    Q_PROPERTY(bool inputReloadSupported READ inputReloadSupported NOTIFY changed)
    Q_PROPERTY(double memoryMiB READ memoryMiB NOTIFY changed)
    Q_PROPERTY(double fps READ fps NOTIFY changed)
    Q_PROPERTY(QString lastCapturePath READ lastCapturePath NOTIFY changed)

public:
    // The waits of a session. The defaults are the real ones; tests shorten them.
    struct Timings {
        int connectRetryMs = 50;
        int commandMs = 15000;
        int longCommandMs = 120000;      // START and CATALOG, and the spawn of a catalogue run
        int serviceInitializeMs = 15000;
        int releaseMs = 15000;           // a core asked to release, or failed while running
        int forceStopMs = 1000;          // from a stop request until force stop is offered
        int snapshotPollMs = 1000;
        int teardownWaitMs = 3000;       // the destructor's wait for a running core to end
        int teardownKillWaitMs = 1000;   // and after killing it
        int exitGraceMs = 250;           // a dropped connection waits this long for the core's exit
        int dataLocationsMs = 3000;      // a data-locations probe to start, and again to answer; the job
        int dataLocationsKillWaitMs = 1000; // a probe killed for being late, to end
    };

    // Text for a core program whose path the graphics drivers cannot take; empty when it is fine.
    using InstallationPathCheck = std::function<QString(const QString &program)>;

    explicit GameCoreClient(QObject *parent = nullptr);
    // Sends nothing to the core: a running core gets a few seconds to end, then is killed.
    ~GameCoreClient() override;

    GameCoreClient(const GameCoreClient &) = delete;
    GameCoreClient &operator=(const GameCoreClient &) = delete;

    // Sets the core of this client and returns it to "Stopped". A core process that still runs
    // is neither stopped nor signalled.
    void configure(const QString &program, const QString &package, const QString &work, const QString &state,
                   bool providers, const QString &systemId);

    Q_INVOKABLE bool openTools(const QString &game);
    Q_INVOKABLE bool openCoreSettings();
    Q_INVOKABLE void leaveTools();
    Q_INVOKABLE bool start(const QString &game);
    // start() with launch options that go to the core as NATIVE_OPTIONS just before START.
    bool startWithOptions(const QString &game, const QVariantMap &options);
    Q_INVOKABLE void stop();
    // Kills the core of a stop that has waited long enough; true when it was killed.
    Q_INVOKABLE bool forceStop();
    Q_INVOKABLE void shutdown();

    // Session commands. Each checks its guard against the client's state and otherwise does
    // nothing; the core's answer arrives through the reply path (snapshot, commandFinished).
    Q_INVOKABLE void setAudio(int volume, bool muted);
    Q_INVOKABLE void setFullscreen(bool value);
    Q_INVOKABLE void foreground();
    Q_INVOKABLE void setWindowFullscreen(int index, bool fullscreen);
    Q_INVOKABLE void setSd1View(int mode);
    Q_INVOKABLE void setOutput(const QString &id);
    Q_INVOKABLE void refreshOutputs();
    Q_INVOKABLE void setNativeOptions(const QVariantMap &values);
    Q_INVOKABLE void savePatches(const QStringList &ids);
    Q_INVOKABLE void setReaders(bool enabled, const QStringList &cards);
    Q_INVOKABLE void insertCard(int slot, const QString &card);
    Q_INVOKABLE void ejectCard(int slot);
    Q_INVOKABLE void refresh();

    // The player-card editor (gamecoreclient_cards.cpp). A false result means nothing was sent.
    Q_INVOKABLE void createCard(int slot = 0);
    Q_INVOKABLE bool openCard(const QString &id);
    Q_INVOKABLE bool saveCard(const QVariantMap &draft);
    Q_INVOKABLE bool previewCard(const QVariantMap &draft);
    Q_INVOKABLE bool cloneCard(const QString &label);
    Q_INVOKABLE bool cloneCardAutomatically();
    Q_INVOKABLE bool restoreCard();
    Q_INVOKABLE bool deleteCard();
    // Writes the open card's raw SLE4442 image to a file the user chose; true when it was written.
    Q_INVOKABLE bool exportCardBin(const QUrl &destination, const QString &card, const QString &view);

    // Gives the core up so that an input service may run for the game; inputReady follows, at once
    // when no core process runs, else after the core has ended.
    Q_INVOKABLE bool prepareInput(const QString &game);
    // The input side of a running game, for the input editing session and its client: document
    // reads and saves and live input relayed over this client's connection.
    RunningInputCore *inputCore() { return &inputRelay; }

    // The folders the core keeps the game's user data in; empty on any failure. Blocks while a
    // short-lived service or probe of the core answers.
    Q_INVOKABLE QVariantList userDataLocations(const QString &game);

    // What the application and the package side hand over.
    void setWindowPlacement(WindowPlacement *placement) { windowPlacement = placement; }
    void setCaptureDirectory(const QString &folder) { captureDirectory = folder; }
    void setCpuPolicy(const QString &policy) { cpuPolicyRequested = policy; }
    void setServiceResources(const QList<protocol::ServiceResource> &resources) { serviceResources = resources; }
    void setNativeGameIds(const QHash<QString, QString> &ids) { nativeGameIds = ids; }
    void setCatalogMediaKeys(const QHash<QString, QString> &keys) { catalogMediaKeys = keys; }
    void setGamePackages(const QHash<QString, QVariantMap> &packages) { gamePackages = packages; }
    void setCorePackage(const QString &id, const QString &version, const QString &manifestDigest);
    // The package side has published a native catalogue for this system: validations reuse answers.
    void setCatalogReuseEnabled(bool enabled) { catalogReuseEnabled = enabled; }
    // Holds the core for package maintenance; no validation starts meanwhile, and one that was
    // asked for starts once it is switched off.
    void setMaintenance(bool on);
    // The library whose crosshairs go to the core; null for none.
    void setCrosshairProfiles(CrosshairProfiles *profiles);

    void setTimings(const Timings &values);
    // The monotonic milliseconds a stop is timed by; tests set their own.
    void setClock(std::function<qint64()> clock) { monotonicMs = std::move(clock); }
    void setInstallationPathCheck(InstallationPathCheck check) { installationPathCheck = std::move(check); }

    // The request every command starts from: the operation, the core-side game id, the revisions
    // of the last snapshot and event; START also carries the launch settings.
    protocol::GameRequest request(int operation) const;
    // The core-side id of a front-end game id, and back.
    std::string nativeGameId(const QString &gameId) const;
    QString frontendGameId(const std::string &nativeId) const;
    // True when the outstanding command is one a new command may overtake (QUERY, INPUT_LIVE).
    bool pendingOperation() const;
    bool backgroundCommandPending() const;

    LaunchDiagnostics *launchDiagnostics() override { return &diagnostics; }
    // The overlay file of the current core process (closed while none is mapped).
    harlix::overlay_surface &surface() { return overlaySurface; }
    // The process of the running core, for the statistics sampler.
    qint64 coreProcessId() const { return processId; }
    // True while a core process runs, and while one is on its way (the probe before its start).
    bool processRunning() const { return probing || process.state() != QProcess::NotRunning; }
    QString stateFolder() const { return stateDirectory; }

    bool windowPlacementSupported() const { return windowPlacementCapable; }
    bool cpuPolicySupported() const { return cpuPolicyCapable; }
    QVariantMap cpuPolicyReport() const;
    bool configured() const { return !coreProgram.isEmpty(); }
    QString program() const { return coreProgram; } // empty while unconfigured
    QString systemId() const override { return systemName; }
    QString catalogErrorText() const override { return catalogError; }
    // Asks for a catalogue validation: now when the core is free, else once it is.
    void refreshCatalog() override;
    bool maintenance() const { return maintenanceMode; }
    bool coreSettings() const;
    bool ready() const { return sessionOpen && !releasing; }
    bool busy() const;
    bool active() const;
    bool stopRequested() const;
    bool forceStopAvailable() const;
    QString state() const { return stateText; }
    QString gameId() const { return currentGameId; }
    QString error() const { return errorText; }
    QVariantMap snapshot() const;
    QVariantMap cardDocument() const;
    bool cardRawExportSupported() const { return cardRawExportCapable && lastSnapshot.card_raw_export_supported(); }
    bool cardDeleteSupported() const { return cardDeleteCapable; }
    bool cardEditorSupported() const { return cardEditorCapable; }
    bool commandBusy() const;
    QVariantList outputs() const;
    // The frame intervals of the last performance report, oldest first; empty for a core that
    // does not report performance.
    QList<double> frameIntervals() const;
    bool windowReady() const { return lastEvent.window_ready(); }
    // The source frames the core reported in its last event.
    quint64 sourceFrames() const { return lastEvent.source_frames(); }
    bool fullscreen() const { return lastEvent.fullscreen(); }
    bool inputReloadSupported() const { return inputReloadCapable; }
    double memoryMiB() const { return active() ? memoryMegabytes : -1.0; }
    // The statistics controller's measurement of the core's processes; changed() when it differs.
    void setMemoryMiB(double value);
    // The simulation speed of the last performance report, percent; -1 when the core does not
    // report performance or the report carries none.
    double simulationSpeed() const;
    double fps() const { return lastEvent.fps(); }
    QString lastCapturePath() const { return lastCapture; }

signals:
    void changed();
    void snapshotChanged();
    void cardDocumentChanged();
    void cardPreviewReady(const QVariantMap &document);
    void outputsChanged();
    void gameStarted(const QString &game);
    void controlsRequested(const QString &game);
    void controlsActionRequested(const QString &game, int action);
    void commandFinished(int operation, bool success);
    void inputReady(const QString &game);
    void cardCreated(int slot, const QString &id);
    void closed();

private:
    friend struct GameCoreClientProbe; // tests and the receive-path fuzzer look inside
    friend class GameInputRelay;       // the input relay sends over this client's connection

    // Launch (gamecoreclient_launch.cpp).
    bool open(const QString &game);
    // open() for a session kept open until leaveTools() (tools pages, the core-wide settings).
    bool openKeptSession(const QString &game);
    void launchProcess();
    void probeServiceInitialization();
    void serviceProbeAnswered(quint64 generation, bool supported, const QString &error);
    void cancelServiceProbe();
    void spawnProcess();
    void continueLaunch();

    // Connection and commands (gamecoreclient_connection.cpp).
    void read();
    bool admitReceived(qint64 available);
    void processReceived();
    void acceptHello(const protocol::Envelope &envelope, std::uint64_t id);
    void acceptServiceInitialization(const protocol::Envelope &envelope, std::uint64_t id);
    void acceptSessionMessage(const protocol::Envelope &envelope, std::uint64_t id);
    void openSession();
    bool send(const protocol::GameRequest &request, bool concurrent);
    void fail(const QString &message, const QString &code);
    void retryConnect();
    void flushDeferred(bool success);
    void recordLaunchFailure(const QString &stage, const QString &message, const QVariant &exitCode,
                             const QVariant &signal, const QString &code);
    void requestSnapshot(bool reload);
    void resetStopClock();
    std::uint64_t nextCommandId() { return ++lastCommandId; }
    bool recordedAttempt() const { return attemptActive && currentGameId == attemptGameId; }
    bool idleForRelease() const;

    // Events and replies (gamecoreclient_events.cpp).
    void handleEvent(const protocol::GameEvent &event);
    void handleReply(const protocol::GameReply &reply, int operation);
    void handleInputLiveReply(const protocol::GameReply &reply, bool success);
    void handleInputDocumentReply(const protocol::GameReply &reply, int operation, bool success);
    void handleDiagnosticsReply(const protocol::GameReply &reply, bool success);
    bool acceptSnapshot(const protocol::GameSnapshot &snapshot);
    bool replySucceeded(const protocol::GameReply &reply, int operation);
    void replyFailed(int operation);
    // The error of a request of this kind that the core refused without a reason; it names the
    // request (gamecoreclient_refusals.cpp).
    static QString refusalText(int operation);
    bool acceptCardDocument(const protocol::GameReply &reply, int operation);

    // Session commands, release and evidence (gamecoreclient_session.cpp).
    void closeCore();
    void collectDiagnostics();
    void flushAudio();
    bool idle() const;
    bool strictlyIdle() const;

    // Catalogue validation (gamecoreclient_catalog.cpp).
    bool catalogAnswerCurrent() const;
    QVariantMap catalogEntry(const protocol::InstalledGame &game) const;
    void receiveCatalog(const protocol::GameReply &reply);
    void receiveCatalog(const QVariantList &games);
    void finishCatalog(const QString &error);
    void validateCatalog();
    void completeCatalogFromCache();

    // Crosshair delivery (gamecoreclient_crosshairs.cpp).
    void prepareCrosshairs();
    void flushCrosshairs();
    void crosshairLibraryChanged();

    // The card editor (gamecoreclient_cards.cpp).
    QVariantMap cardEditorMap(const protocol::CardEditorDocument &document) const;
    bool submitCardDraft(const QVariantMap &draft, bool preview);
    bool cardCommandAllowed() const;
    // Sets the error text, says so and refuses.
    bool refuseWith(const QString &message);

    // The core process and the socket (gamecoreclient_process.cpp).
    void processStarted();
    void readStandardError();
    void processError(QProcess::ProcessError error);
    void handleCoreExit(int exitCode, QProcess::ExitStatus status);
    void endCoreSession(int exitCode, bool crashed, bool forced, bool expected);
    void socketConnected();
    void socketDisconnected();
    void releaseExpired();
    void pollSnapshot();

    // Members in the order the object releases them backwards.
    QList<protocol::ServiceResource> serviceResources;
    bool catalogReuseEnabled = false;
    CatalogReuse catalogReuse;
    std::unique_ptr<QTemporaryDir> catalogDirectory;
    LaunchDiagnostics diagnostics{nullptr, QString()};
    bool attemptActive = false;
    bool attemptFailureRecorded = false;
    bool attemptEvidenceFinished = false;
    bool diagnosticsCapability = false;
    QString launchStage = QStringLiteral("core-connect");
    QString attemptGameId;
    QString systemName = QStringLiteral("igspc");
    QString coreProgram;
    QString packageDirectory;
    QString workDirectory;
    QString stateDirectory;
    QString endpoint;
    QString sessionToken;
    QString currentGameId;
    QString errorText;
    QString pendingOpenGame;
    QString pendingInputGame;
    QString lastCapture;
    QString captureDirectory;
    QString stateText = QStringLiteral("Stopped");
    QProcess process;
    QLocalSocket socket;
    QTimer connectRetryTimer;
    QTimer commandDeadlineTimer;
    QTimer snapshotPollTimer;
    QTimer releaseTimer;
    qint64 processId = 0;
    std::optional<qint64> stopClock; // when the stop in progress began, by monotonicMs
    std::function<qint64()> monotonicMs;
    QTimer forceStopTimer;
    qint64 stopProcessId = 0;
    bool forceStopIssued = false;
    std::unique_ptr<QTemporaryDir> ipcDirectory;
    harlix::overlay_surface overlaySurface;
    QByteArray receiveBuffer;
    double memoryMegabytes = -1.0;
    quint64 lastCommandId = 0;
    quint64 outstandingCommandId = 0;
    quint64 helloCommandId = 0;
    quint64 serviceInitializeId = 0;
    bool serviceInitialization = false;
    QString serviceContextId;
    protocol::ServiceInitialize serviceInitialize;
    std::shared_ptr<QHash<quint64, int>> pendingCommands;
    protocol::GameSnapshot lastSnapshot;
    protocol::GameEvent lastEvent;
    protocol::CardEditorDocument cardEditorDocument;
    bool cardEditorCapable = false;
    bool cardDeleteCapable = false;
    bool cardRawExportCapable = false;
    bool settingsReloadCapable = false;
    bool inputReloadCapable = false;
    bool inputPositionCapable = false;
    bool liveInputCapable = false;
    bool aimCapable = false;
    bool aimTestCapable = false;
    bool crosshairCapable = false;
    bool crosshairsPrepared = false;
    QPointer<CrosshairProfiles> crosshairProfiles;
    std::deque<protocol::GameRequest> crosshairAssetQueue;
    std::vector<protocol::CrosshairAppearance> crosshairAppearances;
    bool liveCrosshairCapable = false;
    bool crosshairFlushPending = false;
    QMetaObject::Connection crosshairProfilesConnection;
    quint32 overlayVersion = 0;
    bool providersEnabled = true;
    bool handshakeDone = false;
    bool sessionOpen = false;
    bool opening = false;
    bool releasing = false;
    bool launchFailed = false;
    bool keepSessionOpen = false;
    bool launchPending = false;
    bool startPending = false;
    bool catalogMode = false;
    bool gameStartedEmitted = false;
    bool shuttingDown = false;
    bool stopSent = false;
    bool maintenanceMode = false;
    bool catalogRefreshPending = false;
    bool catalogValidating = false;
    QString catalogError;
    QElapsedTimer catalogClock;
    bool nativeIdentifiersCapable = false;
    QHash<QString, QString> nativeGameIds;
    QHash<QString, QString> catalogMediaKeys;
    QString corePackageId;
    QString corePackageVersion;
    QString coreManifestDigest;
    QHash<QString, QVariantMap> gamePackages;
    int requestedVolume = 0;
    bool requestedMuted = false;
    bool audioPending = false;
    int sentVolume = 0;
    bool sentMuted = false;
    bool audioInFlight = false;
    std::optional<protocol::GameRequest> deferredRequest;
    QVariantMap pendingNativeOptions;
    WindowPlacement *windowPlacement = nullptr;
    bool windowPlacementCapable = false;
    QString cpuPolicyGameId;
    bool cpuPolicyCapable = false;
    bool performanceCapable = false;
    QString cpuPolicyRequested = QStringLiteral("automatic");
    QVariantMap cpuPolicyReportMap;
    std::string deferredSnapshot;

    Timings timings;
    InstallationPathCheck installationPathCheck;
    // The probe of a core without an installed manifest runs on this thread; only the answer of
    // the latest generation counts. The destructor stops and joins it before anything else goes.
    std::jthread serviceProbe;
    quint64 serviceProbeGeneration = 0;
    bool probing = false;
    // Last: it forwards the client's signals and reads its members until it goes.
    GameInputRelay inputRelay{*this};
};

} // namespace orvanel
