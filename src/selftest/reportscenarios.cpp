/*
 * Builds two step scenarios for the generic runner and feeds synthetic launch attempts into the
 * diagnostics. `reportsScenario` adds its own tick limit and clipboard checks through hooks.
 * `diagnosticsScenario` runs `feedDiagnosticsStep` before each call of the step function, unless
 * only the restored steps run. The hooks hold guarded pointers, so a destroyed client, manager or
 * diagnostics object reads as absent.
 */
#include "reportscenarios.h"

#include "selftestexit.h"

#include "commandline.h"
#include "gamecoreclient.h"
#include "launchdiagnostics.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace orvanel::selftest {
namespace {

const QString kIgsGame = QStringLiteral("igspc.pm2008-m203cn");
const QString kViperGame = QStringLiteral("konami-viper.boxingm");
const QString kFixtureProgram = QStringLiteral("diagnostic-ui-fixture");

constexpr int kReportTickLimit = 120;

QString clipboardText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // Without a clipboard the text is empty, which fails every `contains` check below.
    return clipboard ? clipboard->text() : QString();
}

// The client's copy of its game's failure reached the clipboard.
bool copied(GameCoreClient *client, const QString &game)
{
    LaunchDiagnostics *diagnostics = client ? client->launchDiagnostics() : nullptr;
    // Both the copy call and the clipboard text must hold; a successful copy that leaves other
    // text still fails.
    return diagnostics && diagnostics->copy(game) && clipboardText().contains(game);
}

// A failed attempt without a log: "No log fixture" before the core got going.
void beginWithoutLog(LaunchDiagnostics &diagnostics)
{
    diagnostics.begin(kIgsGame, kFixtureProgram);
    // The attempts of steps 6, 8, 9 and 11 all start here, with the same game, program and
    // failure.
    diagnostics.setFailed(QStringLiteral("preflight"), QStringLiteral("No log fixture"), QString(), QVariant(),
                          QVariant());
}

} // namespace

StepScenario reportsScenario(const QString &destination, QObject *reportManager, GameCoreClient *igsCore,
                             GameCoreClient *viperCore, SelfTestExit &exit)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--reports-smoke-test");
    scenario.stepFunction = "reportsSmokeStep";
    // The step function gets the destination as a local file address.
    scenario.secondArgument = QVariant(QUrl::fromLocalFile(destination));
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = 120;
    scenario.lastStep = 7;
    scenario.failureCode = 8;
    scenario.passCodeOnWarnings = 9;
    scenario.failureMessage = QStringLiteral("Reports UI failed");
    scenario.captures = {{{4}, QStringLiteral("--report-screenshot"), StepCapture::Naming::Path}};
    QPointer<QObject> manager(reportManager);
    // Reads the manager's "error" at the moment of the failure, or empty text once the manager is
    // gone.
    const auto error = [manager] { return manager ? manager->property("error").toString() : QString(); };
    scenario.failureDetails = [error](QDebug &line) { line << error(); };
    // The limit's line names the manager's error too, so the row counts its own ticks.
    auto ticks = std::make_shared<int>(0);
    scenario.beforeCall = [ticks, error, &exit](int step) {
        // The counter is shared by every copy of the hook. On call 121, after about 121 × 120 ms ≈
        // 14.5 s, the run ends with 8.
        if (++*ticks > kReportTickLimit) {
            qCritical().noquote() << "Reports UI failed" << step << error();
            exit.exit(8);
        }
        return true;
    };
    QPointer<GameCoreClient> igs(igsCore);
    QPointer<GameCoreClient> viper(viperCore);
    scenario.afterAdvance = [igs, viper, &exit](int step) {
        if (step != 3)
            return true;
        // Checked in this order, so the first failure decides the code: no summary gives 10, the
        // Viper copy 11, the IGS copy 12.
        if (!clipboardText().contains(QStringLiteral("Report UI")))
            exit.exit(10);
        else if (!copied(viper, kViperGame))
            exit.exit(11);
        else if (!copied(igs, kIgsGame))
            exit.exit(12);
        return true;
    };
    return scenario;
}

bool feedDiagnosticsStep(LaunchDiagnostics &diagnostics, int step)
{
    // Steps without a case feed nothing and return true.
    switch (step) {
    case 6:
    case 11:
        beginWithoutLog(diagnostics);
        // Steps 6 and 11 close their failed attempt here, while step 8's attempt stays open.
        diagnostics.finishAttempt();
        break;
    case 8: {
        // A core diagnostic that names its session and a created log, but carries no text.
        beginWithoutLog(diagnostics);
        protocol::GameDiagnostic diagnostic;
        diagnostic.set_native_session(2);
        diagnostic.set_log_created(true);
        // A `std::runtime_error` from ingestion becomes a critical line and a false return to the
        // hook.
        try {
            diagnostics.ingestDiagnostic(diagnostic);
        } catch (const std::runtime_error &error) {
            qCritical().noquote() << "Diagnostic UI fixture refused:" << error.what();
            return false;
        }
        break;
    }
    case 9:
        beginWithoutLog(diagnostics);
        // Standard error holding only blanks: a space, a newline and a tab.
        diagnostics.writeStderr(" \n\t");
        diagnostics.finishAttempt();
        break;
    case 10:
        // No attempt is begun first; only standard-error text is written.
        diagnostics.writeStderr("stderr-only fixture\n");
        break;
    case 13:
        // Steps 13 to 15 share one attempt: it is begun here, finished at 14, then a new failure
        // is set and finished at 15.
        diagnostics.begin(kIgsGame, kFixtureProgram);
        break;
    case 14:
        diagnostics.finishAttempt();
        break;
    case 15:
        diagnostics.setFailed(QStringLiteral("worker-start"), QStringLiteral("New failure fixture"), QString(), QVariant(),
                              QVariant());
        diagnostics.finishAttempt();
        break;
    case 16:
        // Another game's attempt, begun and finished at once.
        diagnostics.begin(QStringLiteral("igspc.other-fixture"), kFixtureProgram);
        diagnostics.finishAttempt();
        break;
    default:
        break;
    }
    return true;
}

StepScenario diagnosticsScenario(const QStringList &arguments, LaunchDiagnostics *igsDiagnostics)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--diagnostics-smoke-test");
    scenario.stepFunction = "diagnosticsSmokeStep";
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = 150;
    scenario.tickLimit = 80;
    scenario.lastStep = 16;
    scenario.failureCode = 7;
    scenario.passCodeOnWarnings = 8;
    scenario.failureMessage = QStringLiteral("Diagnostic UI failed at");
    scenario.timeoutMessage = scenario.failureMessage;
    scenario.captures = {{{2}, QStringLiteral("--diagnostic-screenshot"), StepCapture::Naming::Path}};
    if (hasOption(arguments, u"--diagnostics-restored-only")) {
        // Only the two restored-evidence steps, 20 and 21 of the step function; nothing is fed.
        scenario.stepOffset = 20;
        // With the offset, the runner's steps 0 and 1 call the function's steps 20 and 21.
        scenario.lastStep = 1;
        return scenario;
    }
    QPointer<LaunchDiagnostics> diagnostics(igsDiagnostics);
    // Once the diagnostics are gone, the hook returns true and the step function runs without
    // anything fed.
    scenario.beforeCall = [diagnostics](int step) { return !diagnostics || feedDiagnosticsStep(*diagnostics, step); };
    return scenario;
}

} // namespace orvanel::selftest
