/*
 * Turns a crosshair appearance map into an image. render normalises and checks the map and picks
 * the colour, either the player's default or the stored one. It then either recolours a custom
 * image or draws the style as vector paths on a fixed square canvas. draw sizes a coordinate frame
 * to the shape's extent, strokes the outline under the line and adds the dot last. The number,
 * text and truth helpers read values by Latin-1 key and give 0, an empty string or false for a
 * missing key.
 */
#include "crosshairpainter.h"

#include "crosshairappearance.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvanel::crosshair {
namespace {

double number(const QVariantMap &values, const char *key)
{
    return values.value(QLatin1String(key)).toDouble();
}

QString text(const QVariantMap &values, const char *key)
{
    return values.value(QLatin1String(key)).toString();
}

bool truth(const QVariantMap &values, const char *key)
{
    return values.value(QLatin1String(key)).toBool();
}

// Blends a channel towards the colour by weight, rounding halves away from zero.
int blend(int colour, int old, double weight)
{
    // Weight 0 keeps the old channel and 1 gives the colour; for example colour 255, old 100 and
    // weight 0.5 give 177.5, rounded to 178.
    return int(std::round(colour * weight + old * (1.0 - weight)));
}

QImage recolor(const QImage &custom, const QString &tint, const QColor &colour)
{
    // The conversion gives four bytes per pixel in R, G, B, A order, which the loop below indexes
    // directly. A null custom image stays null and is returned as it is, and "original" returns
    // the converted copy untouched.
    QImage image = custom.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull() || tint == QLatin1String("original"))
        return image;
    // "solid" gives weight 1 to every visible pixel; any other tint value follows the grey-only
    // rule below.
    const bool solid = tint == QLatin1String("solid");
    const int red = colour.red(), green = colour.green(), blue = colour.blue();
    for (int y = 0; y < image.height(); ++y) {
        uchar *pixel = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, pixel += 4) {
            // Alpha is never changed, so the image keeps its shape. Fully transparent pixels keep
            // their colour too.
            if (pixel[3] == 0)
                continue;
            double weight = 1.0;
            if (!solid) {
                // Only light, nearly grey pixels take the colour: exact greys of 240 and above fully,
                // anything with a channel of 180 or less, or channels 24 or more apart, not at all.
                const int lo = std::min({pixel[0], pixel[1], pixel[2]});
                const int hi = std::max({pixel[0], pixel[1], pixel[2]});
                // Worked numbers: (210, 210, 210) gives (210 − 180) / 60 = 0.5 times 1, so weight
                // 0.5. (250, 240, 245) gives 1 times (1 − 10 / 24), about 0.58.
                weight = std::clamp((lo - 180) / 60.0, 0.0, 1.0) * std::clamp(1.0 - (hi - lo) / 24.0, 0.0, 1.0);
            }
            pixel[0] = uchar(blend(red, pixel[0], weight));
            pixel[1] = uchar(blend(green, pixel[1], weight));
            pixel[2] = uchar(blend(blue, pixel[2], weight));
        }
    }
    return image;
}

// Builds the shape centred on the origin, with y pointing down. Arms run from gap out to gap plus
// their length, and "t" drops the arm above the centre. Each "corners" piece is an L whose outer
// corner sits at (±(gap + lengthX), ±(gap + lengthY)). "dot" and any unknown style give an empty
// path.
QPainterPath shapePath(const QString &style, double gap, double lengthX, double lengthY, double diameter)
{
    QPainterPath path;
    const bool lines = style == QLatin1String("cross") || style == QLatin1String("ring-cross")
        || style == QLatin1String("t");
    if (lines) {
        path.moveTo(-gap - lengthX, 0);
        path.lineTo(-gap, 0);
        path.moveTo(gap, 0);
        path.lineTo(gap + lengthX, 0);
        if (style != QLatin1String("t")) {
            path.moveTo(0, -gap - lengthY);
            path.lineTo(0, -gap);
        }
        path.moveTo(0, gap);
        path.lineTo(0, gap + lengthY);
    }
    if (style == QLatin1String("ring") || style == QLatin1String("ring-cross"))
        path.addEllipse(QRectF(-diameter / 2, -diameter / 2, diameter, diameter));
    if (style == QLatin1String("corners")) {
        for (const int sx : {-1, 1}) {
            for (const int sy : {-1, 1}) {
                path.moveTo(sx * (gap + lengthX), sy * gap);
                path.lineTo(sx * (gap + lengthX), sy * (gap + lengthY));
                path.lineTo(sx * gap, sy * (gap + lengthY));
            }
        }
    }
    return path;
}

