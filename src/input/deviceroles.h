#pragma once

#include "inputbindingdocument.h"
#include "input_profile.h"

#include <cstdint>
#include <string>

// How the aim and head-position edits find the role through which a profile refers to one
// connected device, and what they ask of the device's reported elements.
namespace orvanel::inputedits {

// True when the device reports an element of this kind and index on channel 0.
bool deviceReports(const protocol::InputDevice &device, std::uint32_t kind, std::uint32_t index);

// The device's kind in the record's 8 bits; numbers beyond that stay out of range for validation.
harlix::device_kind deviceKindOf(const protocol::InputDevice &device);

struct DeviceRole {
    std::string id;
    bool manual = false;
};

// The first non-aggregate role of this device's backend, key and kind that is either manual and
// assigned to this device's runtime id, or not manual while no identical device is connected;
// otherwise a new role "<prefix>N" (the smallest free N), manual when identical devices are.
DeviceRole resolveDeviceRole(harlix::input_profile &profile, const protocol::InputDevice &device,
                             bool duplicateDevice, const RoleAssignments &assignments, const std::string &prefix);

} // namespace orvanel::inputedits
