/*
 * Builds the PM2 card check for the generic step runner, as data plus one hook. The runner calls
 * `pm2CardCheckStep` every 200 ms up to step 9 and captures after step 7. `afterAdvance` is the
 * only part with state: copies of the export destination, a guarded client pointer and the exit
 * object. Because it keeps its own copies, it can still run after this function has returned.
 */
#include "pm2cardscenario.h"

#include "selftestexit.h"

#include "commandline.h"

#include "gamecoreclient.h"

#include <QPointer>
#include <QUrl>

namespace orvanel::selftest {
namespace {

constexpr int kIntervalMs = 200;
constexpr int kTickLimit = 300;
constexpr int kLastStep = 9;
constexpr int kCaptureStep = 7;
constexpr int kFailureCode = 1;

} // namespace

StepScenario pm2CardScenario(const QStringList &arguments, GameCoreClient *client, SelfTestExit &exit)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--pm2-card-check");
    scenario.stepFunction = "pm2CardCheckStep";
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = kIntervalMs;
    scenario.lastStep = kLastStep;
    scenario.tickLimit = kTickLimit;
    scenario.failureCode = kFailureCode;
    scenario.passCodeOnWarnings = 1;
    scenario.captures = {{{kCaptureStep}, QStringLiteral("--pm-card-capture"), StepCapture::Naming::Path}};
    scenario.passMessage = QStringLiteral("PM2 card create/name/progress/save/reopen/discard/clone/export UI PASS");
    scenario.failureMessage = QStringLiteral("PM2 card UI failed");
    scenario.timeoutMessage = QStringLiteral("PM2 card UI timeout");
    const QString destination = optionValue(arguments, u"--pm-card-export");
    // A guarded pointer: if the client is gone by step 9, the document is empty and the export
    // counts as refused, so the run ends with 1.
    QPointer<GameCoreClient> igs(client);
    // The hook holds the exit object by address, so that object must outlive every call of the
    // hook.
    SelfTestExit *run = &exit;
    scenario.afterAdvance = [destination, igs, run](int step) {
        // Every step before 9, and any run without "--pm-card-export", goes through untouched. The
        // hook returns true on every path, even after asking to exit.
        if (step != kLastStep || destination.isEmpty())
            return true;
        const QVariantMap document = igs ? igs->cardDocument() : QVariantMap();
        const bool exported = igs
                              && igs->exportCardBin(QUrl::fromLocalFile(destination),
                                                    document.value(QStringLiteral("card")).toString(),
                                                    document.value(QStringLiteral("view")).toString());
        // A refused export ends the run without a line of its own; the client has said why.
        if (!exported)
            run->exit(kFailureCode);
        return true;
    };
    return scenario;
}

} // namespace orvanel::selftest
