#pragma once

#include "gamecoreclient.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace orvanel {

class CoreManager;
class SettingsModel;

// What a runtime model publishes of its client: the latest game's ids and display names, the state,
// telemetry and the last error. The ids and names stay after the game has ended, until the next
// start replaces them.
struct RuntimeSummary {
    QString coreId;
    QString state = QStringLiteral("Stopped");
    QString gameId;
    QString gameTitle;
    QString systemName;
    QString coreName;
    QString errorString;
    double fps = 0;
    double cpuPercent = 0; // nothing measures it yet
    double memoryMiB = 0;

    friend bool operator==(const RuntimeSummary &, const RuntimeSummary &) = default;
};

// Runs the games of one core that has no registered native client (in practice a built-in mock
// core) through an embedded game core client of its own. Every start prepares that client afresh:
// the core's executable, a new private temporary folder as package, work and state folder, and the
// system "orvanel.mock", under which the game runs as "orvanel.mock.<front-end id>"; the client's
// native id table maps that back, so the core sees the front-end id. The model simulates nothing:
// state and figures are the client's, summarised for the session manager and QML.
//
// Owned by the session manager, one per core id. GUI thread only.
class RuntimeModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString gameId READ gameId NOTIFY sessionChanged)
    Q_PROPERTY(QString gameTitle READ gameTitle NOTIFY sessionChanged)
    Q_PROPERTY(QString systemName READ systemName NOTIFY sessionChanged)
    Q_PROPERTY(QString coreName READ coreName NOTIFY sessionChanged)
    Q_PROPERTY(QString coreId READ coreId NOTIFY sessionChanged)
    Q_PROPERTY(double fps READ fps NOTIFY telemetryChanged)
    Q_PROPERTY(double cpuPercent READ cpuPercent NOTIFY telemetryChanged)
    Q_PROPERTY(double memoryMiB READ memoryMiB NOTIFY telemetryChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorChanged)

public:
    // The system every runtime client runs its games under.
    static constexpr QLatin1StringView kSystemId{"orvanel.mock"};

    // Neither pointer is owned; the settings may be null and are not consulted.
    RuntimeModel(CoreManager *coreManager, SettingsModel *settings, QObject *parent = nullptr);
    // Deletes the private folder, then the client (which ends a core that still runs).
    ~RuntimeModel() override;

    RuntimeModel(const RuntimeModel &) = delete;
    RuntimeModel &operator=(const RuntimeModel &) = delete;

    Q_INVOKABLE void startGame(const QString &gameId);
    Q_INVOKABLE void stop();

    QString state() const { return summary.state; }
    QString gameId() const { return summary.gameId; }
    QString gameTitle() const { return summary.gameTitle; }
    QString systemName() const { return summary.systemName; }
    QString coreName() const { return summary.coreName; }
    QString coreId() const { return summary.coreId; }
    double fps() const { return summary.fps; }
    double cpuPercent() const { return summary.cpuPercent; }
    double memoryMiB() const { return summary.memoryMiB; }
    QString errorString() const { return summary.errorString; }
    // Busy: the core process still exists, or the client has a start or a game in hand.
    bool active() const { return client.processRunning() || client.active(); }

    // The embedded client, for the controllers that read its core process and for tests.
    GameCoreClient &coreClient() { return client; }
    // The private folder of the latest start; empty before the first.
    QString privateFolder() const { return privateState ? privateState->path() : QString(); }

signals:
    void stateChanged();
    void sessionChanged();
    void telemetryChanged();
    void errorChanged();
    void gameStarted(const QString &gameId);

private:
    void syncFromClient();
    void setError(const QString &text);

    CoreManager *coreManager = nullptr;
    // Kept for the runtime's lifetime; nothing here reads it yet.
    [[maybe_unused]] SettingsModel *settings = nullptr;
    GameCoreClient client;
    std::unique_ptr<QTemporaryDir> privateState;
    RuntimeSummary summary;
};

} // namespace orvanel
