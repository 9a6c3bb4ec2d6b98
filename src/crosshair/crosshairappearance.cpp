/*
 * Defines the appearance key table with its defaults and numeric ranges, and the functions that
 * complete, check and build appearance maps. normalizeAppearance and makeStyleKeys both walk the
 * one defaults table, so styleKeys lists keys in the table's order. isValidAppearance reads the
 * text keys, then the colour keys, then the range table, and stops at the first failure.
 * presetAppearance starts from a completed default map and overrides a few keys per preset, so
 * every preset shares the same defaults.
 */
#include "crosshairappearance.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanel::crosshair {
namespace {

// One default: a key as Latin-1 text and the value normalizeAppearance inserts when that key is
// missing.
struct Default {
    const char *key;
    QVariant value;
};

// Defaults in key order; the integer defaults are only the type a completed map carries, the ranges
// below accept fractions.
const std::array<Default, 20> &defaults()
{
    // Built on first call and kept for the program's life, so the returned reference stays valid
    // for every caller, the namespace-scope styleKeys initialiser included.
    static const std::array<Default, 20> table{{
        {"style", QStringLiteral("cross")},
        {"size", 24},
        {"opacity", 100},
        {"colorMode", QStringLiteral("player")},
        {"color", QStringLiteral("#ffffff")},
        {"tint", QStringLiteral("white")},
        {"lengthX", 18},
        {"lengthY", 18},
        {"linked", true},
        {"thickness", 2},
        {"gap", 0},
        {"diameter", 40},
        {"dot", false},
        {"dotSize", 4},
        {"dotShape", QStringLiteral("circle")},
        {"outline", true},
        {"outlineColor", QStringLiteral("#101820")},
        {"outlineWidth", 1},
        {"hotspotX", 0.5},
        {"hotspotY", 0.5},
    }};
    return table;
}

// Inclusive bounds of one numeric key: a value equal to low or high passes.
struct Range {
    const char *key;
    double low;
    double high;
};

// The numeric keys in the order the check reads them.
constexpr std::array<Range, 11> kRanges{{
    {"size", 8, 128},
    {"opacity", 0, 100},
    {"lengthX", 1, 28},
    {"lengthY", 1, 28},
    {"thickness", 0.5, 8},
    {"gap", 0, 16},
    {"diameter", 4, 56},
    {"dotSize", 1, 16},
    {"outlineWidth", 0.5, 4},
    {"hotspotX", 0, 1},
    {"hotspotY", 0, 1},
}};

// True only when key is present and its text form equals one allowed text exactly. The comparison
// is case-sensitive, so "Cross" fails, and a value of another type is compared by its toString
// text.
bool textIn(const QVariantMap &values, const char *key, std::initializer_list<const char *> allowed)
{
    const auto it = values.constFind(QLatin1String(key));
    if (it == values.constEnd())
        return false;
    const QString text = it->toString();
    for (const char *candidate : allowed) {
        if (text == QLatin1String(candidate))
            return true;
    }
    return false;
}

// A missing key fails; otherwise the text must parse through QColor::fromString, which accepts
// forms such as "#ffffff" and named colours.
bool validColor(const QVariantMap &values, const char *key)
{
    const auto it = values.constFind(QLatin1String(key));
    return it != values.constEnd() && QColor::fromString(it->toString()).isValid();
}

bool inRange(const QVariantMap &values, const Range &range)
{
    const auto it = values.constFind(QLatin1String(range.key));
    if (it == values.constEnd())
        return false;
    bool ok = false;
    const double number = it->toDouble(&ok);
    return ok && std::isfinite(number) && number >= range.low && number <= range.high;
}

// Collects the keys of the defaults table in order, so styleKeys holds the same twenty entries in
// the same sequence.
QStringList makeStyleKeys()
{
    QStringList keys;
    for (const Default &entry : defaults())
        keys.append(QString::fromLatin1(entry.key));
    return keys;
}

} // namespace

const QStringList styleKeys = makeStyleKeys();

// Taken by value, so the caller's map is untouched and the completed copy is returned; an empty
// map comes back as exactly the twenty defaults.
QVariantMap normalizeAppearance(QVariantMap values)
{
    for (const Default &entry : defaults()) {
        const QString key = QString::fromLatin1(entry.key);
        if (!values.contains(key))
            values.insert(key, entry.value);
    }
    return values;
}

bool isValidAppearance(const QVariantMap &values)
{
    // Text keys are checked first, then the two colours, then the eleven ranges in table order;
    // the first failing key ends the check.
    if (!textIn(values, "style", {"cross", "ring", "ring-cross", "t", "corners", "dot", "png"})
        || !textIn(values, "colorMode", {"player", "custom"})
        || !textIn(values, "tint", {"original", "white", "solid"})
        || !textIn(values, "dotShape", {"circle", "square"})
        || !validColor(values, "color") || !validColor(values, "outlineColor"))
        return false;
    for (const Range &range : kRanges) {
        if (!inRange(values, range))
            return false;
    }
    return true;
}

QStringList presetNames()
{
    return {QStringLiteral("cross"),  QStringLiteral("split-cross"), QStringLiteral("cross-dot"),
            QStringLiteral("ring"),   QStringLiteral("ring-dot"),    QStringLiteral("ring-cross"),
            QStringLiteral("t"),      QStringLiteral("corners"),     QStringLiteral("dot")};
}

// An unknown name returns before any map is built. A known name starts from the complete defaults
// (style "cross", gap 0, no dot), so "cross" needs no override. "corners", for example, becomes
// style "corners" with gap 8 and both lengths 12, all inside their ranges.
QVariantMap presetAppearance(const QString &name)
{
    if (!presetNames().contains(name))
        return {};
    QVariantMap values = normalizeAppearance({});
    values.insert(QStringLiteral("preset"), name);
    if (name == QLatin1String("split-cross")) {
        values.insert(QStringLiteral("gap"), 5);
    } else if (name == QLatin1String("cross-dot")) {
        values.insert(QStringLiteral("gap"), 5);
        values.insert(QStringLiteral("dot"), true);
    } else if (name == QLatin1String("ring")) {
        values.insert(QStringLiteral("style"), QStringLiteral("ring"));
    } else if (name == QLatin1String("ring-dot")) {
        values.insert(QStringLiteral("style"), QStringLiteral("ring"));
        values.insert(QStringLiteral("dot"), true);
    } else if (name == QLatin1String("ring-cross") || name == QLatin1String("t")) {
        values.insert(QStringLiteral("style"), name);
    } else if (name == QLatin1String("corners")) {
        values.insert(QStringLiteral("style"), name);
        values.insert(QStringLiteral("gap"), 8);
        values.insert(QStringLiteral("lengthX"), 12);
        values.insert(QStringLiteral("lengthY"), 12);
    } else if (name == QLatin1String("dot")) {
        values.insert(QStringLiteral("style"), name);
        values.insert(QStringLiteral("dotSize"), 12);
    }
    return values;
}

QColor defaultColor(int player)
{
    static constexpr std::array<QRgb, 4> colors{0xffff7878, 0xff78dcff, 0xffffdc64, 0xff9ce68c};
    // Indexes by the clamped player: 0 and -3 read index 0, while 7 reads index 3.
    return QColor::fromRgb(colors[std::clamp(player, 1, 4) - 1]);
}

} // namespace orvanel::crosshair
