#pragma once

#include <QString>

class QObject;
class QQuickItem;

// Synthetic pointer events and window images for the self-test mode. Items are addressed by their
// objectName; events go synchronously through QCoreApplication::sendEvent, so the scene already
// reflects an event when the call returns. GUI thread only; nothing here is published to QML.
namespace orvanel::selftest {

enum class PointerMode {
    Hover = 0,       // a move onto the item's centre
    Press = 1,       // scroll into view, move there, press the left button
    DoubleClick = 2, // scroll into view, move there, double-click
    Release = 3,     // release the left button at the item's centre
};

// The first item named `name` in depth-first pre-order over the visual children of `root`
// (the root itself first), or null. `root` must not be null.
QQuickItem *findNamedItem(QQuickItem *root, const QString &name);

// Sends the pointer events of the mode to the item's centre: looked for in `window` first, then
// in every Qt Quick window of the application; the window that holds it receives the events. A
// missing or hidden item logs "Pointer target is missing or hidden:" and the name and sends
// nothing. Modes outside the enum act as a hover.
bool scrollAndClickItem(QObject *window, const QString &name, int mode);

// Moves the pointer with the left button held to the point (12, 100) of a window and releases it
// there, so that an item pressed earlier loses its press without a click. The window is the first
// one that holds an item named `name`, else `window`; nothing happens when `window` is no Qt Quick
// window.
void releaseOutsideItem(QObject *window, const QString &name);

// A full click on a named item: a press, then a release on the same item.
bool clickNamedItem(QObject *window, const QString &name);

// Saves an image of the window to `path`, its format taken from the file name. False when the
// object is no Qt Quick window or the image cannot be written.
bool captureWindow(QObject *window, const QString &path);

} // namespace orvanel::selftest
