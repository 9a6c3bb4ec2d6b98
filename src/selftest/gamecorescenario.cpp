/*
 * Turns the command line into the scenario for the game-core family of self-test options, or none.
 * The variant table is searched in its own order, and the first row whose option is present fills
 * a TriState scenario with its step function, last step and capture steps. The interval, tick
 * limit and exit codes are shared by every row. Failure details are read through guarded pointers
 * to the window and the IGS client, so a failure logged after either is destroyed still prints
 * empty and false values.
 */
#include "gamecorescenario.h"

#include "interfaceactions.h"

#include "commandline.h"
#include "gamecoreclient.h"

#include <QDebug>
#include <QPointer>

namespace orvanel::selftest {

namespace {

// One row per option: the option text, the name of the step function to call, the last step, and
// the steps after which the window is captured.
struct Variant {
    const char *option;
    const char *function;
    int lastStep;
    QList<int> captures;
};

// In the order of priority.
const Variant kVariants[] = {
    {"--sd3-fps-smoke-test", "sd3FpsSmokeStep", 15, {1, 5, 9, 13}},
    {"--pm1-card-smoke-test", "pm1CardSmokeStep", 17, {3, 4, 8, 9, 13, 17}},
    {"--racing-card-smoke-test", "racingCardSmokeStep", 35, {3, 4, 5, 6, 15, 16, 17, 18, 27, 28, 29, 30}},
    {"--card-editor-smoke-test", "cardEditorSmokeStep", 47, {3, 4, 7, 8, 15, 19, 20, 27, 31, 39, 43}},
    {"--sd1-ui-smoke-test", "sd1SmokeStep", 10, {2, 5, 8}},
    // The core refresh uses the plain run's list; its later entries lie beyond its last step.
    {"--core-refresh-smoke-test", "coreRefreshSmokeStep", 8, {1, 4, 7, 10, 12, 16, 23}},
    {"--settings-nav-smoke-test", "settingsNavSmokeStep", 8, {2, 5, 7}},
    {"--game-core-smoke-test", "gameCoreSmokeStep", 27, {1, 4, 7, 10, 12, 16, 23}},
};

// These settings are shared by every variant: 120 ms between ticks, the tick limit handed to the
// scenario, exit code 5 on failure, and exit code 6 for a pass with QML warnings.
constexpr int kIntervalMs = 120;
constexpr int kTickLimit = 350;
constexpr int kFailureCode = 5;
constexpr int kPassCodeOnWarnings = 6;

} // namespace

std::optional<StepScenario> gameCoreScenario(const QStringList &arguments, QObject *window, GameCoreClient *client)
{
    // The table order is the priority. With both "--sd3-fps-smoke-test" and
    // "--game-core-smoke-test" given, the first row wins, so the run calls sd3FpsSmokeStep and
    // ends at step 15.
    for (const Variant &variant : kVariants) {
        if (!hasOption(arguments, QString::fromLatin1(variant.option)))
            continue;
        StepScenario scenario;
        scenario.option = QString::fromLatin1(variant.option);
        scenario.stepFunction = variant.function;
        scenario.kind = ResultKind::TriState;
        scenario.intervalMs = kIntervalMs;
        scenario.lastStep = variant.lastStep;
        scenario.tickLimit = kTickLimit;
        scenario.failureCode = kFailureCode;
        scenario.passCodeOnWarnings = kPassCodeOnWarnings;
        // There is a single capture set: the row's steps, with each image named from the
        // "--game-core-screenshot" value and the step.
        scenario.captures = {{variant.captures, QStringLiteral("--game-core-screenshot"), StepCapture::Naming::PrefixStep}};
        scenario.passMessage = QStringLiteral("Settings navigation UI passed");
        scenario.failureMessage = QStringLiteral("Game core UI failed at");
        scenario.timeoutMessage = scenario.failureMessage;
        // The details lambda may run long after this returns. QPointer turns a destroyed window or
        // client into null instead of a dangling pointer.
        QPointer<QObject> shown(window);
        QPointer<GameCoreClient> igs(client);
        // When the client is gone, the line prints an empty error, then "ready false busy false".
        scenario.failureDetails = [shown, igs](QDebug &line) {
            const std::optional<QVariant> state = actions::invoke(shown, "inputSmokeState");
            line << (igs ? igs->error() : QString()) << (state ? state->toString() : QString()) << "ready"
                 << (igs && igs->ready()) << "busy" << (igs && igs->busy());
        };
        return scenario;
    }
    // No option of the family was given.
    return std::nullopt;
}

} // namespace orvanel::selftest
