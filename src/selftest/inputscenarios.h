#pragma once

#include "stepscenario.h"

#include <QStringList>
#include <QVariantList>

#include <functional>

class QObject;

namespace orvanel {
class InputBindingModel;
} // namespace orvanel

namespace orvanel::selftest {

class SelfTestExit;

// The row the binding editor scenarios share: the option and its step function, a true/false
// result every 180 ms, a failure logged as a warning with the message and the step, and code 1
// for a failure and for QML warnings at the pass.
StepScenario editorRow(const char *option, const char *function, int lastStep, const char *failureMessage);

// The failure details of the editor scenarios: the game the binding model edits.
std::function<void(QDebug &)> editedGameDetails(InputBindingModel *model);

// The device catalogues the editor walk hands the binding model: one sample gamepad, and the
// layout fixture with 41 buttons whose labels test long and unbroken names.
QVariantMap gamepadSampleDevice(const QString &id);
QVariantMap layoutFixtureDevice();

// "--input-smoke-test": 88 steps through the binding editor of the PM2008 cabinet over the
// preview model. Around each step the program resizes the window, presses and releases controls,
// types keys, closes the window and replaces the device catalogue; "--input-layout-screenshot"
// names the prefix of the wide and compact images, "--failure-screenshot" the image of a failure.
StepScenario inputSmokeScenario(const QStringList &arguments, QObject *window, InputBindingModel *model,
                                SelfTestExit &exit);

// "--input-overlay-smoke-test": the editor moved into its floating window and back while a key
// capture is pending; before step 3 the program types Y into the floating window.
StepScenario inputOverlayScenario();

// "--input-summary-check": the aim and position summary cards of "konami-viper.p9112-japan" in 18
// steps of 180 ms, at most 180 ticks, on the surface "--summary-surface" names ("compact",
// "floating", else the window). "--summary-capture" names the prefix of the images after steps 1,
// 4, 6 and 11, taken from the editor's floating window when it floats. A failure names the step
// and the edited game and ends with 8; a pass ends with 0 (9 after QML warnings).
StepScenario inputSummaryScenario(const QStringList &arguments, QObject *window, InputBindingModel *model);

// "--keypad-smoke-test": the keypad and cabinet diagrams of four IGS cabinets in 19 steps of 120 ms,
// at most 100 ticks. While the run stands at a step that leaves a cabinet (4, 8, 13, 17), every
// tick first saves the window to the "--keypad-capture" prefix followed by "-pm3.png", "-wedo2.png",
// "-sd3.png" or "-sd2.png". A failure names the step and the edited game and ends with 8; a pass
// ends with 0 (9 after QML warnings).
StepScenario keypadScenario(const QStringList &arguments, QObject *window, InputBindingModel *model);

// "--position-input-check": the head-position dialog of "konami-viper.p9112-japan" in 12 steps of
// 180 ms with no tick limit; a 30 s watchdog ends a run that keeps waiting with 8. While a step
// waits the model's state is logged. "--position-input-capture" names the prefix of the images
// taken 80 ms after steps 3 and 6. A failure names the step and the edited game and ends with 8;
// a pass ends with 0 (9 after QML warnings).
StepScenario positionInputScenario(const QStringList &arguments, QObject *window, InputBindingModel *model);

} // namespace orvanel::selftest
