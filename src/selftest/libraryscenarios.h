#pragma once

#include "stepscenario.h"

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanel::selftest {

class SelfTestExit;

// "--backdrop-view-check": the step function's row with the hero crops compared after the steps
// that show one title in one viewport.
StepScenario backdropScenario(const QStringList &arguments, QObject *window, SelfTestExit &exit);

// The steps after which the hero is cropped, and the reference each must equal: 'A' or 'B' keep
// a reference, 'a' or 'b' compare with it, ' ' only saves.
char backdropCropRole(int step);

// The hero's rectangle of an image of the window, in the image's pixels: the scene rectangle
// times the device pixel ratio, each value rounded.
QImage heroCrop(const QImage &window, const QRectF &sceneRectangle);

// "--grid-view-smoke-test": the step function's row with its wheel events before steps 12, 13,
// 14 and 16 and the failure line naming the zoom and the slider.
StepScenario gridViewScenario(QObject *window, QObject *library, SelfTestExit &exit);

// The wheel of a grid step: the target and whether it zooms (Control, +120) or scrolls (-120).
struct GridWheel {
    QString target;
    bool zoom = false;
};
std::optional<GridWheel> gridWheel(int step);

// The window size at which a grid step judges the grid after a resize or a zoom of the step before
// (steps 1, 7, 12 and 15).
std::optional<QSize> gridSettledSize(int step);

// Runs the event loop until the window has `size`, has drawn a frame at it and the named grid has
// laid out for its width (no coalesced layout pending), at most `limitMs`. False at the limit.
bool waitForGridLayout(QObject *window, const QString &gridName, QSize size, int limitMs);

// Sends one wheel event to the window at the item's centre. False when the item is missing or
// hidden (nothing is sent).
bool wheelOnItem(QObject *window, const QString &name, QPoint angleDelta, Qt::KeyboardModifiers modifiers);

} // namespace orvanel::selftest
