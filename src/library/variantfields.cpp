#include "variantfields.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace orvanel::fields {
namespace {

bool isNumber(const QVariant &value)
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
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

QString text(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QVariantMap map(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash ? value.toMap() : QVariantMap();
}

QVariantList list(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList ? value.toList() : QVariantList();
}

bool flag(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

qint64 integer(const QVariant &value)
{
    if (!isNumber(value))
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return 0;
    // A value beyond the integer range counts as its nearest bound rather than wrapping around.
    if (number >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (number <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float ? qRound64(number)
                                                                                     : value.toLongLong();
}

double number(const QVariant &value, double fallback)
{
    return isNumber(value) ? value.toDouble() : fallback;
}

} // namespace orvanel::fields
