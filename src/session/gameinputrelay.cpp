// The input relay: what the input side asks of a running game's core goes out as the client's
// own commands, under its guards, and nothing else of the client changes.
#include "gameinputrelay.h"

#include "gamecoreclient.h"

namespace orvanel {

using protocol::GameRequest;

GameInputRelay::GameInputRelay(GameCoreClient &client)
    : client(client)
{
}

QString GameInputRelay::state() const
{
    return client.state();
}

bool GameInputRelay::ready() const
{
    return client.ready();
}

bool GameInputRelay::active() const
{
    return client.active();
}

bool GameInputRelay::commandBusy() const
{
    return client.commandBusy();
}

bool GameInputRelay::inputReloadSupported() const
{
    return client.inputReloadCapable;
}

bool GameInputRelay::inputCapability(const QString &id) const
{
    if (id == QLatin1String("game.input.live"))
        return client.liveInputCapable;
    if (id == QLatin1String("game.input.aim"))
        return client.aimCapable;
    if (id == QLatin1String("input.aim.test"))
        return client.aimTestCapable;
    if (id == QLatin1String("game.input.position"))
        return client.inputPositionCapable;
    return false;
}

bool GameInputRelay::documentsAllowed() const
{
    // Before its first event the core has not taken the game's input over yet.
    return client.inputReloadCapable && client.ready() && client.state() == QLatin1String("Running")
        && client.lastEvent.native_session() != 0 && client.idle();
}

bool GameInputRelay::readInput()
{
    if (!documentsAllowed())
        return false;
    return client.send(client.request(GameRequest::INPUT_READ), false);
}

bool GameInputRelay::saveInput(const QByteArray &profile, quint64 revision, const QHash<QString, quint64> &roles)
{
    if (!documentsAllowed() || profile.isEmpty() || revision == 0 || profile.size() > kMaxProfileBytes
        || roles.size() > kMaxRoleAssignments)
        return false;
    GameRequest save = client.request(GameRequest::INPUT_SAVE);
    save.set_input_profile(profile.constData(), size_t(profile.size()));
    save.set_input_revision(revision);
    for (auto it = roles.constBegin(); it != roles.constEnd(); ++it) {
        protocol::InputRoleAssignment *assignment = save.add_role_assignments();
        assignment->set_role(it.key().toStdString());
        assignment->set_device_id(it.value());
    }
    return client.send(save, false);
}

bool GameInputRelay::liveInput(const protocol::InputRequest &request)
{
    // Measured before anything is built: an oversized request never reaches the wire.
    if (request.ByteSizeLong() > kMaxLiveRequestBytes)
        return false;
    if (!client.liveInputCapable || !client.ready() || client.state() != QLatin1String("Running") || !client.idle())
        return false;
    GameRequest live = client.request(GameRequest::INPUT_LIVE);
    *live.mutable_input_request() = request;
    return client.send(live, false);
}

} // namespace orvanel
