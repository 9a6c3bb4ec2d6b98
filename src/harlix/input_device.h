#pragma once

#include "live_input_records.h"

// The rules a device and its readings meet before the live input runtime takes them.
namespace harlix {

// Throws std::invalid_argument with the first broken rule: "Invalid device identity",
// "Invalid device kind", "Invalid device element count" or "Invalid or duplicate device element".
void validate_device(const device_descriptor &descriptor);

// The element's key fits its kind (index and channel ranges) and the value is one that kind can
// report: exactly 0 or 1 for keys, buttons, contacts and hats; -1 to 1 for axes and pitch bend;
// a magnitude up to 1e6 for relative motion; 0 to 1 for the rest. Never true for a non-finite value.
bool element_value_valid(const input_element &element, float value) noexcept;

} // namespace harlix
