#pragma once

#include <QRect>

#include <optional>

class QScreen;

// The mode a display currently runs in, as the operating system reports it: where the display
// lies on the desktop and its size in device pixels. Screen geometry alone is not enough to tell a
// display by: on a scaled display the logical size differs from the mode the input service
// reports for it.
namespace orvanel::platform {

// The screen's current mode: its position on the desktop and its size in device pixels; none when
// the screen's geometry or pixel ratio is unknown.
std::optional<QRect> currentDisplayMode(const QScreen &screen);

} // namespace orvanel::platform
