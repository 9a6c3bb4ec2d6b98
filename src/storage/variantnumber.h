#pragma once

#include <QVariant>

#include <limits>
#include <optional>

// What a variant holds as a number, by its type: the one rule for values that arrive as variants
// (settings from QML and documents, maps from cores, results of QML functions). A bool is no number
// and neither is a text that reads as one; a reader that also takes those says so itself.
namespace orvanel {

enum class NumberKind {
    None,       // any other type, bool and text among them
    Whole,      // the integer types, the char types among them
    Fractional, // float and double
};

NumberKind numberKind(const QVariant &value);

// The value of a number as a double; nothing for any other type, and nothing for NaN or an
// infinity, which no range or comparison can judge. (A whole number beyond 2^53 loses its last
// digits here; wholeNumber keeps them.)
std::optional<double> finiteNumber(const QVariant &value);

// The value of a number as a whole number held to [low, high]: whole types read exactly (an
// unsigned one beyond qint64 counts as high), fractional ones rounded half away from zero.
// Nothing for any other type, NaN or an infinity.
std::optional<qint64> wholeNumber(const QVariant &value, qint64 low = std::numeric_limits<qint64>::min(),
                                  qint64 high = std::numeric_limits<qint64>::max());

} // namespace orvanel
