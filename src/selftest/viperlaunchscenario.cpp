/*
 * Adds the report of two Viper scenarios to a step row built elsewhere. Each function takes the
 * row by value, replaces its capture, pass and failure texts and failure details, and returns it.
 * The option, step function, timing and limits stay as the caller set them. The failure details
 * hold guarded pointers, so a client or model destroyed before the report writes empty strings.
 */
#include "viperlaunchscenario.h"

#include "gamecoreclient.h"
#include "inputbindingmodel.h"

#include <QDebug>
#include <QPointer>

namespace orvanel::selftest {

namespace {

const QString kCaptureOption = QStringLiteral("--viper-ui-screenshot");

// Reaching the tick limit then reports exactly like a failure, details included.
void failWith(StepScenario &row, const QString &message)
{
    row.failureMessage = message;
    row.timeoutMessage = message;
    row.timeoutShowsDetails = true;
}

} // namespace

StepScenario withViperLaunchReport(StepScenario row, GameCoreClient *viper)
{
    // Replaces any capture the row already had, so step 2 is the only one captured.
    row.captures = {{{2}, kCaptureOption, StepCapture::Naming::Path}};
    row.passMessage = QStringLiteral("Viper grouped selection, background switching, no countdown, launch options, "
                                     "persistence and pre-launch settings passed");
    failWith(row, QStringLiteral("Viper inline launch selection failed at"));
    QPointer<GameCoreClient> client(viper);
    row.failureDetails = [client](QDebug &line) { line << (client ? client->error() : QString()); };
    return row;
}

StepScenario withViperRoutingReport(StepScenario row, GameCoreClient *viper, InputBindingModel *model)
{
    row.captures = {{{7}, kCaptureOption, StepCapture::Naming::Path, 500}};
    row.passMessage = QStringLiteral("Viper and IGS settings/input routing passed");
    failWith(row, QStringLiteral("Viper UI failed at"));
    QPointer<GameCoreClient> client(viper);
    QPointer<InputBindingModel> input(model);
    row.failureDetails = [client, input](QDebug &line) {
        line << (client ? client->error() : QString()) << (input ? input->gameId() : QString());
    };
    return row;
}

} // namespace orvanel::selftest
