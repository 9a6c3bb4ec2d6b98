#include "stepresult.h"

#include "storage/variantnumber.h"

#include <QJSValue>

#include <optional>

namespace orvanel::selftest {
namespace {

// The number a result stands for; 0 for anything else. Unlike the shared rule, a boolean counts
// (as 0 or 1): a step function may answer true or false where it could answer 0, 1 or 2.
double numberOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    return finiteNumber(value).value_or(0);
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
