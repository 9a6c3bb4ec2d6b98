#pragma once

#include "stepscenario.h"

#include <QStringList>

class QObject;

namespace orvanel {
class InputBindingModel;
} // namespace orvanel

namespace orvanel::selftest {

// The native scan code a physical key tap carries for the Qt key (H or D) on the platform of that
// name: the Windows scan code, the X key code on X11 and Wayland, else 0.
quint32 physicalScanCode(int key, const QString &platformName);

// "--input-core-smoke-test": the binding editor against the developer input service, 20 steps of
// 100 ms, at most 250 ticks. After steps 2 and 10 the program types a physical H into the main
// window, after step 16 a D. With "--input-core-expect-failure" instead: the three steps of an
// input service that cannot open. A failure warns "Real input UI step failed:" with the step and
// the edited game and ends with 1; so does a pass after QML warnings.
StepScenario coreInputScenario(const QStringList &arguments, QObject *window, InputBindingModel *model);

// "--input-live-smoke-test": live device values, stick and trigger presentation and learning from
// the service's private test devices, 13 steps of 100 ms, at most 300 ticks. Each step is logged
// once as "ORVANEL_LIVE_STEP n" (a feeder that plays the devices follows it); "--input-live-screenshot"
// names the prefix of the images after steps 2, 5 and 9. A failure warns "Live input UI failed"
// with the step, the edited game and the live status and ends with 1.
StepScenario liveInputScenario(const QStringList &arguments, QObject *window, InputBindingModel *model);

} // namespace orvanel::selftest
