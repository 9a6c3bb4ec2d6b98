/*
 * Finds, by position in a draft's bindings, the light-gun button bindings the system added and can
 * still take away. These are bindings equal to a default-profile binding on the same
 * window-backend role, and mouse trigger bindings equal to mouseTriggerBinding under a player's
 * triggerRolePrefix. Both searches read the player entries of the document's aim object. They then
 * decode the draft (and, for the first search, the defaults) against the document's action
 * catalogue through decodeQuietly. Each returns an empty list when decoding throws or nothing
 * matches.
 */
#include "lightgunplayeractions.h"

#include "inputdocumentjson.h"

#include <exception>
#include <set>

namespace orvanel::inputedits {
namespace {

const char *const kWindowBackend = "viper-window";
const char *const kPointerBackend = "pointer";

// First role with that id, or nullptr; callers skip any binding whose role is missing.
const harlix::device_role *findRole(const std::vector<harlix::device_role> &roles, const std::string &id)
{
    for (const harlix::device_role &role : roles) {
        if (role.id == id)
            return &role;
    }
    return nullptr;
}

// Turns a decoding exception into false, so a profile that does not decode gives an empty list
// instead of an error.
bool decodeQuietly(const QJsonObject &profile, const std::vector<harlix::catalog_action> &catalog,
                   harlix::input_profile &record)
{
    try {
        record = inputjson::decodeProfile(profile, catalog);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Bindings, aims and positions of the draft that name `role`.
int bindingsOf(const harlix::input_profile &profile, const std::string &role)
{
    int count = 0;
    for (const harlix::input_binding &binding : profile.bindings)
        count += binding.role == role ? 1 : 0;
    return count;
}

bool namedByAimOrPosition(const harlix::input_profile &profile, const std::string &role)
{
    for (const harlix::aim_mapping &aim : profile.aims) {
        if (aim.role == role)
            return true;
    }
    for (const harlix::position_mapping &position : profile.positions) {
        if (position.role == role)
            return true;
    }
    return false;
}

} // namespace

// Every field is set explicitly because triggerBinding compares draft bindings to this value with
// operator== to recognise one still as created. Changing any value here changes which bindings are
// recognised.
harlix::input_binding mouseTriggerBinding(const std::string &action, const std::string &role)
{
    harlix::input_binding binding;
    binding.action = action;
    binding.role = role;
    binding.element = {harlix::element_kind::button, 0, 0};
    binding.mode = harlix::binding_mode::digital;
    binding.scale = 1.0f;
    binding.deadzone = 0.0f;
    binding.press = 0.5f;
    binding.release = 0.25f;
    binding.pulse_us = 0;
    binding.calibration = harlix::axis_calibration{};
    binding.output = 1.0f;
    return binding;
}

// For example, player id p1 gives "orvanel-trigger-p1-", which triggerBinding matches role ids
// against.
QString triggerRolePrefix(const QString &playerId)
{
    return QStringLiteral("orvanel-trigger-") + playerId + QLatin1Char('-');
}

// Collects the trigger, offscreen and reload actions of every aim player whose x and y actions
// equal the given pair. It then returns the draft positions of bindings to those actions that are
// unchanged from the defaults on the same window-backend role.
QList<int> defaultPointerButtons(const InputBindingDocument &document, const QString &xAction, const QString &yAction)
{
    std::set<std::string> buttons;
    for (const QJsonValue &entry : document.aim.value(QLatin1String("players")).toArray()) {
        const QJsonObject player = entry.toObject();
        // JSON values are compared, so an entry missing x or y never matches.
        if (player.value(QLatin1String("x")) != QJsonValue(xAction) || player.value(QLatin1String("y")) != QJsonValue(yAction))
            continue;
        for (const char *key : {"trigger", "offscreen", "reload"}) {
            const QString action = player.value(QLatin1String(key)).toString();
            if (!action.isEmpty())
                buttons.insert(inputjson::utf8(action));
        }
    }
    // With no actions named there is nothing to search, and decoding is skipped.
    if (buttons.empty())
        return {};

    const std::vector<harlix::catalog_action> catalog = inputjson::catalogActions(document.actions);
    harlix::input_profile draft;
    harlix::input_profile defaults;
    // If either profile fails to decode, the result is empty; no partial answer is given.
    if (!decodeQuietly(document.draft, catalog, draft) || !decodeQuietly(document.defaults, catalog, defaults))
        return {};

    QList<int> positions;
    for (std::size_t i = 0; i < draft.bindings.size(); ++i) {
        const harlix::input_binding &binding = draft.bindings[i];
        if (!buttons.count(binding.action))
            continue;
        const harlix::device_role *role = findRole(draft.roles, binding.role);
        const harlix::device_role *defaultRole = findRole(defaults.roles, binding.role);
        // The role must be the same window-backend role in both profiles, matching key, kind,
        // manual and aggregate. A binding moved to another device therefore no longer counts as a
        // default.
        if (!role || role->backend != kWindowBackend || !defaultRole || defaultRole->backend != kWindowBackend
            || defaultRole->key != role->key || defaultRole->kind != role->kind || defaultRole->manual != role->manual
            || defaultRole->aggregate != role->aggregate) {
            continue;
        }
        for (const harlix::input_binding &defaultBinding : defaults.bindings) {
            if (defaultBinding == binding) {
                // Positions index draft.bindings in decoded order; each binding is added once, at
                // the first equal default found.
                positions.append(static_cast<int>(i));
                break;
            }
        }
    }
    return positions;
}

// Returns the positions of the player's trigger-action bindings that sit on a mouse role under
// that player's prefix, where that role is used by nothing else and the binding still equals
// mouseTriggerBinding. The result is empty when the player is absent, has no trigger, or the draft
// does not decode.
QList<int> triggerBinding(const InputBindingDocument &document, const QString &playerId)
{
    QString trigger;
    bool found = false;
    for (const QJsonValue &entry : document.aim.value(QLatin1String("players")).toArray()) {
        const QJsonObject player = entry.toObject();
        // The first player with this id decides; a later entry with the same id is ignored.
        if (player.value(QLatin1String("id")) == QJsonValue(playerId)) {
            trigger = player.value(QLatin1String("trigger")).toString();
            found = true;
            break;
        }
    }
    if (!found || trigger.isEmpty())
        return {};
    harlix::input_profile draft;
    if (!decodeQuietly(document.draft, inputjson::catalogActions(document.actions), draft))
        return {};

    const std::string prefix = inputjson::utf8(triggerRolePrefix(playerId));
    const std::string action = inputjson::utf8(trigger);
    QList<int> positions;
    for (std::size_t i = 0; i < draft.bindings.size(); ++i) {
        const harlix::input_binding &binding = draft.bindings[i];
        if (!binding.role.starts_with(prefix) || binding.action != action)
            continue;
        const harlix::device_role *role = findRole(draft.roles, binding.role);
        // The role must be a plain mouse on the pointer or window backend; manual and aggregate
        // roles are left alone.
        if (!role || (role->backend != kPointerBackend && role->backend != kWindowBackend)
            || role->kind != harlix::device_kind::mouse || role->manual || role->aggregate) {
            continue;
        }
        // Only a binding nothing else shares its role with is still the one the aim set up.
        if (bindingsOf(draft, binding.role) != 1 || namedByAimOrPosition(draft, binding.role))
            continue;
        // Any edit to scale, thresholds, element or other fields makes the binding the user's, and
        // it is then kept.
        if (binding == mouseTriggerBinding(binding.action, binding.role))
            positions.append(static_cast<int>(i));
    }
    return positions;
}

} // namespace orvanel::inputedits
