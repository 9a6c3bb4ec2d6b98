/*
 * Maps each cabinet family name to its drawing and adapts the drawings' SVG text as bytes. The
 * driving families "sd1" and "sd2" reuse the "sd3" panel with its menu button lines removed and
 * their label changed, and the "rf" panel is relabelled for player 2. A caller looks a family up
 * with cabinetFamily, reads the file at cabinetArtPath, and then passes the text through
 * cabinetSvgText and playerSvgText in that order.
 */
#include "cabinetfamily.h"

#include <QByteArrayList>

#include <iterator>

namespace orvanel::inputart {
namespace {

// Lookup is a linear scan that returns the first entry whose id matches. "sd2" and "sd1" point at
// the "sd3" drawing and use its 15 zones.
constexpr CabinetFamily kFamilies[] = {
    {"pm2008", "pm2008", 6, PressFeedback::None, false},
    {"pm3", "pm3", 6, PressFeedback::None, false},
    {"rf", "rf", 8, PressFeedback::None, false},
    {"wedo2", "wedo2", 5, PressFeedback::Glow, false},
    {"sd3", "sd3", 15, PressFeedback::Glow, true},
    {"sd2", "sd3", 15, PressFeedback::Glow, true},
    {"sd1", "sd3", 15, PressFeedback::Glow, true},
    {"keypad", "keypad", 12, PressFeedback::Keypad, false},
};

// The "sd3" drawing keeps each menu button and its label on a line of their own, so that the
// older driving cabinets can leave them out line by line.
QByteArray withoutMenuButtons(const QByteArray &text)
{
    QByteArray result;
    for (const QByteArray &line : text.split('\n')) {
        // The closing quote in each pattern keeps, for example, id="zone80" from matching zone8.
        if (line.contains("id=\"zone8\"") || line.contains("id=\"zone9\"") || line.contains("id=\"zone10\"")
            || line.contains("id=\"zone11\""))
            continue;
        result += line;
        // Each kept line gets a newline back, so the result always ends in one even if the input
        // did not.
        result += '\n';
    }
    return result;
}

} // namespace

const CabinetFamily *cabinetFamily(const QString &id)
{
    for (const CabinetFamily &family : kFamilies) {
        if (id == QLatin1String(family.id))
            return &family;
    }
    return nullptr;
}

QString cabinetArtPath(const CabinetFamily &family)
{
    return QStringLiteral(":/input-art/") + QLatin1String(family.artFamily) + QStringLiteral("-cabinet.svg");
}

QByteArray cabinetSvgText(const CabinetFamily &family, const QByteArray &fileText)
{
    const QByteArray id(family.id);
    if (id == "sd2") {
        QByteArray text = withoutMenuButtons(fileText);
        // The surrounding angle brackets limit the replacement to text content that is exactly
        // MENU.
        text.replace(">MENU<", ">SELECT<");
        // The labels are inserted just before the closing tag, so they are painted over everything
        // else in the drawing.
        text.replace("</svg>",
                     "<text x=\"350\" y=\"112\" text-anchor=\"middle\" fill=\"white\" font-size=\"13\">STEER</text>"
                     "<text x=\"350\" y=\"146\" text-anchor=\"middle\" fill=\"white\" font-size=\"13\">GAS = OK</text>"
                     "</svg>");
        return text;
    }
    if (id == "sd1") {
        QByteArray text = withoutMenuButtons(fileText);
        text.replace(">MENU<", ">CONTROLS<");
        return text;
    }
    return fileText;
}

QByteArray playerSvgText(const CabinetFamily &family, const QByteArray &svgText, int player)
{
    // Player 1 and every family other than "rf" get the text unchanged.
    if (player != 2 || qstrcmp(family.id, "rf") != 0)
        return svgText;
    QByteArray text = svgText;
    return text.replace(">1P</text>", ">2P</text>");
}

} // namespace orvanel::inputart
