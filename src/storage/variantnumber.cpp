/*
 * Classifies a QVariant by its type as no number, a whole number or a fractional number, and
 * builds the two readers on that classification. finiteNumber gives a double and wholeNumber gives
 * a clamped integer. Both consult numberKind first, so a bool or a numeric text is never read as a
 * number.
 */
#include "variantnumber.h"

#include <algorithm>
#include <cmath>

namespace orvanel {

NumberKind numberKind(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return NumberKind::Whole;
    case QMetaType::Float:
    case QMetaType::Double:
        return NumberKind::Fractional;
    default:
        return NumberKind::None;
    }
}

std::optional<double> finiteNumber(const QVariant &value)
{
    if (numberKind(value) == NumberKind::None)
        return std::nullopt;
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

std::optional<qint64> wholeNumber(const QVariant &value, qint64 low, qint64 high)
{
    switch (numberKind(value)) {
    case NumberKind::None:
        return std::nullopt;
    case NumberKind::Whole: {
        // The unsigned types are the only ones whose value may not fit a qint64.
        const int type = value.typeId();
        // A ULongLong of 2^63 would come out negative from toLongLong, so it is caught here and
        // reported as high rather than clamped to low.
        if ((type == QMetaType::ULongLong || type == QMetaType::ULong)
            && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return high;
        return std::clamp(value.toLongLong(), low, high);
    }
    case NumberKind::Fractional: {
        // Rejects NaN and the infinities before any comparison, since neither could be placed in
        // the range.
        const std::optional<double> number = finiteNumber(value);
        if (!number)
            return std::nullopt;
        // Compared as doubles first: a value past qint64's range has no qint64 to round to.
        if (*number >= double(high))
            return high;
        if (*number <= double(low))
            return low;
        // qRound64 rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. With [0, 10], a
        // value of 12.7 has already returned 10 above.
        return std::clamp(qRound64(*number), low, high);
    }
    }
    // Reached only by an enum value outside the three cases.
    return std::nullopt;
}

} // namespace orvanel
