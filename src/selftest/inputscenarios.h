#pragma once

#include "stepscenario.h"

#include <QStringList>
#include <QVariantList>

class QObject;

namespace orvanel {
class InputBindingModel;
} // namespace orvanel

namespace orvanel::selftest {

class SelfTestExit;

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

} // namespace orvanel::selftest
