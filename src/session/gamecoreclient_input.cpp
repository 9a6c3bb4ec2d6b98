// Making way for an input service: a core process of this system holds the input devices and
// files an input service would use, so an idle one is released first. The relay of a running
// game's input documents is GameInputRelay's.
#include "gamecoreclient.h"

namespace orvanel {

bool GameCoreClient::prepareInput(const QString &game)
{
    if (active() || outstandingCommandId != 0 || opening || releasing || deferredRequest)
        return false;
    if (processRunning()) {
        // The tools session is given up; the exit handler says inputReady once the core is gone.
        pendingInputGame = game;
        keepSessionOpen = false;
        closeCore();
        return true;
    }
    emit inputReady(game);
    return true;
}

} // namespace orvanel
