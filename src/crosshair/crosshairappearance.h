#pragma once

#include <QColor>
#include <QStringList>
#include <QVariantMap>

// Crosshair appearance values: the twenty keys that describe how one light-gun crosshair looks,
// their defaults and ranges, the named presets of the built-in templates and the player colours.
// An appearance travels as a QVariantMap (a JSON object when stored); keys outside the twenty ride
// along untouched through every function here.
namespace orvanel::crosshair {

// The twenty appearance keys in their fixed order ("style" first, "hotspotY" last).
extern const QStringList styleKeys;

// Inserts every missing appearance key with its default. Present keys keep their values exactly,
// whatever their type or range; foreign keys are kept.
QVariantMap normalizeAppearance(QVariantMap values);

// True when every appearance key holds an allowed text or an in-range finite number. A missing key
// fails; callers holding partial maps complete them first. The three boolean keys are not checked.
bool isValidAppearance(const QVariantMap &values);

// "cross", "split-cross", "cross-dot", "ring", "ring-dot", "ring-cross", "t", "corners", "dot".
QStringList presetNames();

// The complete appearance of a preset with "preset" set to its name; empty for an unknown name.
QVariantMap presetAppearance(const QString &name);

// The colour of a player counting from 1; numbers below 1 get player 1's, above 4 player 4's.
QColor defaultColor(int player);

} // namespace orvanel::crosshair
