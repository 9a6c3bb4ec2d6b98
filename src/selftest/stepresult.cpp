#include "stepresult.h"

#include <QJSValue>

#include <cmath>
#include <optional>

namespace orvanel::selftest {
namespace {

// The number a result stands for; 0 for anything else.
double numberOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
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
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        return std::isfinite(number) ? number : 0;
    }
    default:
        return 0;
    }
}

StepOutcome triState(double number, OtherValue otherValue)
{
    if (number == 0)
        return StepOutcome::Failure;
    if (number == 1)
        return StepOutcome::Advance;
    if (number == 2)
        return StepOutcome::Wait;
    switch (otherValue) {
    case OtherValue::Failure:
        return StepOutcome::Failure;
    case OtherValue::Advance:
        return StepOutcome::Advance;
    case OtherValue::Wait:
        break;
    }
    return StepOutcome::Wait;
}

} // namespace

QVariant plainStepResult(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

StepResult readStepResult(const QVariant &value, ResultKind kind, OtherValue otherValue)
{
    const QVariant result = plainStepResult(value);
    switch (kind) {
    case ResultKind::Boolean:
        return {numberOf(result) != 0 ? StepOutcome::Advance : StepOutcome::Failure, {}};
    case ResultKind::TriState:
        return {triState(numberOf(result), otherValue), {}};
    case ResultKind::Record: {
        if (result.metaType() != QMetaType::fromType<QVariantMap>())
            return {StepOutcome::Failure, {}};
        const QVariantMap record = result.toMap();
        return {triState(numberOf(plainStepResult(record.value(QStringLiteral("status")))), otherValue), record};
    }
    }
    return {};
}

} // namespace orvanel::selftest
