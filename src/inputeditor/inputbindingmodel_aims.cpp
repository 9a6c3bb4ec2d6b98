#include "inputbindingmodel.h"

// The aim test. Until it is built the editor reads it as unsupported: a test never begins.

namespace orvanel {

void InputBindingModel::setAimTestModal(bool value)
{
    const bool previous = aimTestTuning();
    aimTestModal = value;
    updateAimTestTuning(previous);
}

bool InputBindingModel::beginAimTest(QObject *)
{
    return false;
}

void InputBindingModel::endAimTest()
{
    aimTestTuningHeld = false;
    aimTestHeldKeys.clear();
}

void InputBindingModel::aimTestPointer(double, double, bool, bool) {}

} // namespace orvanel
