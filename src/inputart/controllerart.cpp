/*
 * Serves controller pictures to QML, taking an id of four parts separated by slashes. Face buttons
 * of families without artwork are painted here as a ringed disc with a letter or an arrow. Other
 * buttons load the family's glyph file, add a view box to it and recolour its white. A body keeps
 * only the outer outline of its artwork, or uses a fixed outline, and is redrawn in theme colours.
 * Every result is rendered into a transparent image of the requested size, at most kMaxSide per
 * side, with fixed defaults when no size is asked for.
 */
#include "controllerart.h"

#include "inputartresources.h"
#include "inputnames.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>

namespace orvanel {
namespace {

// The default glyph size, and the 64-unit space that glyphs are drawn in.
constexpr int kGlyphSide = 64;
// The default body size of 512 by 448 is the 64 by 56 outline view box scaled by 8.
constexpr int kBodyWidth = 512;
constexpr int kBodyHeight = 448;

// Face-button colours for the dark and the light theme.
struct ThemeColours {
    QLatin1String recolouredWhite;
    QLatin1String bodyFill;
    QLatin1String ring;
    QLatin1String joyconFill;
    QLatin1String letter;
    QLatin1String joyconLetter;
};

const ThemeColours &themeColours(bool dark)
{
    // Function-local statics, built on first use.
    static const ThemeColours light{QLatin1String("#304158"), QLatin1String("#dce5ef"), QLatin1String("#72839b"),
                                    QLatin1String("#dce5ef"), QLatin1String("#14202c"), QLatin1String("#14202c")};
    static const ThemeColours darkColours{QLatin1String("#edf3ff"), QLatin1String("#33465c"),
                                          QLatin1String("#a1b3ca"), QLatin1String("#33465c"),
                                          QLatin1String("#14202c"), QLatin1String("#edf3ff")};
    return dark ? darkColours : light;
}

// Families drawn here rather than from artwork: no drawing of their buttons ships with the program.
bool hasGeneratedGlyphs(const QString &family)
{
    return family == QLatin1String("gamecube") || family == QLatin1String("joycon-left");
}

bool isServedFamily(const QString &family)
{
    static const QStringList families = {QStringLiteral("xbox"),     QStringLiteral("playstation"),
                                         QStringLiteral("switch"),   QStringLiteral("gamecube"),
                                         QStringLiteral("joycon-left"), QStringLiteral("steam-deck")};
    return families.contains(family);
}

// A requested side, or the default when it is not given, never above the cap.
int side(int requested, int fallback)
{
    // For example, a request of 0 or -1 gives the fallback, and 4000 gives 2048.
    return requested > 0 ? std::min(requested, ControllerArt::kMaxSide) : fallback;
}

QImage transparentImage(const QSize &size)
{
    // Premultiplied ARGB filled with transparent, so areas that are not painted stay clear.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage generatedGlyph(const QString &family, int face, bool dark, const QSize &requested)
{
    const ThemeColours &colours = themeColours(dark);
    const bool gamecube = family == QLatin1String("gamecube");
    // Each side is chosen on its own: a request of 128 by 0 gives a 128 by 64 image.
    QImage image = transparentImage(QSize(side(requested.width(), kGlyphSide), side(requested.height(), kGlyphSide)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Scaling keeps the drawing code in 64-unit coordinates; a size that is not square stretches
    // the glyph.
    painter.scale(image.width() / double(kGlyphSide), image.height() / double(kGlyphSide));

    // Indexed by face, in the same order as the label arrays below.
    static const char *const gamecubeFaces[] = {"#51b6a0", "#c6d1dc", "#d95252", "#c6d1dc"};
    painter.setPen(QPen(QColor(colours.ring), 2, Qt::SolidLine));
    painter.setBrush(gamecube ? QColor(QLatin1String(gamecubeFaces[face])) : QColor(colours.joyconFill));
    // An inset of 3 keeps the 2-pixel ring inside the 64-unit square.
    painter.drawEllipse(QRectF(3, 3, 58, 58));

    QFont font = painter.font();
    font.setPixelSize(34);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(gamecube ? colours.letter : colours.joyconLetter));
    static const QString gamecubeLabels[] = {QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("B"),
                                             QStringLiteral("Y")};
    static const QString joyconLabels[] = {QStringLiteral("\u2193"), QStringLiteral("\u2192"),
                                           QStringLiteral("\u2190"), QStringLiteral("\u2191")};
    painter.drawText(QRectF(0, 0, kGlyphSide, kGlyphSide), Qt::AlignCenter,
                     gamecube ? gamecubeLabels[face] : joyconLabels[face]);
    return image;
}

// The outline a body is drawn with: the first and longest subpath of the artwork's path, the
// controller's outer edge. Empty when the artwork has no path data.
QString bodyOutline(const QString &family, const QString &artwork)
{
    // GameCube and Steam Deck use fixed outlines, because the artwork they borrow has a different
    // shape.
    if (family == QLatin1String("gamecube")) {
        return QStringLiteral("M 14,16 Q 7,17 7,26 L 9,45 Q 11,50 16,44 L 22,37 L 42,37 L 49,45 Q 54,50 56,44 "
                              "L 57,25 Q 57,18 50,16 L 40,17 L 24,17 Z");
    }
    if (family == QLatin1String("steam-deck")) {
        return QStringLiteral("M 12,17 L 52,17 Q 58,17 58,24 L 58,39 Q 58,46 52,46 L 12,46 Q 6,46 6,39 L 6,24 "
                              "Q 6,17 12,17 Z");
    }
    // Takes the first d attribute that follows whitespace in the artwork.
    static const QRegularExpression pathData(QStringLiteral(R"re(\sd="([^"]+)")re"));
    // A zero-width split before each uppercase M keeps the M at the start of every piece; relative
    // m commands do not start a piece.
    static const QRegularExpression beforeMove(QStringLiteral("(?=M)"));
    const QRegularExpressionMatch match = pathData.match(artwork);
    if (!match.hasMatch())
        return {};
    QString outline;
    for (const QString &piece : match.captured(1).split(beforeMove, Qt::SkipEmptyParts)) {
        // For example, "M0,0 L1,1 M5,5 L6,6 L7,7" gives two pieces, and the longer second one is
        // kept; on a tie the earlier piece stays.
        if (piece.size() > outline.size())
            outline = piece;
    }
    return outline;
}

} // namespace

ControllerArt::ControllerArt()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

ControllerArt::~ControllerArt() = default;

QImage ControllerArt::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Called on every request so that the resources are registered before any file is read; calls
    // after the first do nothing more.
    inputart::registerInputArtResources();

    // For example, "button/xbox/south/dark" gives four parts; a name that contains a slash gives
    // more and is refused.
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 4)
        return {};
    const QString &kind = parts[0];
    const QString &family = parts[1];
    const QString &name = parts[2];
    const QString &theme = parts[3];
    if (!isServedFamily(family) || (theme != QLatin1String("dark") && theme != QLatin1String("light")))
        return {};
    const bool dark = theme == QLatin1String("dark");
    const bool button = kind == QLatin1String("button");
    if (!button && kind != QLatin1String("body"))
        return {};
    // The index is looked up for bodies too, but only buttons require it to be valid.
    const int face = InputNames::faceButtonIndex(name);
    if (button && face < 0)
        return {};

    if (button && hasGeneratedGlyphs(family)) {
        QImage image = generatedGlyph(family, face, dark, requestedSize);
        if (size)
            *size = image.size();
        return image;
    }

    // The GameCube body and every Steam Deck picture borrow the Xbox drawings.
    const QString artFamily = family == QLatin1String("gamecube") || family == QLatin1String("steam-deck")
                                  ? QStringLiteral("xbox")
                                  : family;
    // For example, ":/input-art/xbox-south.svg" for a button, or ":/input-art/xbox-body.svg" for a
    // body.
    QFile file(QStringLiteral(":/input-art/") + artFamily + QLatin1Char('-') + (button ? name : QStringLiteral("body"))
               + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString document = QString::fromUtf8(file.readAll());
    const ThemeColours &colours = themeColours(dark);
    if (button) {
        // The glyph files have no view box: one is added so that the drawing scales to the image.
        document.replace(QStringLiteral("<svg "), QStringLiteral("<svg viewBox=\"0 0 64 64\" "));
        // Case-insensitive, so "#ffffff" is recoloured too.
        document.replace(QStringLiteral("#FFFFFF"), colours.recolouredWhite, Qt::CaseInsensitive);
    } else {
        const QString outline = bodyOutline(family, document);
        if (outline.isEmpty())
            return {};
        // The outline is stroked and filled inside a 64 by 56 view box that matches the fixed
        // outlines.
        document = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 56'>"
                                  "<path d='%1' fill='%2' stroke='%3' stroke-width='.35' stroke-linejoin='round'/></svg>")
                       .arg(outline, colours.bodyFill, colours.ring);
    }

    QSvgRenderer renderer(document.toUtf8());
    if (!renderer.isValid())
        return {};
    QImage image = transparentImage(QSize(side(requestedSize.width(), kBodyWidth), side(requestedSize.height(), kBodyHeight)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The drawing is stretched to fill the whole image even when the requested aspect ratio
    // differs.
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    // Painting is ended before the image is returned.
    painter.end();
    if (size)
        *size = image.size();
    return image;
}

} // namespace orvanel
