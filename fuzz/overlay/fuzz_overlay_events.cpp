// Ring events of the overlay file as a core may write them, 24 bytes at a time, through the
// pointer mapping, the keyboard table and the learning decision, with a viewport and panel from
// the input's head.
#include "overlay_surface.h"
#include "overlayinput.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace orvanel::overlayinput;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 16)
        return 0;
    std::uint32_t head[4];
    std::memcpy(head, data, sizeof head);
    const QSize viewport(int(head[0] % 16385), int(head[1] % 16385));
    const QSize panel(int(head[2] % 1101), int(head[3] % 801));
    for (std::size_t at = 16; at + sizeof(harlix::overlay_event) <= size; at += sizeof(harlix::overlay_event)) {
        harlix::overlay_event event;
        std::memcpy(&event, data + at, sizeof event);
        const QPointF scene = scenePosition(event.x, event.y, viewport, panel);
        if (!std::isfinite(scene.x()) || !std::isfinite(scene.y()))
            std::abort();
        const KeyTranslation key = translateKey(event.code, event.flags);
        if (key.key != qtKey(event.code) || key.text.size() > 1 || (key.keypad != (event.code >= 84 && event.code <= 99)))
            std::abort();
        const KeyRoute route = routeKey(event.code, event.flags, event.kind & 1);
        // Releases always reach the scene; nothing but a press is ever learned.
        if (!(event.flags & kPressed) && route != KeyRoute::Deliver)
            std::abort();
        const QString name = learnedKeyName(event.code);
        if (name.size() > 1 || (!name.isEmpty() && !name.at(0).isLetterOrNumber()))
            std::abort();
        (void)modifiers(event.flags);
        (void)button(event.code);
    }
    return 0;
}
