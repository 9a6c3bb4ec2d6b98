#pragma once

#include <QImage>
#include <QVariantMap>

namespace orvanel::crosshair {

// Side of the master image of every drawn style; the display size is applied by whoever shows it.
inline constexpr int kCanvasSide = 256;

// Paints an appearance for a player (who only picks the colour in "player" colour mode): a drawn
// style on a transparent 256 x 256 RGBA8888 canvas centred on (128, 128), or, for "png", the custom
// image recoloured as "tint" says. Size, opacity and the aim point are not painted. An invalid
// appearance, or "png" without a custom image, gives a null image.
QImage render(const QVariantMap &values, int player, const QImage &custom = QImage());

} // namespace orvanel::crosshair
