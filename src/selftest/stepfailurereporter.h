#pragma once

#include <QString>
#include <QVariantList>

class QTimer;

namespace orvanel::selftest {

class SelfTestExit;

// The scenarios with steps of their own, each with its failure reporter.
enum class StepReporter {
    LibraryReflow,
    NoCrosshair,
    StatisticsUi,
    InstallDialog,
    GameDirectoryUi,
    OverlayStop,
    OverlaySurface,
    UpdatePresentation,
    CrosshairDraft,
    RegionalBindings,
    OverlayDialog,
    CardCopyExport,
    CrosshairUiSmoke,
    TemplateActions,
    PmInput,
    AimTuning,
    PointerConflict,
    PlayerClear,
    DisplayDefaultControls,
    AimInputSmoke,
    FullscreenAiming,
};

// How one reporter writes its line and ends the run.
struct StepReporterRow {
    // What stands between the step and the message.
    enum class Position {
        None,      // no step number
        Step,      // the step
        CycleStep, // the cycle, then the step
        AxisPhase, // the step, "axis phase" and the phase
        StepPass,  // the step, then the pass
    };

    const char *option;
    const char *prefix;
    Position position;
    int exitCode;
    bool stopsTimer;
};

// One failure as a driver hands it to its reporter. `details` are the values the reporter shows
// after the message, read from the scenario's objects: texts (in double quotes), maps and numbers.
struct StepFailure {
    int step = 0;
    int second = 0; // the cycle, the axis phase or the pass, for the reporters that show one
    QString message;
    QVariantList details;
};

const StepReporterRow &stepReporterRow(StepReporter reporter);

// The reporter's line as Qt's critical message function writes it (QDebug form: items separated by
// one space, fixed texts and the message as they are, numbers in decimal, texts quoted).
QString stepFailureLine(StepReporter reporter, const StepFailure &failure);

// Logs the line, stops the driver's timer (all but the overlay surface reporter) and ends the run
// with the reporter's code.
void reportStepFailure(StepReporter reporter, const StepFailure &failure, QTimer *timer, SelfTestExit &exit);

} // namespace orvanel::selftest
