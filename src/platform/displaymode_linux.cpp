#include "displaymode.h"

#include <QScreen>

#include <cmath>

namespace orvanel::platform {

std::optional<QRect> currentDisplayMode(const QScreen &screen)
{
    const QRect geometry = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    if (!geometry.isValid() || !std::isfinite(ratio) || ratio <= 0)
        return std::nullopt;
    // Qt keeps a screen's top-left corner in device pixels and scales only its size, so a
    // scaled screen does not move away from its neighbours: only the size is multiplied.
    return QRect(geometry.topLeft(), QSize(int(std::lround(geometry.width() * ratio)),
                                           int(std::lround(geometry.height() * ratio))));
}

} // namespace orvanel::platform
