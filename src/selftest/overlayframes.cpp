/*
 * Reads and writes the shared overlay file the way a core and a presenter would. It scans the two
 * frame slots, posts an open request, checks the event ring and frees ready slots. The scan tells
 * a check whether a presenter took frames and whether the newest frame shows pixels. It also finds
 * the overlay's QML root and saves the controller's last frame.
 */
#include "overlayframes.h"

#include "interfaceautomation.h"

#include "overlay_surface.h"
#include "overlaycontroller.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <cstring>

namespace orvanel::selftest {
namespace {

namespace layout = harlix::overlay_layout;
namespace slotWord = harlix::overlay_slot_word;
namespace frameWord = harlix::overlay_frame_word;

// The sampled positions of one side: multiples of an eighth from the first eighth on, below the
// full size; every pixel when the side is too short for eighths.
bool anyVisible(const unsigned char *pixels, std::uint32_t width, std::uint32_t height)
{
    // Width 1024 gives a step of 128 and samples x at 128, 256 up to 896, seven columns; width 10
    // samples x from 1 to 9. Row and column 0 are never sampled.
    const std::uint32_t stepX = width < 16 ? 1 : width / 8;
    const std::uint32_t stepY = height < 16 ? 1 : height / 8;
    for (std::uint32_t y = stepY; y < height; y += stepY) {
        for (std::uint32_t x = stepX; x < width; x += stepX) {
            // Each pixel is four bytes, and only the byte at offset 3 is tested.
            if (pixels[(std::size_t(y) * width + x) * 4 + 3] != 0)
                return true;
        }
    }
    return false;
}

} // namespace

OverlayFrames scanOverlayFrames(const harlix::overlay_surface &surface)
{
    OverlayFrames frames;
    if (!surface.is_open())
        return frames;
    int newest = -1;
    std::uint32_t newestSequence = 0;
    for (int index = 0; index < 2; ++index) {
        const std::size_t slot = layout::overlay_slot(index);
        const std::uint32_t state = surface.load(slot + slotWord::state);
        const std::uint32_t sequence = surface.load(slot + frameWord::frame_number);
        // A slot back in the free state while still carrying a frame number shows that a frame was
        // taken and released.
        if (state == slotWord::free && sequence != 0)
            frames.consumed = true;
        if (state != slotWord::free && state != slotWord::ready)
            continue;
        const std::uint32_t width = surface.load(slot + frameWord::width);
        const std::uint32_t height = surface.load(slot + frameWord::height);
        // Slots in other states, with a zero side or with more pixels than the capacity holds are
        // skipped, so anyVisible stays inside the pixel area.
        if (width == 0 || height == 0 || std::size_t(width) * height * 4 > layout::overlay_pixel_capacity)
            continue;
        // A later slot wins a tie.
        if (newest < 0 || sequence >= newestSequence) {
            newest = index;
            newestSequence = sequence;
        }
    }
    if (newest >= 0) {
        const std::size_t slot = layout::overlay_slot(newest);
        frames.nonBlank = anyVisible(surface.view() + slot + layout::overlay_pixels_offset,
                                     surface.load(slot + frameWord::width), surface.load(slot + frameWord::height));
    }
    return frames;
}

void requestOverlayOpen(harlix::overlay_surface &surface, quint32 width, quint32 height, quint32 scaleMilli)
{
    namespace header = harlix::overlay_header;
    surface.store(header::surface_width, width);
    surface.store(header::surface_height, height);
    surface.store(header::scale_milli, scaleMilli);
    // Raising the generation marks a new request, and the request flag is stored last, after the
    // values it goes with.
    surface.store(header::overlay_generation, surface.load(header::overlay_generation) + 1);
    surface.store(header::input_focus, 1);
    surface.store(header::overlay_requested, 1);
}

bool overlayEventsDelivered(const harlix::overlay_surface &surface)
{
    // Equal indices mean the reader has taken every event written so far.
    return surface.load(harlix::overlay_header::event_read) == surface.load(harlix::overlay_header::event_write);
}

void releaseReadyOverlayFrames(harlix::overlay_surface &surface)
{
    if (!surface.is_open())
        return;
    for (int index = 0; index < 2; ++index) {
        // Each slot that can be taken is released at once.
        if (surface.take_slot(layout::overlay_slot(index)))
            surface.release_slot(layout::overlay_slot(index));
    }
}

QQuickItem *overlayRootItem(const OverlayController *overlay)
{
    QQuickWindow *window = overlay ? overlay->overlayWindow() : nullptr;
    // Null when there is no controller, no overlay window or no item named gameOverlay.
    return window ? findNamedItem(window->contentItem(), QStringLiteral("gameOverlay")) : nullptr;
}

void captureOverlayFrame(const OverlayController *overlay, const QString &fileName)
{
    const QString prefix = qEnvironmentVariable("ORVANEL_OVERLAY_CAPTURE_PREFIX");
    // Nothing is saved without the environment prefix or a frame; the file name is the prefix
    // followed by fileName.
    if (!prefix.isEmpty() && overlay && !overlay->lastFrame.isNull())
        overlay->lastFrame.save(prefix + fileName);
}

} // namespace orvanel::selftest
