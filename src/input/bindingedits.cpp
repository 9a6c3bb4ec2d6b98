/*
 * Edits the draft's bindings and roles directly as JSON. bindInput binds an element reported by a
 * device to an action. bindKey and setKeyUsage bind keyboard usages through the keyboard aggregate
 * role, and removeBinding deletes one entry. In bindInput and bindKey, an index of -1 appends and
 * any other index replaces a binding that must still belong to the action. Each edit works on
 * copied arrays and writes the draft only after its checks pass. Fields added to roles and
 * bindings depend on the profile version: manual from 3, calibration from 4, and output plus
 * continuous button bindings from 5.
 */
#include "bindingedits.h"

#include "host_path.h"
#include "inputdocumentjson.h"
#include "inputtexts.h"
#include "orvanel_protocol.pb.h"

#include <QSet>

#include <cmath>

namespace orvanel::inputedits {
namespace {

using inputtexts::fail;

// Caps on new roles and on appended bindings; replacing a binding is not limited by kMaxBindings
// in bindInput.
constexpr int kMaxRoles = 64;
constexpr int kMaxBindings = 512;
// Inclusive range of key usages that bindKey and setKeyUsage accept.
constexpr unsigned kFirstKeyUsage = 4;
constexpr unsigned kLastKeyUsage = 231;

// Numbers of harlix::element_kind, harlix::binding_mode, harlix::action_kind and harlix::device_kind.
enum ElementKind { Key = 0, Button = 1, Axis = 2, Relative = 3, Absolute = 4, Contact = 5, Note = 6,
                   ControlChange = 7, PitchBend = 8, Hat = 9, PolyPressure = 10, ChannelPressure = 11 };
enum Mode { DigitalMode = 0, AxisMode = 1, RelativeMode = 2, AbsoluteMode = 3, PulseMode = 4, ButtonMode = 5 };
enum ActionKind { DigitalAction = 0, AxisAction = 1, RelativeAction = 2, CoordinateAction = 3, PedalAction = 4 };
enum DeviceKind { MouseDevice = 1, ControllerDevice = 2, MidiDevice = 5 };

// 1/127 in single precision: the lowest non-zero MIDI velocity presses a note binding.
constexpr double kMidiNotePress = 0.007874015718698502;

// Elements with an on/off state; hats count as digital here.
bool isDigitalElement(unsigned kind)
{
    return kind == Button || kind == Note || kind == Hat;
}

bool isAnalogElement(unsigned kind)
{
    // Continuous elements that drive axis and pedal actions directly in AxisMode.
    return kind == Axis || kind == ControlChange || kind == PitchBend || kind == PolyPressure
        || kind == ChannelPressure;
}

int versionOf(const QJsonObject &profile)
{
    // A missing version reads as 0, which leaves out every versioned field.
    return profile.value(QLatin1String("version")).toInt();
}

QJsonObject elementObject(unsigned kind, unsigned index, unsigned channel)
{
    return QJsonObject{{QLatin1String("kind"), static_cast<int>(kind)},
                       {QLatin1String("index"), static_cast<int>(index)},
                       {QLatin1String("channel"), static_cast<int>(channel)}};
}

// A 0 to 1 range with centre 0, applied in bindInput to controller axes 4 and 5 and to MIDI
// pressure and control-change inputs.
QJsonObject unipolarCalibration()
{
    return QJsonObject{{QLatin1String("enabled"), true}, {QLatin1String("unipolar"), true},
                       {QLatin1String("minimum"), 0.0}, {QLatin1String("center"), 0.0},
                       {QLatin1String("maximum"), 1.0}};
}

// Another binding than the one at `index` with this action, role and element.
bool isDuplicate(const QJsonArray &bindings, int index, const QJsonValue &action, const QJsonValue &role,
                 const QJsonObject &element)
{
    // Elements are compared as whole JSON objects, so kind, index and channel must all match. The
    // binding being replaced is skipped.
    for (int i = 0; i < bindings.size(); ++i) {
        const QJsonObject binding = bindings.at(i).toObject();
        if (i != index && binding.value(QLatin1String("action")) == action
            && binding.value(QLatin1String("role")) == role
            && binding.value(QLatin1String("element")).toObject() == element) {
            return true;
        }
    }
    return false;
}

// The mode that action kind `actionKind` takes from element kind `elementKind`, or a refusal.
bool matchKinds(int actionKind, unsigned elementKind, unsigned deviceKind, unsigned elementIndex, int version,
                int &mode, QString &error)
{
    // Digital actions accept anything except keys, contacts and mouse relative elements 0 and 1.
    // Axis and pedal actions take analog elements in AxisMode and digital ones in ButtonMode from
    // version 5, so a controller button on an axis action in a version 4 profile is refused.
    switch (actionKind) {
    case DigitalAction:
        if (elementKind == Key || elementKind == Contact
            || (elementKind == Relative && deviceKind == MouseDevice && elementIndex <= 1)) {
            // Pointer motion is no button.
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Choose a button, note or wheel input"));
        }
        // Pulse mode for notes and relative elements is chosen later in bindInput.
        mode = DigitalMode;
        return true;
    case AxisAction:
    case PedalAction:
        if (isAnalogElement(elementKind)) {
            mode = AxisMode;
            return true;
        }
        if (isDigitalElement(elementKind)) {
            if (version < 5)
                return fail(error, QT_TRANSLATE_NOOP("Orvanel",
                                                     "This core does not support continuous button bindings"));
            mode = ButtonMode;
            return true;
        }
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Move an axis or press a button for this action"));
    case RelativeAction:
        mode = RelativeMode;
        // mode is set before the check; on refusal the caller returns without using it.
        return elementKind == Relative
            || fail(error, QT_TRANSLATE_NOOP("Orvanel", "Input kind does not match this action"));
    case CoordinateAction:
        mode = AbsoluteMode;
        return elementKind == Absolute
            || fail(error, QT_TRANSLATE_NOOP("Orvanel", "Input kind does not match this action"));
    default:
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Input kind does not match this action"));
    }
}

QJsonObject keyboardRole(const QJsonArray &roles)
{
    // Picks the first keyboard role that is aggregate and of kind 0. An empty object means there
    // is none.
    for (const QJsonValue &entry : roles) {
        const QJsonObject role = entry.toObject();
        if (role.value(QLatin1String("backend")) == QJsonValue(QLatin1String("keyboard"))
            && role.value(QLatin1String("aggregate")).toBool() && role.value(QLatin1String("kind")) == QJsonValue(0)) {
            return role;
        }
    }
    return {};
}

} // namespace

QJsonObject defaultCalibration()
{
    // Disabled full-range calibration from -1 to 1 around 0, the default for bindings from version
    // 4.
    return QJsonObject{{QLatin1String("enabled"), false}, {QLatin1String("unipolar"), false},
                       {QLatin1String("minimum"), -1.0}, {QLatin1String("center"), 0.0},
                       {QLatin1String("maximum"), 1.0}};
}

QString nextRoleId(const QJsonArray &roles, const QString &prefix)
{
    // Ids are the prefix plus the smallest free number from 1; for example, with device_1 and
    // device_3 taken, the result is device_2.
    QSet<QString> used;
    for (const QJsonValue &entry : roles)
        used.insert(entry.toObject().value(QLatin1String("id")).toString());
    for (int n = 1;; ++n) {
        const QString id = prefix + QString::number(n);
        if (!used.contains(id))
            return id;
    }
}

bool bindInput(InputBindingDocument &document, const QString &action, int index, const protocol::InputDevice &device,
               const protocol::InputElement &element, float liveDirection, bool manualAssignment,
               const RoleAssignments &roleAssignments, QString &assignedRole, QString &error, float outputDirection)
{
    // The device needs a non-zero id, a backend and a key to form a role. The live direction must
    // be finite, since its sign sets a digital binding's scale.
    if (device.id() == 0 || device.backend().empty() || device.key().empty() || !std::isfinite(liveDirection))
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Device is unavailable"));
    // A role stores the selector as text; bytes that are not UTF-8 would be silently replaced and
    // the role would no longer select this device.
    if (!harlix::host_path::is_valid_utf8(device.backend()) || !harlix::host_path::is_valid_utf8(device.key()))
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Device key is not valid UTF-8"));

    bool reported = false;
    // The element must appear in the device's own report with the same kind, index and channel.
    for (const protocol::InputElement &candidate : device.elements()) {
        if (candidate.kind() == element.kind() && candidate.index() == element.index()
            && candidate.channel() == element.channel()) {
            reported = true;
            break;
        }
    }
    if (!reported)
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Input was not reported by this device"));

    const int actionKind = inputjson::actionKind(document.actions, action);
    if (actionKind < 0)
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Action no longer exists"));

    QJsonObject profile = document.draft;
    QJsonArray roles = profile.value(QLatin1String("roles")).toArray();
    QJsonArray bindings = profile.value(QLatin1String("bindings")).toArray();
    // index -1 appends. Any other index must be in range and still hold a binding of this action,
    // otherwise the edit is refused as a changed target.
    if (index < -1 || index >= bindings.size()
        || (index != -1
            && bindings.at(index).toObject().value(QLatin1String("action")) != QJsonValue(action))) {
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Binding target changed"));
    }

    const unsigned elementKind = element.kind();
    const unsigned deviceKind = device.kind();
    // Numbers no profile can hold would make the draft unreadable for the core.
    if (elementKind > ChannelPressure || element.index() > 4095 || element.channel() > 15 || deviceKind > 5)
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Input kind does not match this action"));
    int version = versionOf(profile);
    int mode = DigitalMode;
    if (!matchKinds(actionKind, elementKind, deviceKind, element.index(), version, mode, error))
        return false;

    // Relative and coordinate actions take a single binding. Any other binding of the action,
    // besides the one being replaced, refuses the edit.
    if (actionKind == RelativeAction || actionKind == CoordinateAction) {
        for (int i = 0; i < bindings.size(); ++i) {
            if (i != index && bindings.at(i).toObject().value(QLatin1String("action")) == QJsonValue(action))
                return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Replace the existing coordinate binding instead"));
        }
    }

    // Role resolution: an existing role of this device, or a new "device_N" role.
    const QString backend = inputjson::utf8(device.backend());
    const QString key = inputjson::utf8(device.key());
    QString roleId;
    bool manualRole = manualAssignment;
    // Only non-aggregate roles with the same kind, backend and key qualify. A manual role matches
    // when roleAssignments maps its id to this device id, and an automatic role matches only for
    // an automatic assignment. The first match sets roleId and manualRole.
    for (const QJsonValue &entry : roles) {
        const QJsonObject role = entry.toObject();
        if (role.value(QLatin1String("kind")).toInt() != static_cast<int>(deviceKind)
            || role.value(QLatin1String("backend")) != QJsonValue(backend)
            || role.value(QLatin1String("key")) != QJsonValue(key) || role.value(QLatin1String("aggregate")).toBool()) {
            continue;
        }
        const QString id = role.value(QLatin1String("id")).toString();
        const bool manual = role.value(QLatin1String("manual")).toBool();
        const bool matches = manual ? roleAssignments.value(id, 0) == device.id() : !manualAssignment;
        if (matches) {
            roleId = id;
            manualRole = manual;
            break;
        }
    }
    // Manual roles need version 3. Older drafts are raised to it, and every existing role is
    // marked automatic so that the field is present on all roles.
    if (manualRole && version <= 2) {
        version = 3;
        profile.insert(QLatin1String("version"), version);
        for (qsizetype i = 0; i < roles.size(); ++i) {
            QJsonObject role = roles.at(i).toObject();
            role.insert(QLatin1String("manual"), false);
            roles.replace(i, role);
        }
    }
    // A new role takes the next free device_N id; for example, with device_1 and device_2 present
    // it becomes device_3. The manual field is written only from version 3.
    if (roleId.isEmpty()) {
        if (roles.size() >= kMaxRoles)
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Too many device roles"));
        roleId = nextRoleId(roles, QStringLiteral("device_"));
        QJsonObject role{{QLatin1String("id"), roleId},
                         {QLatin1String("backend"), backend},
                         {QLatin1String("key"), key},
                         {QLatin1String("kind"), static_cast<int>(deviceKind)},
                         {QLatin1String("aggregate"), false}};
        if (version >= 3)
            role.insert(QLatin1String("manual"), manualAssignment);
        roles.append(role);
    }

    // Digital actions driven by notes or relative elements fire a 10000 us pulse instead of
    // following the input's state.
    if (actionKind == DigitalAction && (elementKind == Note || elementKind == Relative))
        mode = PulseMode;
    double press = 0.5;
    double release = 0.25;
    // Other inputs press at 0.5 and release at 0.25. MIDI inputs, and relative elements on digital
    // actions, press at a small value and release at 0.
    if (deviceKind == MidiDevice) {
        press = elementKind == Note ? kMidiNotePress : 0.01;
        release = 0.0;
    } else if (elementKind == Relative && actionKind == DigitalAction) {
        press = 0.01;
        release = 0.0;
    }
    const QJsonObject elementJson = elementObject(elementKind, element.index(), element.channel());
    // A negative live direction flips a digital binding's scale to -1. Only AxisMode gets a 0.1
    // deadzone.
    QJsonObject binding{{QLatin1String("action"), action},
                        {QLatin1String("role"), roleId},
                        {QLatin1String("element"), elementJson},
                        {QLatin1String("mode"), mode},
                        {QLatin1String("scale"), actionKind == DigitalAction && liveDirection < 0 ? -1.0 : 1.0},
                        {QLatin1String("deadzone"), mode == AxisMode ? 0.1 : 0.0},
                        {QLatin1String("press"), press},
                        {QLatin1String("release"), release},
                        {QLatin1String("pulse_us"), mode == PulseMode ? 10000 : 0}};
    if (version >= 4) {
        // Controller axes 4 and 5 in AxisMode, and from version 5 the MIDI control-change and
        // pressure inputs, get the unipolar calibration; all others get the default one.
        const bool trigger = mode == AxisMode && elementKind == Axis && (element.index() == 4 || element.index() == 5)
            && deviceKind == ControllerDevice;
        const bool midiPressure = version >= 5 && mode == AxisMode
            && (elementKind == ControlChange || elementKind == PolyPressure || elementKind == ChannelPressure);
        binding.insert(QLatin1String("calibration"), trigger || midiPressure ? unipolarCalibration() : defaultCalibration());
    }
    if (version >= 5) {
        // Only ButtonMode on a non-pedal action uses outputDirection; every other binding outputs
        // 1.
        double output = 1.0;
        if (mode == ButtonMode && actionKind != PedalAction)
            output = outputDirection;
        binding.insert(QLatin1String("output"), output);
    }

    // Checked against the final role id, so binding the same element twice through one role is
    // refused.
    if (isDuplicate(bindings, index, QJsonValue(action), QJsonValue(roleId), elementJson))
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "This input is already bound to the action"));
    if (index == -1) {
        // Replacing never grows the array, so only appends are checked against the limit.
        if (bindings.size() >= kMaxBindings)
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Too many bindings"));
        bindings.append(binding);
    } else {
        bindings.replace(index, binding);
    }

    profile.insert(QLatin1String("roles"), roles);
    profile.insert(QLatin1String("bindings"), bindings);
    document.draft = profile;
    // The role id is reported only for a manual role; otherwise assignedRole is set to an empty
    // string.
    assignedRole = manualRole ? roleId : QString();
    error.clear();
    return true;
}

