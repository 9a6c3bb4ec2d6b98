#include "binding_response.h"

#include <cmath>

namespace harlix {

float element_value(float reading, const input_binding &binding) noexcept
{
    float value = reading;
    const axis_calibration &calibration = binding.calibration;
    if (calibration.enabled) {
        const float span = calibration.maximum - calibration.minimum;
        if (calibration.unipolar) {
            value = (reading - calibration.minimum) / span;
            if (value > 1.0f)
                value = 1.0f;
            if (value < 0.0f)
                return 0.0f;
        } else if ((reading - calibration.center) / span < 0.0f) {
            // The side is taken relative to the span, so an inverted axis (minimum above
            // maximum) maps its readings to the right half too.
            value = (reading - calibration.center) / (calibration.center - calibration.minimum);
        } else {
            value = (reading - calibration.center) / (calibration.maximum - calibration.center);
        }
    }
    value *= binding.scale;
    if (value > 1.0f)
        value = 1.0f;
    else if (value < -1.0f)
        value = -1.0f;
    const float magnitude = std::fabs(value);
    const float deadzone = binding.deadzone;
    // Written as "not above" so that a NaN anywhere on the way gives 0 rather than NaN.
    if (!(magnitude > deadzone))
        return 0.0f;
    return std::copysign((magnitude - deadzone) / (1.0f - deadzone), value);
}

float element_axis_value(float reading, const input_binding &binding, float previous) noexcept
{
    const float scaled = reading * binding.scale;
    if (scaled >= binding.press)
        return 1.0f;
    if (scaled <= binding.release)
        return 0.0f;
    return previous;
}

} // namespace harlix
