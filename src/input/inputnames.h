#pragma once

#include <QString>
#include <QVariantMap>

namespace orvanel::protocol {
class InputElement;
}

// The words and glyphs the binding editor shows for controllers and their elements. Stateless:
// every function is re-entrant and the tables behind them are constant.
namespace orvanel::InputNames {

// How one device is drawn and named: its family, the family's label, the set of face-button
// glyphs and the drawing used for it.
struct ControllerLayout {
    QString id = QStringLiteral("unmapped");
    QString label;
    QString glyphFamily = QStringLiteral("none");
    QString diagram = QStringLiteral("none");
    bool identified = false;
};

// Completes an element descriptor map with "glyphType", "glyphCode" and "glyphLabel" (always all
// three) and, for mouse buttons and wheels, rewrites "label". Absent keys take their defaults.
QVariantMap elementLabel(QVariantMap element);

// The name of a gamepad element ("south", "leftshoulder", "paddle2" ...) on this layout's family;
// a semantic without a name comes back unchanged.
QString gamepadButtonName(const ControllerLayout &layout, const QString &semantic);

// "Button 3", "Note 60 · CH 1": the kind name and index, with the channel for MIDI kinds.
QString elementKindLabel(const protocol::InputElement &element);

// "e:<kind>:<index>:<channel>": names one element of a device in live values and selections.
QString elementKey(const protocol::InputElement &element);

} // namespace orvanel::InputNames
