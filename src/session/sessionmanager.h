#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace orvanel {

class CoreManager;
class GameCoreClient;
class RuntimeModel;
class SettingsModel;
struct GameDescriptor;

// The one object through which the interface starts, switches, raises and stops games, and from
// which it learns what each game does and when every game has ended (the root-context property
// "sessionManager").
//
// A game goes one of two routes, chosen by its family (the part of its id before the first "."):
// a game core client registered for the family runs it (the native route; the clients are not
// owned), or else a runtime model of the game's core does, one per core id, made on first use and
// owned here (the runtime route; in practice the built-in mock cores). A start on a busy route is
// refused; a switch stops the route and starts the waiting game once it is free. The manager keeps
// no state of a game itself and has no texts of its own: state and errors are the route's.
//
// Everything runs on the GUI thread. Follow-up steps (a waiting game's start on the runtime route,
// the "all stopped" announcement) are posted as zero-delay single shots on the manager, so they
// never run inside the signal that caused them and are dropped with it.
class SessionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY sessionsChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY sessionsChanged)

public:
    // Neither pointer is owned. The settings may be null; only whether they exist is consulted.
    SessionManager(CoreManager *coreManager, SettingsModel *settings, QObject *parent = nullptr);
    // Deletes the runtime models (their cores and private folders go with them); registered
    // clients are neither stopped nor deleted.
    ~SessionManager() override;

    SessionManager(const SessionManager &) = delete;
    SessionManager &operator=(const SessionManager &) = delete;

    // The session of one game for pages (sessionmanager_state.cpp): "state", "active",
    // "coreBusy", "occupyingTitle", "occupyingId", "error", "fps", "cpuPercent", "memoryMiB",
    // and "native" (true) when a client is registered for the game's family.
    Q_INVOKABLE QVariantMap gameState(const QString &gameId) const;
    // Starts the game when it can start and its route is free; false otherwise.
    Q_INVOKABLE bool startGame(const QString &gameId);
    // Keeps non-empty options as the game's launch options (used by every later start), then
    // starts it.
    Q_INVOKABLE bool requestStartGame(const QString &gameId, const QVariantMap &options = {});
    // The same keeping, then starts the game or replaces what its route runs.
    Q_INVOKABLE void requestSwitchGame(const QString &gameId, const QVariantMap &options = {});
    Q_INVOKABLE void stopGame(const QString &gameId);
    Q_INVOKABLE void switchGame(const QString &gameId);
    Q_INVOKABLE void foregroundGame(const QString &gameId);
    // Drops every waiting start and stops every client and runtime.
    Q_INVOKABLE void stopAll();

    // The native route. Registering the client a family already has does nothing; another client
    // for the family takes the place of the first, whose connections here are cut.
    void registerCore(GameCoreClient *client);
    void unregisterCore(const QString &systemId);

    // The runtime of a core id, made on first use.
    RuntimeModel *runtimeFor(const QString &coreId);
    // The runtime of the game's core; null when the catalogue lacks the game or its core has none.
    RuntimeModel *findRuntime(const QString &gameId) const;

    int revision() const { return revisionCounter; }
    // Registered clients that are active plus runtimes that are busy.
    int activeCount() const;

signals:
    // For pages that would ask for launch options before a start; nothing here emits it.
    void launchOptionsRequested(const QString &gameId);
    void sessionsChanged();
    void gameStarted(const QString &gameId);
    // A running game of the runtime route is to come to the front; the interface raises its window.
    void foregroundRequested(const QString &gameId);
    void allSessionsStopped();

private:
    static QString familyOf(const QString &gameId);
    static bool startable(const GameDescriptor *game);
    GameCoreClient *clientFor(const QString &family) const;

    void startOrReplace(const QString &gameId);
    void onRuntimeChanged();

    // Idle detection and waiting starts (sessionmanager_state.cpp).
    void checkIdle();
    void emitIfIdle();
    void onRuntimeStateChanged(RuntimeModel *runtime, const QString &coreId);
    void resumePendingStart(RuntimeModel *runtime, const QString &coreId);
    void onCoreClosed(const QString &systemId);

    CoreManager *coreManager = nullptr;
    SettingsModel *settings = nullptr;
    QHash<QString, RuntimeModel *> runtimes;        // by core id; children, deleted by the destructor
    QHash<QString, QString> pendingStarts;          // family (native) or core id (runtime) to game id
    QHash<QString, QVariantMap> launchOptions;      // the last non-empty options of each game
    int revisionCounter = 0;
    bool idleArmed = false;       // a session or a waiting start was seen since the last announcement
    bool idleCheckQueued = false; // an idle step is posted and has not run yet
    QHash<QString, QPointer<GameCoreClient>> cores; // by the client's system id; not owned
};

} // namespace orvanel
