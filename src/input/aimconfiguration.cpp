/*
 * Rebuilds one light-gun player's aim mapping from the aiming dialog's values. The draft is
 * decoded into a harlix input_profile, the mapping for the x/y action pair is rebuilt and checked
 * against the device and the document's screens and players, and the profile is encoded back. The
 * helpers in the anonymous namespace read typed JSON values with fallbacks, check axis indices,
 * look up a screen's display binding, and find or recycle trigger role names. Every check throws
 * std::invalid_argument through refuse. The single catch turns that into a translated error and
 * returns false before document.draft is assigned, so the draft changes only on success.
 */
#include "aimconfiguration.h"

#include "deviceroles.h"
#include "inputdocumentjson.h"
#include "inputtexts.h"
#include "lightgunplayeractions.h"
#include "orvanel_protocol.pb.h"

#include <QSet>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace orvanel::inputedits {
namespace {

using harlix::aim_mapping;
using harlix::element_kind;
using harlix::input_profile;

// Backend names compared with device.backend(). The window backend keeps its default pointer
// buttons, and together with pointer domain 1 in absolute mode it allows the window-cursor trigger
// case.
const char *const kWindowBackend = "viper-window";
const char *const kPointerBackend = "pointer";

// Throws a marked text; the catch of the edit shows it in the user's language.
[[noreturn]] void refuse(const char *message)
{
    throw std::invalid_argument(message);
}

// Pointer domains 0 and 5 have no usable absolute position; 1 is the system cursor.
bool hasAbsolutePosition(std::uint32_t domain)
{
    return domain != 0 && domain != 5;
}

// Narrows the double from inputjson::numberOr to the float fields of aim_mapping. The current
// value is passed as the fallback, so a missing key leaves the field as it was.
float numberOr(const QJsonObject &values, const char *key, float current)
{
    return static_cast<float>(inputjson::numberOr(values, key, current));
}

bool boolOr(const QJsonObject &values, const char *key, bool current)
{
    // Only a real JSON bool counts. A number such as 1 or a string such as "true" falls back to
    // current.
    const QJsonValue value = values.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : current;
}

bool flag(const QJsonObject &values, const char *key)
{
    // An absent or non-bool flag reads as false, so every optional step guarded by a flag is off
    // by default.
    return boolOr(values, key, false);
}

std::uint32_t axisIndex(const QJsonObject &values, const char *key, double fallback)
{
    // The fallbacks are 0 for xIndex and 1 for yIndex. Values that inputjson::isWholeInRange
    // refuses with the bound 4095 are refused, which keeps the later cast to the uint16_t axis
    // fields in range.
    const double index = inputjson::numberOr(values, key, fallback);
    if (!inputjson::isWholeInRange(index, 4095))
        refuse(QT_TRANSLATE_NOOP("Orvanel", "Invalid aim axis"));
    return static_cast<std::uint32_t>(index);
}

std::string displayOf(const input_profile &profile, const std::string &surface)
{
    // The scan does not stop at the first match, so a surface listed twice takes its last display.
    // A surface with no binding yields an empty string.
    std::string display;
    for (const harlix::display_binding &binding : profile.displays) {
        if (binding.surface == surface)
            display = binding.display;
    }
    return display;
}

bool roleInUse(const input_profile &profile, const std::string &id)
{
    // A role counts as used when any input binding, aim or position refers to its id.
    return std::any_of(profile.bindings.begin(), profile.bindings.end(), [&](const auto &b) { return b.role == id; })
        || std::any_of(profile.aims.begin(), profile.aims.end(), [&](const auto &a) { return a.role == id; })
        || std::any_of(profile.positions.begin(), profile.positions.end(), [&](const auto &p) { return p.role == id; });
}

// "orvanel-trigger-<player>-<n>" with the smallest free n; a left-over role of that name that
// nothing refers to is dropped and its name reused.
std::string takeTriggerRoleName(input_profile &profile, const QString &playerId)
{
    const std::string prefix = inputjson::utf8(triggerRolePrefix(playerId));
    // The loop ends at the first n whose name is unknown or held only by an unreferenced role. For
    // example, with prefix+1 bound and prefix+2 unreferenced, n=2 is erased from roles and
    // returned.
    for (int n = 1;; ++n) {
        const std::string name = prefix + std::to_string(n);
        const auto role = std::find_if(profile.roles.begin(), profile.roles.end(),
                                       [&](const harlix::device_role &r) { return r.id == name; });
        if (role == profile.roles.end())
            return name;
        if (!roleInUse(profile, name)) {
            // Erasing here lets the caller push a fresh role under this id without leaving two
            // roles with the same id.
            profile.roles.erase(role);
            return name;
        }
    }
}

// Whether the player's trigger may go to the mouse: nothing but keyboard bindings drive it yet.
bool triggerIsFree(const input_profile &profile, const std::string &trigger)
{
    // Bindings of other actions are skipped. Any binding of the trigger whose role is missing or
    // is not a keyboard makes it busy. A trigger with no bindings at all counts as free.
    for (const harlix::input_binding &binding : profile.bindings) {
        if (binding.action != trigger)
            continue;
        const auto role = std::find_if(profile.roles.begin(), profile.roles.end(),
                                       [&](const harlix::device_role &r) { return r.id == binding.role; });
        if (role == profile.roles.end() || role->kind != harlix::device_kind::keyboard)
            return false;
    }
    return true;
}

} // namespace

