#pragma once

#include "stepscenario.h"

#include <QStringList>

class QObject;

namespace orvanel {
class GameCoreClient;
class LaunchDiagnostics;
} // namespace orvanel

namespace orvanel::selftest {

class SelfTestExit;

// "--reports-smoke-test", every 120 ms, at most 120 ticks: `reportsSmokeStep` with the file
// address of "report-ui-export.zip" in the state root. After step 3 the clipboard must hold the
// report summary ("Report UI", else 10), then each client's copy of its synthetic failure (the
// Viper client's "konami-viper.boxingm", else 11; the IGS client's "igspc.pm2008-m203cn", else
// 12). The window is captured after step 4 to "--report-screenshot". A failure logs "Reports UI
// failed", the step and the report manager's error, and ends the run with 8; a pass with QML
// warnings ends it with 9.
StepScenario reportsScenario(const QString &destination, QObject *reportManager, GameCoreClient *igsCore,
                             GameCoreClient *viperCore, SelfTestExit &exit);

// "--diagnostics-smoke-test", every 150 ms, at most 80 ticks: `diagnosticsSmokeStep`, with the
// attempts of the step fed into the IGS client's launch diagnostics before each call (failures
// without a log, with blanks only and with standard error only, a new attempt, its success, a new
// failure and another game's attempt). With "--diagnostics-restored-only" only the
// function's steps 20 and 21 run, on the diagnostics an earlier run left, and nothing is fed.
// The window is captured after step 2 to "--diagnostic-screenshot". A failure logs "Diagnostic
// UI failed at" and the step and ends the run with 7; a pass with QML warnings ends it with 8.
StepScenario diagnosticsScenario(const QStringList &arguments, LaunchDiagnostics *igsDiagnostics);

// The attempt fed into the launch diagnostics before the diagnostics step; nothing for the steps
// that have none. False, after a critical line, when the diagnostics refuse it.
bool feedDiagnosticsStep(LaunchDiagnostics &diagnostics, int step);

} // namespace orvanel::selftest
