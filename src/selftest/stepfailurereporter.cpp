/*
 * Turns a reporter and a failure into one log line, then ends the run. A fixed table, indexed by
 * the StepReporter value, gives each reporter its prefix, what follows the prefix, its exit code
 * and whether it stops the timer. writeLine builds the line through a QDebug, and writeDetail
 * picks the form of each detail by its type. stepFailureLine renders the line into a string and
 * trims the trailing space. reportStepFailure writes the same line through qCritical, stops the
 * timer when the row says so, and then exits with the row's code.
 */
#include "stepfailurereporter.h"

#include "selftestexit.h"

#include <QDebug>
#include <QTimer>

#include <array>

namespace orvanel::selftest {
namespace {

using Position = StepReporterRow::Position;

// In the order of StepReporter.
constexpr std::array<StepReporterRow, 21> kReporters{{
    {"--library-reflow-check", "Library reflow", Position::Step, 9, true},
    {"--crosshair-none-check", "No crosshair UI", Position::Step, 9, true},
    {"--statistics-ui-check", "Statistics UI:", Position::None, 9, true},
    {"--install-dialog-check", "Install dialog:", Position::None, 8, true},
    {"--game-directory-ui-check", "Game directory UI:", Position::None, 8, true},
    {"--overlay-stop-smoke-test", "Overlay stop regression", Position::Step, 1, true},
    {"--overlay-surface-smoke-test", "Overlay surface regression", Position::Step, 1, false},
    {"--update-presentation-check", "Update presentation UI failed", Position::Step, 1, true},
    {"--crosshair-profile-edit-check", "Crosshair draft UI", Position::Step, 9, true},
    {"--regional-bindings-ui-check", "Regional bindings UI:", Position::None, 8, true},
    {"--overlay-dialog-check", "Overlay dialog regression", Position::CycleStep, 1, true},
    {"--card-copy-export-check", "Card copy/export", Position::Step, 1, true},
    {"--crosshair-ui-smoke-test", "Crosshair UI smoke", Position::AxisPhase, 1, true},
    {"--template-actions-check", "Template actions", Position::Step, 1, true},
    {"--pm-input-check", "PM input check", Position::Step, 1, true},
    {"--aim-tuning-check", "Aim tuning UI", Position::StepPass, 1, true},
    {"--pointer-conflict-check", "Pointer conflict dialog", Position::Step, 1, true},
    {"--player-clear-check", "Player clear UI", Position::Step, 1, true},
    {"--input-display-controls-check", "Display/default controls", Position::Step, 1, true},
    {"--aim-input-smoke-test", "Aim input smoke failed", Position::Step, 1, true},
    {"--aim-fullscreen-check", "Fullscreen aiming check", Position::Step, 1, true},
}};

// Each detail is converted to its own type before streaming, so numbers print in plain decimal,
// texts print quoted (writeLine has turned quoting back on) and maps print in QDebug's map form.
// Int and LongLong both go through toLongLong. Any other type is streamed as the variant itself.
void writeDetail(QDebug &line, const QVariant &detail)
{
    switch (detail.metaType().id()) {
    case QMetaType::QString:
        line << detail.toString();
        break;
    case QMetaType::QVariantMap:
        line << detail.toMap();
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        line << detail.toLongLong();
        break;
    case QMetaType::Double:
        line << detail.toDouble();
        break;
    case QMetaType::Bool:
        line << detail.toBool();
        break;
    default:
        line << detail;
        break;
    }
}

// QDebug is taken by value, so the line is emitted, or the text is filled, when the last copy is
// destroyed as this returns. For example, OverlayDialog with step 5, second 2 and message
// "timeout" gives "Overlay dialog regression 2 5 timeout".
void writeLine(QDebug line, const StepReporterRow &row, const StepFailure &failure)
{
    line.noquote() << row.prefix;
    switch (row.position) {
    case Position::None:
        break;
    case Position::Step:
        line << failure.step;
        break;
    case Position::CycleStep:
        // Only this position puts the second value before the step.
        line << failure.second << failure.step;
        break;
    case Position::AxisPhase:
        line << failure.step << "axis phase" << failure.second;
        break;
    case Position::StepPass:
        line << failure.step << failure.second;
        break;
    }
    line << failure.message;
    // Quoting is back on from here, so detail texts appear in double quotes while the prefix and
    // message did not.
    line.quote();
    for (const QVariant &detail : failure.details)
        writeDetail(line, detail);
}

} // namespace

const StepReporterRow &stepReporterRow(StepReporter reporter)
{
    // The enum value is used directly as the index, so the table must list its rows in the enum's
    // exact order; a value past the table throws std::out_of_range.
    return kReporters.at(std::size_t(reporter));
}

QString stepFailureLine(StepReporter reporter, const StepFailure &failure)
{
    QString text;
    // The temporary QDebug writes into text when it is destroyed at the end of this statement, so
    // text is complete by the next line.
    writeLine(QDebug(&text), stepReporterRow(reporter), failure);
    // A message handler never sees the space QDebug leaves after the last item; a text does.
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

void reportStepFailure(StepReporter reporter, const StepFailure &failure, QTimer *timer, SelfTestExit &exit)
{
    const StepReporterRow &row = stepReporterRow(reporter);
    // The line reaches the message handler when writeLine returns, which is before the timer stops
    // and before the exit.
    writeLine(qCritical(), row, failure);
    // In the table, only the overlay surface row leaves the timer running; a null timer is simply
    // skipped.
    if (row.stopsTimer && timer)
        timer->stop();
    // The rows give 9, 8 or 1 as the code.
    exit.exit(row.exitCode);
}

} // namespace orvanel::selftest
