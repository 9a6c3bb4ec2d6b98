#pragma once

#include <QString>

namespace orvanel::platform {

// Tells the user why the program stops before the application object exists. The text always
// goes to stderr; it is also shown as a message box when a display is there to show it on. The
// box lives in a detached process of its own, so the caller never waits for it and an automated
// run under a virtual display never hangs on a box nobody will close.
void showStartupMessage(const QString &title, const QString &text);

// Whether a message box could be seen: a windowing platform with a display to draw on, not the
// offscreen or minimal platforms of automated runs. Reads the environment only.
bool hasInteractiveDisplay();

} // namespace orvanel::platform
