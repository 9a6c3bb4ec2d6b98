#pragma once

#include <QByteArray>
#include <QString>

namespace orvanel::inputart {

// How a pressed control is shown on a cabinet family's panel.
enum class PressFeedback {
    None,   // the click is reported, nothing stays pressed
    Glow,   // the pressed control glows
    Keypad, // the pressed key is outlined and darkened
};

// One cabinet family: the drawing it is shown with and how that drawing is adapted to it.
struct CabinetFamily {
    const char *id;
    const char *artFamily; // the drawing ":/input-art/<artFamily>-cabinet.svg"
    int zoneCount;
    PressFeedback feedback;
    bool driving; // a steering wheel, N₂O buttons and pedals ("sd1", "sd2", "sd3")
};

// The family named id ("pm2008", "pm3", "rf", "wedo2", "sd3", "sd2", "sd1", "keypad"); null for
// any other name.
const CabinetFamily *cabinetFamily(const QString &id);

// The resource path of the family's drawing.
QString cabinetArtPath(const CabinetFamily &family);

// The drawing's text as the family shows it: "sd1" and "sd2" share the "sd3" panel without its
// menu buttons (zones 8 to 11) and with their own label in the menu's place.
QByteArray cabinetSvgText(const CabinetFamily &family, const QByteArray &fileText);

// The text drawn for one player: the "rf" panel names player 2 as "2P"; other families are the same
// for both players.
QByteArray playerSvgText(const CabinetFamily &family, const QByteArray &svgText, int player);

} // namespace orvanel::inputart
