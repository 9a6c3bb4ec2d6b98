/*
 * Links a connected device to a role record in a harlix input profile. resolveDeviceRole scans the
 * profile's roles for one matching the device's backend, key and kind. It reuses that role when
 * the role's manual flag and the session's assignments allow it; otherwise it appends a new role
 * to the profile, which it changes in place. deviceReports and deviceKindOf are the element and
 * kind tests the aim and position edits use.
 */
#include "deviceroles.h"

#include "inputdocumentjson.h"
#include "orvanel_protocol.pb.h"

#include <algorithm>

namespace orvanel::inputedits {

bool deviceReports(const protocol::InputDevice &device, std::uint32_t kind, std::uint32_t index)
{
    return std::any_of(device.elements().begin(), device.elements().end(), [&](const protocol::InputElement &e) {
        // Only channel 0 counts. An element of the right kind and index reported on channel 1 does
        // not match.
        return e.kind() == kind && e.index() == index && e.channel() == 0;
    });
}

harlix::device_kind deviceKindOf(const protocol::InputDevice &device)
{
    // The kind is clamped rather than wrapped, so 300 becomes 255 and not 44.
    return static_cast<harlix::device_kind>(std::min<std::uint32_t>(device.kind(), 255));
}

DeviceRole resolveDeviceRole(harlix::input_profile &profile, const protocol::InputDevice &device,
                             bool duplicateDevice, const RoleAssignments &assignments, const std::string &prefix)
{
    const harlix::device_kind kind = deviceKindOf(device);
    for (const harlix::device_role &role : profile.roles) {
        // Aggregate roles are never reused for a single device. The kind is compared after the
        // same clamping.
        if (role.backend != device.backend() || role.key != device.key() || role.kind != kind || role.aggregate)
            continue;
        // A role without an assignment counts as assigned to runtime id 0.
        const bool usable = role.manual ? assignments.value(inputjson::utf8(role.id), 0) == device.id() : !duplicateDevice;
        if (usable)
            return {role.id, role.manual};
    }
    harlix::device_role created;
    created.id = inputjson::nextFreeRoleId(profile.roles, prefix);
    created.backend = device.backend();
    created.key = device.key();
    created.kind = kind;
    created.aggregate = false;
    // The new role is manual exactly when identical devices are connected. Its id is then returned
    // for the session to record against this device.
    created.manual = duplicateDevice;
    profile.roles.push_back(created);
    return {created.id, duplicateDevice};
}

} // namespace orvanel::inputedits
