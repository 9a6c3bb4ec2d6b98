/*
 * Checks an input profile against the game's action catalogue in a fixed order: catalogue, roles,
 * displays, aims, positions, then bindings. Each check stops at the first broken rule through
 * require, which throws std::invalid_argument with a fixed message. Lookups by id are linear
 * scans, and each check keeps its own std::set to catch duplicates. Aims and positions run before
 * bindings and refuse any action that an ordinary binding also uses. Features are gated by
 * version: manual roles from v3, calibration from v4, continuous-button bindings and per-class
 * keys from v5, displays and aims from v6, positions from v7.
 */
#include "input_profile_validation.h"

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

namespace harlix {
namespace {

// Count caps for the catalogue and each profile list, byte caps for selector, display and
// aim-surface strings, and an inclusive pulse range in microseconds.
constexpr std::size_t kMaxActions = 128;
constexpr std::size_t kMaxRoles = 64;
constexpr std::size_t kMaxBindings = 512;
constexpr std::size_t kMaxDisplays = 4;
constexpr std::size_t kMaxAims = 4;
constexpr std::size_t kMaxPositions = 8;
constexpr std::size_t kMaxSelectorBytes = 1024;
constexpr std::size_t kMaxDisplayBytes = 1024;
constexpr std::size_t kMaxAimSurfaceBytes = 128;
constexpr std::uint32_t kMinPulseUs = 100;
constexpr std::uint32_t kMaxPulseUs = 250000;

// Marked noreturn so callers such as require need no code after the throw.
[[noreturn]] void fail(const char *message)
{
    throw std::invalid_argument(message);
}

// The message is always a string literal, so every refusal carries fixed text.
void require(bool condition, const char *message)
{
    if (!condition)
        fail(message);
}

// Every bound is a single-precision value compared with the stored float.
bool finite_in(float value, float low, float high) noexcept
{
    // NaN fails std::isfinite, so it never passes. Both bounds are inclusive.
    return std::isfinite(value) && value >= low && value <= high;
}

// Returns the first match. In validate_input_profile, check_catalogue has already rejected
// duplicate ids before any lookup runs, so the match is unique.
const catalog_action *find_action(const std::vector<catalog_action> &catalog, const std::string &id)
{
    for (const catalog_action &action : catalog) {
        if (action.id == id)
            return &action;
    }
    return nullptr;
}

// check_roles runs before every caller and rejects duplicate role ids, so the first match is the
// only one.
const device_role *find_role(const std::vector<device_role> &roles, const std::string &id)
{
    for (const device_role &role : roles) {
        if (role.id == id)
            return &role;
    }
    return nullptr;
}

// Used to keep an action that an aim or position mapping drives free of ordinary bindings.
bool any_binding_of(const std::vector<input_binding> &bindings, const std::string &action)
{
    for (const input_binding &binding : bindings) {
        if (binding.action == action)
            return true;
    }
    return false;
}

// Accepts 1 to 1024 bytes with no C0 control byte and no DEL. Bytes of 0x80 and above pass
// unchecked.
bool selector_is_usable(const std::string &key) noexcept
{
    if (key.empty() || key.size() > kMaxSelectorBytes)
        return false;
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

// These are the element kinds that axis-mode bindings accept: axis plus the four MIDI controller
// kinds.
bool is_analog_element(element_kind kind) noexcept
{
    return kind == element_kind::axis || kind == element_kind::control_change
        || kind == element_kind::pitch_bend || kind == element_kind::poly_pressure
        || kind == element_kind::channel_pressure;
}

bool is_continuous_action(action_kind kind) noexcept
{
    return kind == action_kind::axis || kind == action_kind::pedal;
}

// Binding key: action, role, element kind, index, channel, class, output, sign.
using binding_key = std::tuple<std::string, std::string, std::uint8_t, std::uint16_t, std::uint8_t,
                               std::uint8_t, float, int>;

// Before v5 the class is always 0 and the sign always 1, so two bindings that differ only in mode
// or in the sign of scale collide. From v5 the mode counts only for axis and pedal actions. For
// example, one axis action bound to one element with scale 2 and again with scale -2 gets signs 1
// and -1: it is accepted under v5 but is a "Duplicate input binding" under v4. The output is keyed
// as a float, and check_output has already limited it to ±1.
binding_key key_of(const input_binding &binding, action_kind actionKind, std::uint32_t version)
{
    std::uint8_t cls = 0;
    int sign = 1;
    if (version >= 5) {
        if (is_continuous_action(actionKind))
            cls = static_cast<std::uint8_t>(binding.mode);
        sign = binding.scale < 0.0f ? -1 : 1;
    }
    return {binding.action, binding.role, static_cast<std::uint8_t>(binding.element.kind),
            binding.element.index, binding.element.channel, cls, binding.output, sign};
}

// Allows action kinds 0 to 4 only. The uniqueness insert runs last, so a malformed id is never
// recorded.
void check_catalogue(const std::vector<catalog_action> &catalog)
{
    std::set<std::string> ids;
    for (const catalog_action &action : catalog) {
        require(is_profile_identifier(action.id) && static_cast<unsigned>(action.kind) <= 4
                    && ids.insert(action.id).second,
                "Invalid or duplicate action");
    }
}

// An aggregate role must be a keyboard with an empty key and can never be manual. Any other role
// needs a usable selector and may be manual only from v3. Role kinds 0 to 5 are allowed.
void check_roles(const input_profile &profile)
{
    std::set<std::string> ids;
    for (const device_role &role : profile.roles) {
        require(is_profile_identifier(role.id) && is_profile_identifier(role.backend)
                    && static_cast<unsigned>(role.kind) <= 5 && ids.insert(role.id).second,
                "Invalid or duplicate device role");
        if (role.aggregate) {
            require(role.kind == device_kind::keyboard && role.key.empty(), "Invalid device selector");
            require(!role.manual, "Manual assignment requires a v3 nonaggregate role");
        } else {
            require(selector_is_usable(role.key), "Invalid device selector");
            require(!role.manual || profile.version >= 3, "Manual assignment requires a v3 nonaggregate role");
        }
    }
}

// Allows at most four display bindings, and only from v6. Surface ids must be distinct
// identifiers, and a display string may be empty, up to 1024 bytes.
void check_displays(const input_profile &profile)
{
    require(profile.displays.size() <= kMaxDisplays && (profile.displays.empty() || profile.version >= 6),
            "Display bindings require profile v6");
    std::set<std::string> surfaces;
    for (const display_binding &display : profile.displays) {
        require(is_profile_identifier(display.surface) && display.display.size() <= kMaxDisplayBytes
                    && surfaces.insert(display.surface).second,
                "Invalid or duplicate display binding");
    }
}

// Absolute aims need absolute elements, relative aims need relative ones, and both stick modes
// need axes. An out-of-range mode falls through to false.
bool aim_kind_fits_mode(aim_mode mode, element_kind kind) noexcept
{
    switch (mode) {
    case aim_mode::absolute:
        return kind == element_kind::absolute;
    case aim_mode::relative:
        return kind == element_kind::relative;
    case aim_mode::stick_position:
    case aim_mode::stick_motion:
        return kind == element_kind::axis;
    }
    return false;
}

// aimActions is shared across every aim, so an action can serve as one axis of one aim only. This
// also forces an aim's x and y actions to differ.
void check_aim_action(const input_profile &profile, const std::vector<catalog_action> &catalog,
                      std::set<std::string> &aimActions, const std::string &id)
{
    const catalog_action *action = find_action(catalog, id);
    require(action && action->kind == action_kind::coordinate && aimActions.insert(id).second,
            "Invalid or overlapping aim actions");
    require(!any_binding_of(profile.bindings, id), "Aim mapping conflicts with an ordinary binding");
}

void check_aims(const input_profile &profile, const std::vector<catalog_action> &catalog)
{
    require(profile.aims.size() <= kMaxAims && (profile.aims.empty() || profile.version >= 6),
            "Aim mappings require profile v6");
    std::set<std::string> aimActions;
    for (const aim_mapping &aim : profile.aims) {
        const device_role *role = find_role(profile.roles, aim.role);
        // The role must exist and must name a single device, not an aggregate.
        require(role && !role->aggregate, "Aim requires an independent device role");
        check_aim_action(profile, catalog, aimActions, aim.x_action);
        check_aim_action(profile, catalog, aimActions, aim.y_action);
        // Allows modes 0 to 3 only.
        require(static_cast<std::uint32_t>(aim.mode) <= 3 && aim.x.valid() && aim.y.valid(), "Invalid aim axes");
        require(aim.x.kind == aim.y.kind, "Aim mode does not match its source axes");
        // The kinds already match, so the two axes count as the same element only when channel and
        // index are both equal.
        require(aim.x.channel != aim.y.channel || aim.x.index != aim.y.index, "Invalid aim axes");
        require(aim_kind_fits_mode(aim.mode, aim.x.kind), "Aim mode does not match its source axes");
        require(finite_in(aim.sensitivity_x, 1e-6f, 1.0f) && finite_in(aim.sensitivity_y, 1e-6f, 1.0f)
                    && finite_in(aim.speed_x, 0.01f, 10.0f) && finite_in(aim.speed_y, 0.01f, 10.0f)
                    && finite_in(aim.deadzone, 0.0f, 0.95f) && finite_in(aim.exponent, 0.1f, 5.0f),
                "Invalid aim response settings");
        for (const float coefficient : aim.calibration)
            require(finite_in(coefficient, -16.0f, 16.0f), "Invalid aim calibration");
        const auto &c = aim.calibration;
        // Takes the determinant of the linear part (c[0] c[1]; c[3] c[4]). c[2] and c[5] are the
        // offsets that update_sample adds. Identity {1,0,0,0,1,0} gives 1 and passes;
        // {1,1,0,1,1,0} gives 0 and is refused.
        require(std::fabs(c[0] * c[4] - c[1] * c[3]) > 1e-6f, "Degenerate aim calibration");
        require(aim.display.size() <= kMaxDisplayBytes && aim.surface.size() <= kMaxAimSurfaceBytes,
                "Invalid aim display target");
        // Takes the display of the first display binding with the aim's surface. If none matches,
        // expected stays empty, so the aim's display must then be empty too.
        std::string expected;
        for (const display_binding &display : profile.displays) {
            if (display.surface == aim.surface) {
                expected = display.display;
                break;
            }
        }
        require(aim.display == expected, "Aim display does not match the screen binding");
    }
}

bool position_kind_fits_mode(position_mode mode, element_kind kind) noexcept
{
    switch (mode) {
    case position_mode::relative_incremental:
        return kind == element_kind::relative;
    case position_mode::axis_incremental:
    case position_mode::axis_absolute:
        return kind == element_kind::axis;
    }
    return false;
}

// Allows at most eight positions, and only from v7. Each position's action must be an axis or
// pedal and distinct among positions. Its recenter action must be digital.
void check_positions(const input_profile &profile, const std::vector<catalog_action> &catalog)
{
    require(profile.positions.size() <= kMaxPositions && (profile.positions.empty() || profile.version >= 7),
            "Position mappings require profile v7");
    std::set<std::string> positionActions;
    for (const position_mapping &position : profile.positions) {
        const device_role *role = find_role(profile.roles, position.role);
        const catalog_action *action = find_action(catalog, position.action);
        const catalog_action *recenter = find_action(catalog, position.recenter);
        require(role && !role->aggregate && action && is_continuous_action(action->kind) && recenter
                    && recenter->kind == action_kind::digital && positionActions.insert(position.action).second,
                "Invalid position actions or device role");
        require(!any_binding_of(profile.bindings, position.action),
                "Position mapping conflicts with an ordinary binding");
        const element_kind kind = position.element.kind;
        // Allows modes 0 to 2 only. The source must be a non-MIDI kind (as is_midi_kind reports)
        // up to kind 11, on channel 0, with an index up to 4095.
        require(static_cast<std::uint32_t>(position.mode) <= 2 && position.element.channel == 0
                    && !is_midi_kind(kind) && static_cast<unsigned>(kind) <= 11 && position.element.index <= 4095
                    && position_kind_fits_mode(position.mode, kind),
                "Position mode does not match its source");
        require(finite_in(position.sensitivity, 1e-6f, 1.0f) && finite_in(position.speed, 0.01f, 10.0f)
                    && finite_in(position.deadzone, 0.0f, 0.95f) && finite_in(position.exponent, 0.1f, 5.0f),
                "Invalid position response settings");
    }
}

// A NaN output fails the first test. An output of -1 is allowed only on continuous-button
// bindings, which themselves need v5.
void check_output(const input_binding &binding, std::uint32_t version)
{
    require(std::isfinite(binding.output) && (binding.output == 1.0f || binding.output == -1.0f),
            "Invalid digital output direction");
    require(binding.output == 1.0f || binding.mode == binding_mode::continuous_button,
            "Output direction applies only to continuous button bindings");
    require(binding.mode != binding_mode::continuous_button || version >= 5,
            "Continuous button bindings require v5");
}

// Through v3 the calibration must equal a default-constructed one. From v4 a disabled calibration
// is skipped. An enabled one needs axis mode on an axis element, or, from v5, on a MIDI analog
// element. Unipolar calibration also rejects a negative scale.
void check_calibration_by_version(const input_binding &binding, std::uint32_t version)
{
    const axis_calibration &calibration = binding.calibration;
    if (version <= 3) {
        require(calibration == axis_calibration{}, "Axis calibration requires a v4 input profile");
        return;
    }
    if (!calibration.enabled)
        return;
    const element_kind kind = binding.element.kind;
    const bool fromAxis = kind == element_kind::axis;
    const bool fromMidiAxis = version >= 5
        && (kind == element_kind::control_change || kind == element_kind::pitch_bend
            || kind == element_kind::poly_pressure || kind == element_kind::channel_pressure);
    require(binding.mode == binding_mode::axis && (fromAxis || fromMidiAxis),
            "Endpoint calibration requires an axis binding");
    require(!calibration.unipolar || binding.scale > 0.0f,
            "Invert a pedal using its rest/full endpoints, not negative gain");
}

// Scale must be nonzero with magnitude up to 16, and deadzone must lie in [0, 1). Thresholds need
// 0 ≤ release < press ≤ 1. For example, press 0.6 with release 0.4 passes, while press 0.4 with
// release 0.4 fails.
void check_thresholds(const input_binding &binding)
{
    require(std::isfinite(binding.scale) && binding.scale != 0.0f && std::fabs(binding.scale) <= 16.0f
                && std::isfinite(binding.deadzone) && binding.deadzone >= 0.0f && binding.deadzone < 1.0f
                && std::isfinite(binding.press) && std::isfinite(binding.release) && binding.release >= 0.0f
                && binding.press > binding.release && binding.press <= 1.0f,
            "Invalid calibration/threshold");
}

bool pulse_in_range(std::uint32_t pulse) noexcept
{
    return pulse >= kMinPulseUs && pulse <= kMaxPulseUs;
}

// Applies the rules of each binding mode. singleSource is shared across all bindings of the
// profile and records actions that already have an exclusive analog source.
void check_mode(const input_binding &binding, action_kind actionKind, const device_role &role,
                std::uint32_t version, std::set<std::string> &singleSource)
{
    const element_kind element = binding.element.kind;
    switch (binding.mode) {
    // A pedal takes only positive contributions, and any other continuous-button action must be an
    // axis. A relative element needs a pulse, because it has no resting state.
    case binding_mode::continuous_button:
        if (actionKind == action_kind::pedal)
            require(binding.output == 1.0f, "Pedal contribution must be positive");
        else
            require(actionKind == action_kind::axis, "Button contribution requires a continuous action");
        require(element != element_kind::absolute && element != element_kind::contact,
                "Coordinates cannot drive a continuous button binding");
        require(binding.pulse_us == 0 || pulse_in_range(binding.pulse_us), "Invalid continuous pulse duration");
        require(binding.pulse_us != 0 || element != element_kind::relative,
                "Relative digital input requires an explicit pulse");
        return;
    case binding_mode::axis:
    case binding_mode::relative:
    case binding_mode::absolute: {
        require(binding.pulse_us == 0, "Pulse duration on analog binding");
        require(!role.aggregate, "Analog binding requires one unambiguous device");
        bool actionFits = false;
        bool elementFits = false;
        if (binding.mode == binding_mode::axis) {
            actionFits = is_continuous_action(actionKind);
            elementFits = is_analog_element(element);
        } else if (binding.mode == binding_mode::relative) {
            actionFits = actionKind == action_kind::relative;
            elementFits = element == element_kind::relative;
        } else {
            actionFits = actionKind == action_kind::coordinate;
            elementFits = element == element_kind::absolute;
        }
        require(actionFits, "Binding/action kind mismatch");
        require(elementFits, "Incompatible axis element");
        // Relative and absolute bindings always allow one source per action. From v5, several axis
        // bindings may feed one action.
        if (binding.mode != binding_mode::axis || version <= 4) {
            require(singleSource.insert(binding.action).second,
                    "Multiple analog sources require an explicit arbitration rule");
        }
        if (binding.mode == binding_mode::absolute) {
            require(binding.scale == 1.0f && binding.deadzone == 0.0f,
                    "Absolute coordinates require a separate pointer calibration adapter");
        }
        return;
    }
    // Only pulse mode accepts a relative element. Pulse mode needs a pulse within range, and
    // digital mode needs a pulse of zero.
    case binding_mode::digital:
    case binding_mode::pulse:
        require(actionKind == action_kind::digital, "Invalid digital binding");
        require(element != element_kind::relative || binding.mode == binding_mode::pulse, "Invalid digital binding");
        if (binding.mode == binding_mode::pulse)
            require(pulse_in_range(binding.pulse_us), "Invalid explicit pulse duration");
        else
            require(binding.pulse_us == 0, "Invalid explicit pulse duration");
        return;
    }
}

// check_output runs before the key is built, so the output in the key is ±1.
// check_axis_calibration runs even when calibration is disabled, so its endpoints must always be
// valid.
void check_bindings(const input_profile &profile, const std::vector<catalog_action> &catalog)
{
    std::set<binding_key> keys;
    std::set<std::string> singleSource;
    for (const input_binding &binding : profile.bindings) {
        const catalog_action *action = find_action(catalog, binding.action);
        // The role is looked up only when the action exists. Both failures share one message.
        const device_role *role = action ? find_role(profile.roles, binding.role) : nullptr;
        require(action && role, "Binding refers to unknown action/role");
        require(binding.element.valid() && static_cast<unsigned>(binding.mode) <= 5, "Invalid binding element/mode");
        check_output(binding, profile.version);
        require(keys.insert(key_of(binding, action->kind, profile.version)).second, "Duplicate input binding");
        require(check_axis_calibration(binding.calibration), "Invalid axis endpoints/center");
        check_calibration_by_version(binding, profile.version);
        check_thresholds(binding);
        check_mode(binding, action->kind, *role, profile.version, singleSource);
    }
}

} // namespace

// Lowercase ASCII only, so uppercase letters are refused. The length is counted in bytes.
bool is_profile_identifier(std::string_view text) noexcept
{
    if (text.empty() || text.size() > 64)
        return false;
    for (const char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

// Endpoints may be given in either order. For example, minimum 1 and maximum -1 give low -1 and
// high 1. A bipolar centre of 0 passes. A centre of -1 fails because it sits within 1e-4 of low,
// but it passes when unipolar, where a centre equal to an endpoint is allowed.
bool check_axis_calibration(const axis_calibration &calibration) noexcept
{
    const float minimum = calibration.minimum;
    const float center = calibration.center;
    const float maximum = calibration.maximum;
    if (!finite_in(minimum, -1.0f, 1.0f) || !finite_in(center, -1.0f, 1.0f) || !finite_in(maximum, -1.0f, 1.0f))
        return false;
    // An inverted axis may have its minimum above its maximum.
    const float high = minimum > maximum ? minimum : maximum;
    const float low = minimum > maximum ? maximum : minimum;
    if (high - low < 1e-4f)
        return false;
    if (calibration.unipolar)
        return low <= center && center <= high;
    return center - low >= 1e-4f && high - center >= 1e-4f;
}

// Identity and size limits come first. The catalogue is checked before any check that looks up
// actions in it.
void validate_input_profile(const input_profile &profile, const std::vector<catalog_action> &catalog)
{
    require(profile.version >= 2 && profile.version <= 7 && is_profile_identifier(profile.game),
            "Invalid input profile identity/version");
    require(!catalog.empty() && catalog.size() <= kMaxActions, "Invalid action count");
    require(profile.roles.size() <= kMaxRoles && profile.bindings.size() <= kMaxBindings,
            "Input profile exceeds limits");
    check_catalogue(catalog);
    check_roles(profile);
    check_displays(profile);
    check_aims(profile, catalog);
    check_positions(profile, catalog);
    check_bindings(profile, catalog);
}

} // namespace harlix
