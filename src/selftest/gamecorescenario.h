#pragma once

#include "stepscenario.h"

#include <QStringList>

#include <optional>

class QObject;

namespace orvanel {
class GameCoreClient;
}

namespace orvanel::selftest {

// The game-core family: one 120 ms timer for eight options, the first present of
// "--sd3-fps-smoke-test", "--pm1-card-smoke-test", "--racing-card-smoke-test",
// "--card-editor-smoke-test", "--sd1-ui-smoke-test", "--core-refresh-smoke-test",
// "--settings-nav-smoke-test" and "--game-core-smoke-test" choosing the step function, the last
// step and the steps after which the window goes to the "--game-core-screenshot" prefix. A failure
// names the IGS client's error, the page stack of `inputSmokeState()` and the client's ready and
// busy flags, and ends the run with 5; a pass ends it with 0, or 6 after QML warnings. None when
// no option of the family is present.
std::optional<StepScenario> gameCoreScenario(const QStringList &arguments, QObject *window,
                                             GameCoreClient *client);

} // namespace orvanel::selftest