bool bindKey(InputBindingDocument &document, const QString &action, int index, unsigned usage, float outputDirection)
{
    // Usages outside the key range are refused before anything is read.
    if (usage < kFirstKeyUsage || usage > kLastKeyUsage)
        return false;
    QJsonArray bindings = document.draft.value(QLatin1String("bindings")).toArray();
    if (bindings.size() >= kMaxBindings)
        return false;
    const int version = versionOf(document.draft);
    const int actionKind = inputjson::actionKind(document.actions, action);
    const bool continuous = actionKind == AxisAction || actionKind == PedalAction;
    // Allows digital actions, and from version 5 axis and pedal actions, which then bind in
    // ButtonMode.
    if (actionKind != DigitalAction && !(continuous && version >= 5))
        return false;
    // The output direction must be exactly 1 or -1.
    if (outputDirection != 1.0f && outputDirection != -1.0f)
        return false;
    const QJsonObject keyboard = keyboardRole(document.draft.value(QLatin1String("roles")).toArray());
    if (keyboard.isEmpty())
        return false;
    if (index < -1 || index >= bindings.size())
        return false;
    if (index != -1) {
        const QJsonObject current = bindings.at(index).toObject();
        if (current.value(QLatin1String("action")) != QJsonValue(action))
            return false;
        // Rebinding an existing key binding only changes its usage, keeping its role, mode and
        // other settings. A non-key binding at index is replaced by a fresh keyboard binding.
        if (current.value(QLatin1String("element")).toObject().value(QLatin1String("kind")) == QJsonValue(Key))
            return setKeyUsage(document, index, usage);
    }

    const QJsonValue roleId = keyboard.value(QLatin1String("id"));
    const QJsonObject element = elementObject(Key, usage, 0);
    if (isDuplicate(bindings, index, QJsonValue(action), roleId, element))
        return false;
    QJsonObject binding{{QLatin1String("action"), action},
                        {QLatin1String("role"), roleId},
                        {QLatin1String("element"), element},
                        {QLatin1String("mode"), continuous ? ButtonMode : DigitalMode},
                        {QLatin1String("scale"), 1.0},
                        {QLatin1String("deadzone"), 0.0},
                        {QLatin1String("press"), 0.5},
                        {QLatin1String("release"), 0.25},
                        {QLatin1String("pulse_us"), 0}};
    if (version >= 4)
        binding.insert(QLatin1String("calibration"), defaultCalibration());
    if (version >= 5) {
        // Only axis actions take outputDirection; pedals and digital actions output 1.
        const double output = actionKind == AxisAction ? static_cast<double>(outputDirection) : 1.0;
        binding.insert(QLatin1String("output"), output);
    }
    if (index == -1)
        bindings.append(binding);
    else
        bindings.replace(index, binding);
    document.draft.insert(QLatin1String("bindings"), bindings);
    return true;
}

