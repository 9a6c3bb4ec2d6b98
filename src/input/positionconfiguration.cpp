/*
 * Writes the position mapping of one position group into the draft and removes it again.
 * `setPositionConfiguration` decodes the draft into a profile, picks the mode and element kind,
 * resolves a role for the device, and has `configureAxis` write the horizontal and crouch axes. It
 * then checks that the two axes differ and encodes the profile back. Every refusal is thrown as a
 * marked text and caught into `error`, so the draft is only replaced after all checks pass.
 * `resetPosition` drops the "positions" entries of the group's x and y actions.
 */
#include "positionconfiguration.h"

#include "deviceroles.h"
#include "inputdocumentjson.h"
#include "inputtexts.h"
#include "orvanel_protocol.pb.h"

#include <algorithm>
#include <stdexcept>

namespace orvanel::inputedits {
namespace {

using harlix::element_kind;
using harlix::position_mapping;

// Throws a marked text; the catch of the edit shows it in the user's language.
[[noreturn]] void refuse(const char *message)
{
    // The untranslated text travels as the exception's message; the catch in
    // `setPositionConfiguration` turns it into the user's language.
    throw std::invalid_argument(message);
}

// The keys one axis reads from the group and from the values. `defaultIndex` is the element used
// when the values name none: 0 for horizontal and 1 for crouch.
struct AxisSpec {
    const char *groupKey;   // the group's action of this axis
    const char *indexKey;
    double defaultIndex;
    const char *sensitivityKey;
    const char *speedKey;
    const char *reverseKey;
};

// Both axes share the "deadzone" and "exponent" keys; only the keys listed here differ per axis.
constexpr AxisSpec kHorizontal{"x", "xIndex", 0, "sensitivityX", "speedX", "reverseX"};
constexpr AxisSpec kCrouch{"y", "yIndex", 1, "sensitivityY", "speedY", "reverseY"};

void configureAxis(harlix::input_profile &profile, const AxisSpec &axis, const QJsonObject &group,
                   const protocol::InputDevice &device, const QJsonObject &values, const std::string &role,
                   harlix::position_mode mode, element_kind kind)
{
    // The entry starts from the profile's defaults, or from the last existing mapping of this
    // action. Values that are left out then keep their earlier settings.
    const std::string action = inputjson::utf8(group.value(QLatin1String(axis.groupKey)).toString());
    position_mapping entry;
    for (const position_mapping &existing : profile.positions) {
        if (existing.action == action)
            entry = existing; // the last one wins
    }
    entry.action = action;
    entry.role = role;
    entry.recenter = inputjson::utf8(group.value(QLatin1String("recenter")).toString());
    entry.mode = mode;

    // The index is checked against 4095 before it is narrowed to the 16-bit element index.
    const double index = inputjson::numberOr(values, axis.indexKey, axis.defaultIndex);
    if (!inputjson::isWholeInRange(index, 4095))
        refuse(QT_TRANSLATE_NOOP("Orvanel", "Invalid position axis"));
    entry.element = {kind, static_cast<std::uint16_t>(index), 0};
    // The device must report an element of this kind at this index, so a mapping never points at
    // an input the device lacks.
    if (!deviceReports(device, static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(index)))
        refuse(QT_TRANSLATE_NOOP("Orvanel", "This device does not provide the selected position axis"));

    // Each omitted value falls back to the entry's current value, which is either the earlier
    // mapping's value or the default.
    entry.sensitivity = static_cast<float>(inputjson::numberOr(values, axis.sensitivityKey, entry.sensitivity));
    entry.speed = static_cast<float>(inputjson::numberOr(values, axis.speedKey, entry.speed));
    entry.deadzone = static_cast<float>(inputjson::numberOr(values, "deadzone", entry.deadzone));
    entry.exponent = static_cast<float>(inputjson::numberOr(values, "exponent", entry.exponent));
    // Unlike the other response values, an omitted reverse means "not reversed".
    entry.reverse = values.value(QLatin1String(axis.reverseKey)).toBool();

    // A position mapping replaces the action's ordinary bindings.
    std::erase_if(profile.positions, [&](const position_mapping &p) { return p.action == action; });
    // Drops every earlier mapping and ordinary binding of the action before appending, so the
    // action ends with exactly one position entry, placed last.
    std::erase_if(profile.bindings, [&](const harlix::input_binding &b) { return b.action == action; });
    profile.positions.push_back(entry);
}

} // namespace

bool setPositionConfiguration(InputBindingDocument &document, const QJsonObject &group,
                              const protocol::InputDevice &device, const QJsonObject &values, bool duplicateDevice,
                              const RoleAssignments &roleAssignments, QString &manualRole, QString &error)
{
    try {
        // The group must equal one of the document's position groups object for object; a group
        // with any changed key is refused.
        const QJsonArray groups = document.position.value(QLatin1String("groups")).toArray();
        if (!std::any_of(groups.begin(), groups.end(), [&](const QJsonValue &g) { return g.isObject() && g.toObject() == group; }))
            refuse(QT_TRANSLATE_NOOP("Orvanel", "Unknown position group"));

        const std::vector<harlix::catalog_action> catalog = inputjson::catalogActions(document.actions);
        // Decoding can throw; the catch below reports that message as written and leaves the draft
        // unchanged.
        harlix::input_profile profile = inputjson::decodeProfile(document.draft, catalog);
        // The profile is raised to version 7 on every save, whatever version the draft had.
        profile.version = 7; // positions need version 7

        const bool mouse = device.kind() == static_cast<std::uint32_t>(harlix::device_kind::mouse);
        // With no mode given, a mouse gets 0 and any other device 2. The value must be whole and
        // within 0 to 2.
        const double modeValue = inputjson::numberOr(values, "mode", mouse ? 0 : 2);
        if (!inputjson::isWholeInRange(modeValue, 2))
            refuse(QT_TRANSLATE_NOOP("Orvanel", "Invalid position mode"));
        const auto mode = static_cast<harlix::position_mode>(static_cast<std::uint32_t>(modeValue));
        // Relative incremental mode reads relative elements; both other modes read axes.
        const element_kind kind = mode == harlix::position_mode::relative_incremental ? element_kind::relative
                                                                                      : element_kind::axis;

        const DeviceRole role = resolveDeviceRole(profile, device, duplicateDevice, roleAssignments, "position-device-");

        // Horizontal must be configured first: it is appended first and is then read back as the
        // second-to-last entry.
        configureAxis(profile, kHorizontal, group, device, values, role.id, mode, kind);
        configureAxis(profile, kCrouch, group, device, values, role.id, mode, kind);
        // When x and y name the same action, the second call replaced the first's entry. A profile
        // with no other positions then holds only one.
        if (profile.positions.size() < 2) // a group whose two actions are one
            refuse(QT_TRANSLATE_NOOP("Orvanel", "Choose different horizontal and crouch axes"));
        const position_mapping &horizontal = profile.positions[profile.positions.size() - 2];
        const position_mapping &crouch = profile.positions.back();
        // Two different actions still may not read the same element (same kind and index).
        if (horizontal.element == crouch.element)
            refuse(QT_TRANSLATE_NOOP("Orvanel", "Choose different horizontal and crouch axes"));

        // The encoded profile replaces the draft only here, after every check has passed.
        document.draft = inputjson::encodeProfile(profile, catalog);
        // `manualRole` is non-empty only when the role had to be chosen manually; the caller can
        // use it for that case.
        manualRole = role.manual ? inputjson::utf8(role.id) : QString();
        error.clear();
        return true;
    } catch (const std::exception &e) {
        // The refusals above are this program's own texts; a decoder's message has no entry and
        // stays as written.
        error = inputtexts::translated(e.what());
        return false;
    }
}

bool resetPosition(InputBindingDocument &document, const QJsonObject &group)
{
    const QString x = group.value(QLatin1String("x")).toString();
    const QString y = group.value(QLatin1String("y")).toString();
    // A draft without "positions" has nothing to reset, and the key is not added.
    if (!document.draft.contains(QLatin1String("positions")))
        return true;
    QJsonArray kept;
    for (const QJsonValue &entry : document.draft.value(QLatin1String("positions")).toArray()) {
        const QString action = entry.toObject().value(QLatin1String("action")).toString();
        if (action != x && action != y)
            kept.append(entry);
    }
    // Always returns true, also when no entry matched.
    document.draft.insert(QLatin1String("positions"), kept);
    return true;
}

} // namespace orvanel::inputedits
