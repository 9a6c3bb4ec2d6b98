#pragma once

#include "input_profile.h"

// How one reading of a bound element becomes the binding's value.
namespace harlix {

// The analog response: endpoint calibration when enabled (unipolar maps minimum..maximum to 0..1,
// bipolar maps minimum..center..maximum to -1..0..1), then the gain, clamped to -1..1, then the
// dead zone rescaled so the response still reaches 1. Always finite.
float element_value(float reading, const input_binding &binding) noexcept;

// The press/release hysteresis of a digital binding: 1 once the scaled reading reaches `press`,
// 0 once it falls to `release`, the previous value in between.
float element_axis_value(float reading, const input_binding &binding, float previous) noexcept;

} // namespace harlix
