#pragma once

#include <QtGlobal>

class QQuickItem;
class QString;

namespace harlix {
class overlay_surface;
}

namespace orvanel {
class OverlayController;
}

namespace orvanel::selftest {

// What the frame slots of an overlay file show at one moment.
struct OverlayFrames {
    // A slot is free again after it carried a frame: whoever presents the overlay took it.
    bool consumed = false;
    // The newest frame (free or ready, with a size) has a visible sample on the ⅛ grid.
    bool nonBlank = false;
};

// Reads both slots of an open surface; nothing when it is closed.
OverlayFrames scanOverlayFrames(const harlix::overlay_surface &surface);

// What a core does with the frames it composites: each ready slot taken (2 to 3 by
// compare-and-swap, so a slot still being written is left alone) and freed.
void releaseReadyOverlayFrames(harlix::overlay_surface &surface);

// What a core does when the player asks for the overlay (F10): the game window's size in pixels
// and its scale in per mille, a new opening counted, the keyboard lent to the overlay, and the
// request raised last.
void requestOverlayOpen(harlix::overlay_surface &surface, quint32 width, quint32 height, quint32 scaleMilli);

// The overlay has taken every event the ring held: it reads the ring on a timer of its own, so
// what a pushed key does shows only after that.
bool overlayEventsDelivered(const harlix::overlay_surface &surface);

// The root item of the shown overlay's scene ("gameOverlay"); null while none is shown.
QQuickItem *overlayRootItem(const OverlayController *overlay);

// Saves the overlay's newest frame under the value of "ORVANEL_OVERLAY_CAPTURE_PREFIX" followed by
// the file name, when the variable has one and there is a frame. An image that cannot be saved is
// ignored.
void captureOverlayFrame(const OverlayController *overlay, const QString &fileName);

} // namespace orvanel::selftest