QImage draw(const QVariantMap &values, const QColor &colour)
{
    const QString style = text(values, "style");
    const double gap = number(values, "gap");
    const double lengthX = number(values, "lengthX");
    const double lengthY = truth(values, "linked") ? lengthX : number(values, "lengthY");
    const double thickness = number(values, "thickness");
    const bool outline = truth(values, "outline");
    // Zeroed without an outline so that a stored width cannot widen the frame.
    const double outlineWidth = outline ? number(values, "outlineWidth") : 0.0;
    const double diameter = number(values, "diameter");

    // Half-width of the frame in drawing units: 4 pixels per unit unless the shape with its outline
    // would not fit, in which case it shrinks to fit with one unit to spare. The dot never counts.
    double frame = 32;
    // Example: a cross with gap 4, lengthX 10, thickness 2 and no outline reaches 4 + 1 + 0 + 1 +
    // 10 = 16, below 32, so the frame stays 32. With lengthX 40 it reaches 46, and the scale falls
    // from 4 to about 2.78 pixels per unit.
    if (style == QLatin1String("cross") || style == QLatin1String("ring-cross") || style == QLatin1String("t")
        || style == QLatin1String("corners")) {
        const double reach = gap + thickness / 2 + outlineWidth + 1;
        frame = std::max({frame, reach + lengthX, reach + lengthY});
    }
    if (style == QLatin1String("ring") || style == QLatin1String("ring-cross"))
        frame = std::max(frame, diameter / 2 + thickness / 2 + outlineWidth + 1);

    QImage canvas(kCanvasSide, kCanvasSide, QImage::Format_RGBA8888);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(kCanvasSide / 2.0, kCanvasSide / 2.0);
    // Origin at the canvas centre, with one unit equal to 128 / frame pixels. Pen widths below are
    // given in the same units.
    painter.scale(kCanvasSide / 2.0 / frame, kCanvasSide / 2.0 / frame);

    const QColor outlineColour = QColor::fromString(text(values, "outlineColor"));
    const QPainterPath path = shapePath(style, gap, lengthX, lengthY, diameter);
    // No brush, so rings and corner pieces are only stroked, never filled.
    painter.setBrush(Qt::NoBrush);
    // The outline is stroked first and 2 x outlineWidth wider, so it shows as an edge on both sides
    // of every line; flat caps keep it from reaching past the line ends.
    if (outline) {
        painter.setPen(QPen(outlineColour, thickness + 2 * outlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(path);
    }
    painter.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(path);

    // The dot goes on last, over the lines, and style "dot" draws it even when the flag is off.
    // Its outline pen straddles the edge and covers outlineWidth on each side of it.
    if (truth(values, "dot") || style == QLatin1String("dot")) {
        const double radius = number(values, "dotSize") / 2;
        if (outline)
            painter.setPen(QPen(outlineColour, 2 * outlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        else
            painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const QRectF square(-radius, -radius, 2 * radius, 2 * radius);
        if (text(values, "dotShape") == QLatin1String("square"))
            painter.drawRect(square);
        else
            painter.drawEllipse(square);
    }
    // Painting ends before the canvas is returned.
    painter.end();
    return canvas;
}

} // namespace

// The validity check runs on the normalised map. "player" colour mode ignores "color". A "png"
// result keeps the custom image's own size rather than the canvas side.
QImage render(const QVariantMap &input, int player, const QImage &custom)
{
    const QVariantMap values = normalizeAppearance(input);
    if (!isValidAppearance(values))
        return QImage();
    const QColor colour = text(values, "colorMode") == QLatin1String("player")
        ? defaultColor(player)
        : QColor::fromString(text(values, "color"));
    if (text(values, "style") == QLatin1String("png"))
        return recolor(custom, text(values, "tint"), colour);
    return draw(values, colour);
}

} // namespace orvanel::crosshair
