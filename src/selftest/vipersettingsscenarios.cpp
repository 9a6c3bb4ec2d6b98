/*
 * Builds the two Viper settings scenarios from one helper. The helper fixes the shared interval,
 * tick limit, capture step and exit codes, and takes only the option, step function, last step and
 * texts. The failure report always names both the client's error and the input model's game id,
 * read when the failure is logged.
 */
#include "vipersettingsscenarios.h"

#include "gamecoreclient.h"
#include "inputbindingmodel.h"

#include <QDebug>
#include <QPointer>

namespace orvanel::selftest {

namespace {

// 500 ticks of 120 ms bound each run at 60 s.
constexpr int kIntervalMs = 120;
constexpr int kTickLimit = 500;
constexpr int kCaptureStep = 4;
constexpr int kFailureCode = 5;
constexpr int kPassCodeOnWarnings = 6;

StepScenario viperSettingsScenario(const char *option, const char *function, int lastStep, const char *passMessage,
                                   const char *failureMessage, GameCoreClient *viper, InputBindingModel *model)
{
    StepScenario scenario;
    scenario.option = QString::fromLatin1(option);
    scenario.stepFunction = function;
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = kIntervalMs;
    scenario.lastStep = lastStep;
    scenario.tickLimit = kTickLimit;
    scenario.failureCode = kFailureCode;
    scenario.passCodeOnWarnings = kPassCodeOnWarnings;
    scenario.captures = {{{kCaptureStep}, QStringLiteral("--viper-ui-screenshot"), StepCapture::Naming::Path}};
    scenario.passMessage = QString::fromLatin1(passMessage);
    scenario.failureMessage = QString::fromLatin1(failureMessage);
    // Reaching the tick limit reports with the failure text and its details, just like a failure.
    scenario.timeoutMessage = scenario.failureMessage;
    scenario.timeoutShowsDetails = true;
    QPointer<GameCoreClient> client(viper);
    QPointer<InputBindingModel> input(model);
    // A client or model already destroyed contributes an empty string.
    scenario.failureDetails = [client, input](QDebug &line) {
        line << (client ? client->error() : QString()) << (input ? input->gameId() : QString());
    };
    return scenario;
}

} // namespace

StepScenario settingsPollScenario(GameCoreClient *viper, InputBindingModel *model)
{
    return viperSettingsScenario("--settings-poll-smoke-test", "settingsPollSmokeStep", 16,
                                 "Settings polling popups, focus and queued selection PASS", "Settings polling failed at",
                                 viper, model);
}

StepScenario viperLinkScenario(GameCoreClient *viper, InputBindingModel *model)
{
    return viperSettingsScenario("--viper-link-ui-smoke-test", "viperLinkSmokeStep", 11,
                                 "Linked cabinet UI count/IDs/display/input/persistence PASS",
                                 "Viper linked cabinet UI failed at", viper, model);
}

} // namespace orvanel::selftest
