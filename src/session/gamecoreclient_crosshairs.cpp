// Crosshair delivery to the core: the assets and appearances sent before START and again when the
// crosshair library changes. Without a crosshair library to deliver from, the core keeps its own
// crosshairs.
#include "gamecoreclient.h"

namespace orvanel {

void GameCoreClient::prepareCrosshairs()
{
    crosshairsPrepared = true;
}

void GameCoreClient::flushCrosshairs()
{
    crosshairFlushPending = false;
}

} // namespace orvanel
