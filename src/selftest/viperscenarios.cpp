/*
 * Builds the Viper core's step scenarios, one ViperRow each, through viperScenario. It adds the
 * exit codes all rows share and a failure report that reads the client's error, and when asked the
 * input model's game id, at the moment of failure. The public functions differ only in their row
 * and in whether the game is named.
 */
#include "viperscenarios.h"

#include "gamecoreclient.h"
#include "inputbindingmodel.h"

#include <QDebug>
#include <QPointer>

namespace orvanel::selftest {

namespace {

constexpr int kFailureCode = 5;
constexpr int kPassCodeOnWarnings = 6;

// Filled by position in the calls below, so reordering the fields silently reassigns the literals.
// A run lasts at most intervalMs times tickLimit.
struct ViperRow {
    const char *option;
    const char *function;
    int intervalMs;
    int tickLimit;
    int lastStep;
    StepCapture capture;
    const char *passMessage;
    const char *failureMessage;
};

StepScenario viperScenario(const ViperRow &row, GameCoreClient *viper, InputBindingModel *model, bool namesGame)
{
    StepScenario scenario;
    scenario.option = QString::fromLatin1(row.option);
    scenario.stepFunction = row.function;
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = row.intervalMs;
    scenario.lastStep = row.lastStep;
    scenario.tickLimit = row.tickLimit;
    scenario.failureCode = kFailureCode;
    scenario.passCodeOnWarnings = kPassCodeOnWarnings;
    scenario.captures = {row.capture};
    scenario.passMessage = QString::fromLatin1(row.passMessage);
    scenario.failureMessage = QString::fromLatin1(row.failureMessage);
    // Reaching the tick limit reuses the failure text and shows details, so it reads like a
    // failure at the current step.
    scenario.timeoutMessage = scenario.failureMessage;
    scenario.timeoutShowsDetails = true;
    // Guarded pointers: a client or model destroyed before a failure is logged contributes an
    // empty string instead of being read.
    QPointer<GameCoreClient> client(viper);
    QPointer<InputBindingModel> input(model);
    scenario.failureDetails = [client, input, namesGame](QDebug &line) {
        line << (client ? client->error() : QString());
        if (namesGame)
            line << (input ? input->gameId() : QString());
    };
    return scenario;
}

StepCapture imageAfter(int step, int delayMs = 0)
{
    return StepCapture{{step}, QStringLiteral("--viper-ui-screenshot"), StepCapture::Naming::Path, delayMs};
}

} // namespace

StepScenario viperLaunchScenario(GameCoreClient *viper)
{
    // At 100 ms and 1500 ticks this row may run for 150 s. It passes no model and namesGame is
    // false, so its failure line carries the client's error alone.
    return viperScenario({"--viper-launch-smoke-test", "viperLaunchSmokeStep", 100, 1500, 11, imageAfter(2),
                          "Viper grouped selection, background switching, no countdown, launch options, persistence and "
                          "pre-launch settings passed",
                          "Viper inline launch selection failed at"},
                         viper, nullptr, false);
}

StepScenario settingsPollScenario(GameCoreClient *viper, InputBindingModel *model)
{
    return viperScenario({"--settings-poll-smoke-test", "settingsPollSmokeStep", 120, 500, 16, imageAfter(4),
                          "Settings polling popups, focus and queued selection PASS", "Settings polling failed at"},
                         viper, model, true);
}

StepScenario viperLinkScenario(GameCoreClient *viper, InputBindingModel *model)
{
    return viperScenario({"--viper-link-ui-smoke-test", "viperLinkSmokeStep", 120, 500, 11, imageAfter(4),
                          "Linked cabinet UI count/IDs/display/input/persistence PASS", "Viper linked cabinet UI failed at"},
                         viper, model, true);
}

StepScenario viperRoutingScenario(GameCoreClient *viper, InputBindingModel *model)
{
    // 350 ticks at 120 ms limit this run to 42 s, the shortest of these rows; only this row sets a
    // capture delay.
    return viperScenario({"--viper-ui-smoke-test", "viperSmokeStep", 120, 350, 9, imageAfter(7, 500),
                          "Viper and IGS settings/input routing passed", "Viper UI failed at"},
                         viper, model, true);
}

} // namespace orvanel::selftest
