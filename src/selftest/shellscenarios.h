#pragma once

#include "stepscenario.h"
#include "timedcheck.h"

#include <QPointer>

#include <functional>

namespace orvanel::selftest {

// One synthetic pointer action of the smoke test.
struct PointerAction {
    // Tab: a tap of the Tab key on the main window, as a person moving on with the keyboard; it
    // turns keyboard navigation on until the next press of a mouse button.
    enum Kind { Hover, Press, ReleaseOn, ReleaseOutside, Tab };
    Kind kind = Hover;
    QString name; // the item; for a release outside, the item whose window receives it (may be empty)

    friend bool operator==(const PointerAction &, const PointerAction &) = default;
};

// The pointer actions of the smoke test after its step `step`, in order (none for most steps).
QList<PointerAction> smokePointerActions(int step);

// Sends the actions to the window in order, as the smoke test does after a step. False at a
// target that is missing or hidden (logged); the actions after it are not sent.
bool sendPointerActions(QObject *window, const QList<PointerAction> &actions);

// "--smoke-test": 211 steps of the step function, each followed by its pointer actions and the
// title buttons' immediate check ("smokeTitleButtons").
StepScenario smokeScenario(QObject *window, SelfTestExit &exit);

// "--notice-smoke-test" and "--core-catalog-smoke-test".
StepScenario noticeScenario();
StepScenario coreCatalogScenario();

// The settings checks driven by a tri-state step function with a tick limit: window placement,
// display mode and emulation mode.
StepScenario windowPlacementScenario();
StepScenario displayModeScenario();
StepScenario emulationModeScenario();

// "--screenshot-library-check": the row with its captures 150 ms after steps 0, 7 and 9, taken
// with `context` as the single shots' owner.
StepScenario screenshotLibraryScenario(const QStringList &arguments, QObject *window, QObject *context);

} // namespace orvanel::selftest
