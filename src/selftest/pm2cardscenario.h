#pragma once

#include "stepscenario.h"

#include <QStringList>

namespace orvanel {
class GameCoreClient;
}

namespace orvanel::selftest {

class SelfTestExit;

// "--pm2-card-check": the PM2 card's create, name, progress, save, reopen, discard and clone steps
// (`pm2CardCheckStep`, 0 to 9) every 200 ms, at most 300 ticks; an image after step 7 to
// "--pm-card-capture". After step 9 the open card is exported as BIN to "--pm-card-export" when
// given: a refused export ends the run with 1 and no line of its own.
StepScenario pm2CardScenario(const QStringList &arguments, GameCoreClient *client, SelfTestExit &exit);

} // namespace orvanel::selftest
