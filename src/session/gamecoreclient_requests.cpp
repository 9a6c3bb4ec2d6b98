// How every request is composed, the game id both ways, and the read-only questions asked before
// a command goes out. Nothing here changes the client.
#include "gamecoreclient.h"

#include "windowplacement.h"

#include <QJsonDocument>

namespace orvanel {

using protocol::GameRequest;

protocol::GameRequest GameCoreClient::request(int operation) const
{
    GameRequest composed;
    composed.set_operation(GameRequest::Operation(operation));
    composed.set_game_id(nativeGameId(currentGameId));
    composed.set_snapshot_revision(lastSnapshot.revision());
    composed.set_native_session(lastEvent.native_session());
    if (operation != GameRequest::START)
        return composed;

    if (windowPlacementCapable && windowPlacement)
        composed.set_window_placement(
            QJsonDocument(windowPlacement->resolve(currentGameId)).toJson(QJsonDocument::Compact).toStdString());
    if (cpuPolicyCapable)
        composed.set_cpu_policy(cpuPolicyRequested.toStdString());
    // The core files its own evidence under the attempt's id, whatever it declared.
    if (attemptActive)
        composed.set_diagnostic_session(diagnostics.currentRecord().value(QStringLiteral("attempt")).toString().toStdString());
    if (crosshairCapable) {
        for (const protocol::CrosshairAppearance &appearance : crosshairAppearances)
            *composed.add_crosshair_appearances() = appearance;
    }
    return composed;
}

std::string GameCoreClient::nativeGameId(const QString &gameId) const
{
    if (gameId == QLatin1String("@core"))
        return {};
    if (const auto known = nativeGameIds.constFind(gameId); known != nativeGameIds.cend())
        return known->toStdString();
    // The prefix is not compared: the callers only hand over ids of this client's system.
    QString id = gameId.mid(systemName.size() + 1);
    if (systemName == QLatin1String("igspc") || !nativeIdentifiersCapable)
        id.replace(QLatin1Char('-'), QLatin1Char('_'));
    return id.toStdString();
}

QString GameCoreClient::frontendGameId(const std::string &nativeId) const
{
    return systemName + QLatin1Char('.') + QString::fromStdString(nativeId).replace(QLatin1Char('_'), QLatin1Char('-'));
}

bool GameCoreClient::backgroundCommandPending() const
{
    if (outstandingCommandId == 0 || !pendingCommands)
        return false;
    const auto recorded = pendingCommands->constFind(outstandingCommandId);
    return recorded != pendingCommands->cend()
        && (*recorded == GameRequest::QUERY || *recorded == GameRequest::INPUT_LIVE);
}

bool GameCoreClient::pendingOperation() const
{
    return backgroundCommandPending();
}

bool GameCoreClient::commandBusy() const
{
    if (opening || releasing || deferredRequest)
        return true;
    if (outstandingCommandId == 0)
        return false;
    // An outstanding id the table lacks counts as busy.
    return !backgroundCommandPending();
}

bool GameCoreClient::active() const
{
    return startPending || stateText == QLatin1String("Starting") || stateText == QLatin1String("Running")
        || stateText == QLatin1String("Stopping");
}

bool GameCoreClient::stopRequested() const
{
    return stopClock.has_value() && stopProcessId > 0 && stopProcessId == process.processId()
        && process.state() != QProcess::NotRunning && active();
}

bool GameCoreClient::forceStopAvailable() const
{
    return stopRequested() && !forceStopIssued && monotonicMs() - *stopClock >= timings.forceStopMs;
}

} // namespace orvanel
