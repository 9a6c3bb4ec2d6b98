#include "inputbindingmodel.h"

// Aims, positions, the aim test, crosshair sizes and regional copies. Until they are built the
// editor reads them as unsupported: every request is refused and nothing is staged.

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

int InputBindingModel::newAimMode()
{
    return 0;
}

bool InputBindingModel::previewAimConfiguration(const QVariantMap &)
{
    return false;
}

QVariantMap InputBindingModel::aimAxisReadings(int)
{
    return {};
}

void InputBindingModel::endAimPreview()
{
    aimPreviewJson.clear();
}

} // namespace orvanel