bool setAimConfiguration(InputBindingDocument &document, const QString &xAction, const QString &yAction,
                         const protocol::InputDevice &device, const QJsonObject &values, bool duplicateDevice,
                         const RoleAssignments &manualAssignments, QString &manualRole, QString &error)
{
    try {
        // The same catalogue is used to decode and to encode, so actions are read and written
        // against one list.
        const std::vector<harlix::catalog_action> catalog = inputjson::catalogActions(document.actions);
        input_profile profile = inputjson::decodeProfile(document.draft, catalog);
        // Aims and display bindings need version 6.
        profile.version = std::max<std::uint32_t>(profile.version, 6);

        const std::string x = inputjson::utf8(xAction);
        const std::string y = inputjson::utf8(yAction);
        aim_mapping aim;
        // Starting from the existing mapping of this x/y pair keeps its response, calibration and
        // surface for every key the dialog does not send.
        const auto current = std::find_if(profile.aims.begin(), profile.aims.end(),
                                          [&](const aim_mapping &a) { return a.x_action == x && a.y_action == y; });
        if (current != profile.aims.end())
            aim = *current;
        aim.x_action = x;
        aim.y_action = y;

        // A missing mode means 0. The range check with bound 3 keeps the value a valid index into
        // the four entries of kAxisKinds.
        const double modeValue = inputjson::numberOr(values, "mode", 0.0);
        if (!inputjson::isWholeInRange(modeValue, 3))
            refuse(QT_TRANSLATE_NOOP("Orvanel", "Invalid aim mode"));
        aim.mode = static_cast<harlix::aim_mode>(static_cast<std::uint32_t>(modeValue));
        // The mode picks the element kind both axes must have: 0 reads absolute elements, 1
        // relative elements, and 2 and 3 axis elements. For example, mode 1 with xIndex 0 needs
        // relative element 0 on the device.
        static constexpr element_kind kAxisKinds[] = {element_kind::absolute, element_kind::relative,
                                                       element_kind::axis, element_kind::axis};
        const element_kind axisKind = kAxisKinds[static_cast<std::size_t>(aim.mode)];
        const auto axisKindNumber = static_cast<std::uint32_t>(axisKind);

        const std::uint32_t xIndex = axisIndex(values, "xIndex", 0);
        // deviceReports decides whether the device offers the element. A refusal here aborts
        // before the profile has been changed.
        if (!deviceReports(device, axisKindNumber, xIndex))
            refuse(QT_TRANSLATE_NOOP("Orvanel", "This device does not provide the selected aim axis"));
        const std::uint32_t yIndex = axisIndex(values, "yIndex", 1);
        if (!deviceReports(device, axisKindNumber, yIndex))
            refuse(QT_TRANSLATE_NOOP("Orvanel", "This device does not provide the selected aim axis"));
        aim.x = {axisKind, static_cast<std::uint16_t>(xIndex), 0};
        aim.y = {axisKind, static_cast<std::uint16_t>(yIndex), 0};

        const bool absoluteMode = aim.mode == harlix::aim_mode::absolute;
        // Only absolute mode needs a usable position; relative and axis modes accept any pointer
        // domain.
        if (absoluteMode && !hasAbsolutePosition(device.pointer_domain()))
            refuse(QT_TRANSLATE_NOOP("Orvanel", "This source has no usable absolute position. Use the window "
                                                "pointer or an absolute device."));

        // The aiming device's role: an existing one that selects this device, or a new one.
        const DeviceRole role = resolveDeviceRole(profile, device, duplicateDevice, manualAssignments, "aim-device-");
        aim.role = role.id;
        const bool manual = role.manual;
        // Only a manual role is handed back through manualRole. For an automatic role, manualRole
        // is set to an empty string on success.
        const QString resolvedManualRole = manual ? inputjson::utf8(aim.role) : QString();

        // Each response field keeps its previous or default value when its key is absent.
        aim.sensitivity_x = numberOr(values, "sensitivityX", aim.sensitivity_x);
        aim.sensitivity_y = numberOr(values, "sensitivityY", aim.sensitivity_y);
        aim.speed_x = numberOr(values, "speedX", aim.speed_x);
        aim.speed_y = numberOr(values, "speedY", aim.speed_y);
        aim.deadzone = numberOr(values, "deadzone", aim.deadzone);
        aim.exponent = numberOr(values, "exponent", aim.exponent);
        aim.reverse_x = boolOr(values, "reverseX", aim.reverse_x);
        aim.reverse_y = boolOr(values, "reverseY", aim.reverse_y);
        // A non-string surface leaves the previous surface in place, and that surface must still
        // name a known screen below.
        const QJsonValue surface = values.value(QLatin1String("surface"));
        if (surface.isString())
            aim.surface = inputjson::utf8(surface.toString());

        // Known screen ids come from the document's aim description, not from the decoded profile.
        std::set<std::string> screens;
        for (const QJsonValue &entry : document.aim.value(QLatin1String("surfaces")).toArray())
            screens.insert(inputjson::utf8(entry.toObject().value(QLatin1String("id")).toString()));
        QString playerId;
        QString trigger;
        bool playerFound = false;
        // The player is the first entry whose x and y equal these action ids exactly. Its id names
        // the trigger roles, and its trigger is the action a mouse button may drive.
        for (const QJsonValue &entry : document.aim.value(QLatin1String("players")).toArray()) {
            const QJsonObject player = entry.toObject();
            if (player.value(QLatin1String("x")) == QJsonValue(xAction)
                && player.value(QLatin1String("y")) == QJsonValue(yAction)) {
                playerId = player.value(QLatin1String("id")).toString();
                trigger = player.value(QLatin1String("trigger")).toString();
                playerFound = true;
                break;
            }
        }
        // Both the player and the aim's surface must be known before anything is removed or added.
        if (!playerFound || !screens.count(aim.surface))
            refuse(QT_TRANSLATE_NOOP("Orvanel", "Unknown aiming station or game screen"));

        // A displays array replaces all display bindings; without the key, the profile's bindings
        // stay. Each entry's surface must be a known screen, otherwise the whole edit is refused.
        if (values.contains(QLatin1String("displays"))) {
            profile.displays.clear();
            for (const QJsonValue &entry : values.value(QLatin1String("displays")).toArray()) {
                const QJsonObject binding = entry.toObject();
                harlix::display_binding display;
                display.surface = inputjson::utf8(binding.value(QLatin1String("surface")).toString());
                display.display = inputjson::utf8(binding.value(QLatin1String("display")).toString());
                if (!screens.count(display.surface))
                    refuse(QT_TRANSLATE_NOOP("Orvanel", "Unknown game screen display binding"));
                profile.displays.push_back(display);
            }
        }
        // The display is derived from the surface's display binding, never taken from the dialog.
        // Every other aim is refreshed too, because the display list may just have changed.
        aim.display = displayOf(profile, aim.surface);
        // Pointer domain 1 needs no display. Any other absolute source must have one, so an
        // absolute device aiming at a screen without a display binding is refused.
        if (absoluteMode && device.pointer_domain() != 1 && aim.display.empty())
            refuse(QT_TRANSLATE_NOOP("Orvanel", "Select a display for the absolute device"));
        for (aim_mapping &other : profile.aims)
            other.display = displayOf(profile, other.surface);

        // Calibration is all or nothing. A present key must be an array of exactly six entries,
        // each converted through inputjson::numberOrNaN.
        if (values.contains(QLatin1String("calibration"))) {
            const QJsonArray calibration = values.value(QLatin1String("calibration")).toArray();
            if (!values.value(QLatin1String("calibration")).isArray() || calibration.size() != 6)
                refuse(QT_TRANSLATE_NOOP("Orvanel", "Calibration needs six coefficients"));
            for (int i = 0; i < 6; ++i)
                aim.calibration[static_cast<std::size_t>(i)] = static_cast<float>(inputjson::numberOrNaN(calibration.at(i)));
        }

        // removal holds positions returned by the document helpers. They are matched by index
        // against the decoded profile.bindings.
        QSet<int> removal;
        // The window backend's default pointer buttons are never removed.
        if (flag(values, "removeDefaultPointerButtons") && device.backend() != kWindowBackend) {
            for (const int position : defaultPointerButtons(document, xAction, yAction))
                removal.insert(position);
        }
        const bool replaceSource = flag(values, "replaceSource");
        if (replaceSource) {
            for (const int position : triggerBinding(document, playerId))
                removal.insert(position);
        }
        std::vector<harlix::input_binding> kept;
        // Besides the collected positions, every binding of the aim's own x or y action is
        // dropped, since the aim mapping now drives both.
        for (std::size_t i = 0; i < profile.bindings.size(); ++i) {
            const harlix::input_binding &binding = profile.bindings[i];
            if (!removal.contains(static_cast<int>(i)) && binding.action != x && binding.action != y)
                kept.push_back(binding);
        }
        profile.bindings = std::move(kept);
        // Any aim sharing the x or the y action is removed before the new mapping is appended, so
        // these actions end up in this aim only.
        std::erase_if(profile.aims, [&](const aim_mapping &a) { return a.x_action == x || a.y_action == y; });
        profile.aims.push_back(aim);

        const std::string triggerAction = inputjson::utf8(trigger);
        // A pointer-backend mouse in relative mode without absolute elements, or the window
        // backend's system cursor in absolute mode, can take the trigger.
        const bool pointerMouse = device.backend() == kPointerBackend && aim.mode == harlix::aim_mode::relative
            && !std::any_of(device.elements().begin(), device.elements().end(), [](const protocol::InputElement &e) {
                   return e.kind() == static_cast<std::uint32_t>(element_kind::absolute);
               });
        const bool windowCursor = device.backend() == kWindowBackend && device.pointer_domain() == 1 && absoluteMode;
        // The mouse trigger is added only when the trigger source is being replaced, the aim's
        // role is automatic, the device reports button 0, and no non-keyboard role already drives
        // the trigger.
        if (replaceSource && flag(values, "bindMouseTrigger") && !manual
            && device.kind() == static_cast<std::uint32_t>(harlix::device_kind::mouse) && !triggerAction.empty()
            && (pointerMouse || windowCursor)
            && deviceReports(device, static_cast<std::uint32_t>(element_kind::button), 0)
            && triggerIsFree(profile, triggerAction)) {
            // The new role selects the same backend and key as the aiming mouse, but it is a
            // separate role named per player.
            harlix::device_role triggerRole;
            triggerRole.id = takeTriggerRoleName(profile, playerId);
            triggerRole.backend = device.backend();
            triggerRole.key = device.key();
            triggerRole.kind = harlix::device_kind::mouse;
            profile.roles.push_back(triggerRole);
            profile.bindings.push_back(mouseTriggerBinding(triggerAction, triggerRole.id));
        }

        // Only now is the draft replaced. If encoding throws, the catch runs and the draft stays
        // unchanged.
        document.draft = inputjson::encodeProfile(profile, catalog);
        manualRole = resolvedManualRole;
        error.clear();
        return true;
    } catch (const std::exception &e) {
        // The refusals above are this program's own texts; a decoder's message has no entry and
        // stays as written.
        error = inputtexts::translated(e.what());
        return false;
    }
}

} // namespace orvanel::inputedits