bool setKeyUsage(InputBindingDocument &document, int index, unsigned usage)
{
    QJsonArray bindings = document.draft.value(QLatin1String("bindings")).toArray();
    // Only an existing key binding can be changed, and the new usage must not duplicate another
    // binding of the same action and role.
    if (index < 0 || index >= bindings.size() || usage < kFirstKeyUsage || usage > kLastKeyUsage)
        return false;
    QJsonObject binding = bindings.at(index).toObject();
    QJsonObject element = binding.value(QLatin1String("element")).toObject();
    if (element.value(QLatin1String("kind")) != QJsonValue(Key))
        return false;
    element.insert(QLatin1String("index"), static_cast<int>(usage));
    if (isDuplicate(bindings, index, binding.value(QLatin1String("action")), binding.value(QLatin1String("role")),
                    element)) {
        return false;
    }
    binding.insert(QLatin1String("element"), element);
    bindings.replace(index, binding);
    document.draft.insert(QLatin1String("bindings"), bindings);
    return true;
}

bool removeBinding(InputBindingDocument &document, int index)
{
    QJsonArray bindings = document.draft.value(QLatin1String("bindings")).toArray();
    // Later bindings shift down by one, so any index the caller holds past this one now points at
    // the next binding.
    if (index < 0 || index >= bindings.size())
        return false;
    bindings.removeAt(index);
    document.draft.insert(QLatin1String("bindings"), bindings);
    return true;
}

} // namespace orvanel::inputedits
