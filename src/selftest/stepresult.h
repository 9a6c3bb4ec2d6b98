#pragma once

#include <QVariant>
#include <QVariantMap>

namespace orvanel::selftest {

// How a scenario reads what its step function returns.
enum class ResultKind {
    Boolean,  // true: advance; false: failure
    TriState, // 0: failure, 1: advance, 2: wait (false and true count as 0 and 1)
    Record,   // a map whose "status" is read as a tri-state; its fields are logged on advance
};

// What a tri-state number other than 0, 1 and 2 means; fixed per scenario.
enum class OtherValue { Wait, Failure, Advance };

enum class StepOutcome { Failure, Advance, Wait };

struct StepResult {
    StepOutcome outcome = StepOutcome::Failure;
    QVariantMap record; // the returned record (Record kind only)
};

// Reads a step function's result. QML returns numbers as int or double and script objects as
// maps or script values; anything that is neither a number nor a boolean (a text, an undefined
// result, NaN) reads as 0, and so as a failure.
StepResult readStepResult(const QVariant &value, ResultKind kind, OtherValue otherValue = OtherValue::Wait);

// The result as plain data: a script value (how QML hands over an object) becomes its map.
QVariant plainStepResult(const QVariant &value);

} // namespace orvanel::selftest
