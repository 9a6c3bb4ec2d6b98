#include "variantfields.h"

#include "storage/variantnumber.h"

#include <QStringList>

namespace orvanel::fields {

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
    // A value beyond the integer range counts as its nearest bound rather than wrapping around.
    return wholeNumber(value).value_or(0);
}

} // namespace orvanel::fields
