#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

class QObject;

namespace orvanel {
class InputBindingModel;
} // namespace orvanel

// The user actions the binding editor scenarios take between their step functions, on the main
// window (or whichever window holds the named item): pointer presses and releases at an item,
// key taps, calls of the window's functions, window images, and two readings of the binding
// model. Every event is sent synchronously; GUI thread only.
namespace orvanel::selftest::actions {

// A left-button press at the item's centre, after scrolling it into view; a release there
// without scrolling; a click is a press and, only when it succeeded, a release. Each fails,
// with the pointer routine's warning, when the item is missing or hidden.
bool press(QObject *window, const QString &name);
bool release(QObject *window, const QString &name);
bool click(QObject *window, const QString &name);

// A key press, then a key release, of the Qt key with no modifiers, sent to the window.
// `text` and `nativeScanCode` are what the events carry (an empty text and 0 by default).
void keyTap(QObject *window, int key, const QString &text = QString(), quint32 nativeScanCode = 0);

// Calls a QML function or slot of the window (or any object) by name with up to four QVariant
// arguments; its result, empty for a slot that returns nothing; nothing when there is no object
// or no such function.
std::optional<QVariant> invoke(QObject *window, const char *function, const QVariantList &arguments = {});

// True while the shell's page stack is in a transition: the stack drops every press until it is
// over. False for a window without the shell's function.
bool pageStackBusy(QObject *window);

// Saves an image of the window; false when it cannot be taken or written.
bool capture(QObject *window, const QString &path);

// No core or running game behind the editor any more: no running core attached, no game core
// client used by the input client, its service process ended and no regional copy under way.
bool editingSessionClosed(const InputBindingModel &model);

// The model has its document and no request in flight.
bool modelReady(const InputBindingModel &model);

} // namespace orvanel::selftest::actions
