/*
 * Turns the draft's binding records into the maps the editor shows, and reads live element values
 * through those bindings. A binding reaches a device through its role: bindingDeviceId resolves
 * the role against the live inventory, and both describeBindings and liveBindingValue treat an
 * unresolved role as device 0. describeBindings has two paths: pad strings split into device and
 * control when no real core is running, and indices into the draft's bindings otherwise.
 * liveBindingValue keeps per-binding digital state in digitalStates between calls.
 */
#include "inputbindingmodel.h"

#include "binding_response.h"
#include "inputnames.h"

#include <QJsonArray>

#include <array>

namespace orvanel {

namespace {

// Out-of-range kinds, negative ones included, fall back to "Input" rather than indexing past the
// table.
QString kindName(int kind)
{
    static const std::array<QString, 12> names = {
        QStringLiteral("Key"),      QStringLiteral("Button"),         QStringLiteral("Axis"),
        QStringLiteral("Relative"), QStringLiteral("Absolute"),       QStringLiteral("Contact"),
        QStringLiteral("Note"),     QStringLiteral("CC"),             QStringLiteral("Pitch"),
        QStringLiteral("Hat"),      QStringLiteral("Poly pressure"), QStringLiteral("Channel pressure"),
    };
    return kind >= 0 && kind < int(names.size()) ? names[std::size_t(kind)] : QStringLiteral("Input");
}

// The last role entry of the draft with this id; an empty object when none has it.
QJsonObject roleOf(const QJsonArray &roles, const QJsonValue &id)
{
    // Later entries overwrite earlier ones, so a duplicated id resolves to its last entry.
    QJsonObject found;
    bool any = false;
    for (const QJsonValue &value : roles) {
        const QJsonObject role = value.toObject();
        if (role.value(QStringLiteral("id")) == id) {
            found = role;
            any = true;
        }
    }
    return any ? found : QJsonObject();
}

// The binding record the runtime starts every binding from, with the draft's values filled in.
// A missing scale, press or release keeps its starting value: zero would make a digital binding
// read pressed forever.
harlix::input_binding responseOf(const QJsonObject &binding)
{
    // Calibration is copied only when the draft enables it. Otherwise the record keeps its
    // starting calibration, and a missing minimum, center or maximum reads as 0.
    harlix::input_binding record;
    record.scale = float(binding.value(QStringLiteral("scale")).toDouble(1.0));
    record.deadzone = float(binding.value(QStringLiteral("deadzone")).toDouble(0.0));
    record.press = float(binding.value(QStringLiteral("press")).toDouble(0.5));
    record.release = float(binding.value(QStringLiteral("release")).toDouble(0.25));
    const QJsonObject calibration = binding.value(QStringLiteral("calibration")).toObject();
    if (calibration.value(QStringLiteral("enabled")).toBool()) {
        record.calibration.enabled = true;
        record.calibration.unipolar = calibration.value(QStringLiteral("unipolar")).toBool();
        record.calibration.minimum = float(calibration.value(QStringLiteral("minimum")).toDouble());
        record.calibration.center = float(calibration.value(QStringLiteral("center")).toDouble());
        record.calibration.maximum = float(calibration.value(QStringLiteral("maximum")).toDouble());
    }
    return record;
}

} // namespace

// Returns 0 when the role is absent, has kind 0, or cannot be matched to exactly one device in the
// live inventory.
quint64 InputBindingModel::bindingDeviceId(const QJsonObject &binding) const
{
    const QJsonArray roles = session.document().roles();
    const QJsonValue roleId = binding.value(QStringLiteral("role"));
    // An id present in no role is told apart from a role found empty, which roleOf alone cannot
    // do.
    bool any = false;
    for (const QJsonValue &value : roles)
        any = any || value.toObject().value(QStringLiteral("id")) == roleId;
    if (!any)
        return 0;
    const QJsonObject role = roleOf(roles, roleId);
    const int kind = role.value(QStringLiteral("kind")).toInt();
    if (kind == 0)
        return 0;
    const protocol::InputCatalog &catalog = session.live().inventory();
    // A manual role uses the device the session assigned to the role's id, but only while that
    // device is still in the live inventory.
    if (role.value(QStringLiteral("manual")).toBool()) {
        const quint64 assigned = session.devices().value(role.value(QStringLiteral("id")).toString());
        for (const protocol::InputDevice &device : catalog.devices()) {
            if (assigned != 0 && device.id() == assigned)
                return assigned;
        }
        return 0;
    }
    // An automatic role matches on backend, key and device kind together; matches counts every
    // hit.
    const std::string backend = role.value(QStringLiteral("backend")).toString().toStdString();
    const std::string key = role.value(QStringLiteral("key")).toString().toStdString();
    quint64 match = 0;
    int matches = 0;
    for (const protocol::InputDevice &device : catalog.devices()) {
        if (device.backend() == backend && device.key() == key && int(device.kind()) == kind) {
            match = device.id();
            ++matches;
        }
    }
    // Two identical devices on one automatic role: neither is the role's device.
    return matches == 1 ? match : 0;
}

// Takes the first key choice with this usage. An unknown usage 4 becomes "Key 4".
QString InputBindingModel::keyUsageName(uint usage) const
{
    for (const QVariant &entry : keyChoices()) {
        const QVariantMap choice = entry.toMap();
        if (choice.value(QStringLiteral("usage")).toUInt() == usage)
            return choice.value(QStringLiteral("name")).toString();
    }
    return QStringLiteral("Key %1").arg(usage);
}

// Pads that do not resolve are skipped, so the result can be shorter than pads. Each entry goes
// through InputNames::elementLabel except on the path without a real core.
QVariantList InputBindingModel::describeBindings(const QStringList &pads) const
{
    QVariantList result;
    // Without a real core a pad is "device/control", split at its first slash. "pad1/a" gives
    // device "pad1" and control "a"; a pad with no slash is all device, with an empty control.
    if (!realCore()) {
        for (const QString &pad : pads) {
            const int slash = pad.indexOf(QLatin1Char('/'));
            const QString device = slash < 0 ? pad : pad.left(slash);
            const QString control = slash < 0 ? QString() : pad.mid(slash + 1);
            QVariantMap map{
                {QStringLiteral("id"), control},        {QStringLiteral("bindingId"), pad},
                {QStringLiteral("deviceId"), device},   {QStringLiteral("deviceName"), device},
                {QStringLiteral("label"), control},     {QStringLiteral("family"), QStringLiteral("none")},
                {QStringLiteral("available"), false},   {QStringLiteral("diagram"), false},
                {QStringLiteral("bindable"), false},    {QStringLiteral("semantic"), QString()},
            };
            // A catalog control replaces the whole placeholder map; only bindingId is put back, so
            // the pad string still identifies the entry.
            if (const CatalogDevice *catalog = catalogDevice(device)) {
                for (const CatalogControl &entry : catalog->controls) {
                    if (entry.id == control) {
                        map = catalogControlMap(*catalog, entry);
                        map.insert(QStringLiteral("bindingId"), pad);
                        break;
                    }
                }
            }
            result.append(map);
        }
        return result;
    }

    const InputBindingDocument &document = session.document();
    const QJsonArray bindings = document.bindings();
    const QJsonArray roles = document.roles();
    const protocol::InputCatalog &catalog = session.live().inventory();
    const int actionKind = selectedKind();
    for (const QString &pad : pads) {
        // Here a pad names a binding by its position in the draft's bindings array, and padIndex
        // turns it into that index.
        const int n = padIndex(pad);
        if (n < 0 || n >= bindings.size())
            continue;
        const QJsonObject binding = bindings.at(n).toObject();
        const QJsonObject element = binding.value(QStringLiteral("element")).toObject();
        const int kind = element.value(QStringLiteral("kind")).toInt();
        const int index = element.value(QStringLiteral("index")).toInt();
        const int channel = element.value(QStringLiteral("channel")).toInt();
        // Key elements take their name from the key choices. Other kinds read as "Name index", and
        // some kinds add a one-based channel: kind 6, index 60, channel 0 gives "Note 60 · CH 1".
        QString label;
        if (kind == 0) {
            label = keyUsageName(uint(index));
        } else {
            label = QStringLiteral("%1 %2").arg(kindName(kind)).arg(index);
            if (kind == 6 || kind == 7 || kind == 8 || kind > 9)
                label += QStringLiteral(" \u00B7 CH %1").arg(channel + 1);
        }
        // Zero here means the role has no single live device. The map then keeps the role id as
        // its device name and is marked unavailable.
        const quint64 device = bindingDeviceId(binding);
        const QString role = binding.value(QStringLiteral("role")).toString();
        QVariantMap map{
            {QStringLiteral("id"), pad},           {QStringLiteral("bindingId"), pad},
            {QStringLiteral("deviceId"), role},    {QStringLiteral("deviceName"), role},
            {QStringLiteral("label"), label},      {QStringLiteral("family"), QStringLiteral("none")},
            {QStringLiteral("available"), device != 0}, {QStringLiteral("diagram"), false},
            {QStringLiteral("bindable"), false},   {QStringLiteral("semantic"), QString()},
        };
        // The inventory's name replaces the role id as deviceName, and every matching inventory
        // entry rewrites it.
        if (device != 0) {
            for (const protocol::InputDevice &entry : catalog.devices()) {
                if (entry.id() == device)
                    map.insert(QStringLiteral("deviceName"), QString::fromStdString(entry.name()));
            }
            protocol::InputElement key;
            key.set_kind(quint32(kind));
            key.set_index(quint32(index));
            key.set_channel(quint32(channel));
            const QString elementKey = InputNames::elementKey(key);
            // A control of the live device whose id equals the element's key replaces the map,
            // again restoring only bindingId.
            for (const QVariant &control : InputNames::deviceControls(session.live().device(device), actionKind)) {
                const QVariantMap controlMap = control.toMap();
                if (controlMap.value(QStringLiteral("id")).toString() == elementKey) {
                    map = controlMap;
                    map.insert(QStringLiteral("bindingId"), pad);
                    break;
                }
            }
        }
        // The alias is derived from the device name only when the control map did not already
        // supply one.
        if (!map.contains(QStringLiteral("deviceAlias")))
            map.insert(QStringLiteral("deviceAlias"),
                       InputNames::controllerModel(map.value(QStringLiteral("deviceName")).toString()));
        // The pad the binding belongs to, whatever the control map above put in "deviceId".
        map.insert(QStringLiteral("role"), role);
        map.insert(QStringLiteral("keyboard"), kind == 0);
        map.insert(QStringLiteral("elementKind"), kind);
        map.insert(QStringLiteral("elementIndex"), index);
        // deviceKind is -1 when the matching role has no kind, and stays absent when no role
        // matches.
        for (const QJsonValue &value : roles) {
            const QJsonObject entry = value.toObject();
            if (entry.value(QStringLiteral("id")) == binding.value(QStringLiteral("role")))
                map.insert(QStringLiteral("deviceKind"), entry.value(QStringLiteral("kind")).toInt(-1));
        }
        const int mode = binding.value(QStringLiteral("mode")).toInt();
        const QString action = binding.value(QStringLiteral("action")).toString();
        // Key bindings count as available even when their role resolves to no device; this
        // overwrites any availability the control map set.
        map.insert(QStringLiteral("available"), device != 0 || kind == 0);
        map.insert(QStringLiteral("mode"), mode);
        map.insert(QStringLiteral("output"), binding.value(QStringLiteral("output")).toDouble(1.0));
        // A missing deadzone, scale, press or release reads 0.0 in this map.
        for (const char *name : {"deadzone", "scale", "press", "release"})
            map.insert(QLatin1String(name), binding.value(QLatin1String(name)).toDouble(0.0));
        map.insert(QStringLiteral("calibration"), binding.value(QStringLiteral("calibration")).toObject().toVariantMap());
        // Only mode 5 bindings on an action named "steering", or ending in "-steering", are
        // flagged directional.
        map.insert(QStringLiteral("directional"),
                   mode == 5 && (action == QLatin1String("steering") || action.endsWith(QLatin1String("-steering"))));
        for (const QJsonValue &value : roles) {
            const QJsonObject entry = value.toObject();
            if (entry.value(QStringLiteral("id")) != binding.value(QStringLiteral("role")))
                continue;
            const QString backend = entry.value(QStringLiteral("backend")).toString();
            // Window-backed roles are always presented as the system cursor, and their labels
            // replace whatever the control lookup gave.
            if (backend == QLatin1String("viper-window")) {
                const QString roleKey = entry.value(QStringLiteral("key")).toString();
                // A role key ending in '2' or '4' marks the right-button variant of the window
                // pointer.
                const bool right = roleKey.endsWith(QLatin1Char('2')) || roleKey.endsWith(QLatin1Char('4'));
                const QString cursor = QStringLiteral("System cursor");
                map.insert(QStringLiteral("deviceAlias"), cursor);
                map.insert(QStringLiteral("deviceName"), cursor);
                map.insert(QStringLiteral("virtualWindow"), true);
                map.insert(QStringLiteral("rightWindowButton"), right);
                // Absolute element 0 is the horizontal axis and any other index the vertical one;
                // the layout only changes the wording.
                if (kind == 4) {
                    const bool touch = document.presentation.value(QStringLiteral("layout")).toString()
                        == QLatin1String("touch");
                    map.insert(QStringLiteral("label"),
                               touch ? (index == 0 ? QStringLiteral("Touch X") : QStringLiteral("Touch Y"))
                                     : (index == 0 ? QStringLiteral("Aim X") : QStringLiteral("Aim Y")));
                } else {
                    // Button index 0 is the click and any other index the outside flag. The aim
                    // test injects button 1 as 1.0 while the pointer is outside the window.
                    map.insert(QStringLiteral("label"),
                               index != 0 ? QStringLiteral("Outside window")
                                          : right ? QStringLiteral("Right mouse button")
                                                  : QStringLiteral("Left mouse button"));
                }
            } else if (backend == QLatin1String("viper-window-keyboard")) {
                const QString keyboard = QStringLiteral("Game window keyboard");
                map.insert(QStringLiteral("deviceAlias"), keyboard);
                map.insert(QStringLiteral("deviceName"), keyboard);
                map.insert(QStringLiteral("virtualWindowKeyboard"), true);
            }
        }
        result.append(InputNames::elementLabel(map));
    }
    return result;
}

QVariantList InputBindingModel::bindingDetails() const
{
    return describeBindings(selectedBindings());
}

// Uses the first binding of the selected action on the selected live device whose element kind,
// index and channel all match. It is not const because digital bindings store their last output in
// digitalStates.
double InputBindingModel::liveBindingValue(const protocol::InputElement &element, double reading, bool analogView)
{
    const QJsonArray bindings = session.document().bindings();
    const quint64 selected = session.live().selectedDevice();
    for (qsizetype n = 0; n < bindings.size(); ++n) {
        const QJsonObject binding = bindings.at(n).toObject();
        if (binding.value(QStringLiteral("action")) != QJsonValue(m_selectedId) || bindingDeviceId(binding) != selected)
            continue;
        const QJsonObject bound = binding.value(QStringLiteral("element")).toObject();
        if (bound.value(QStringLiteral("kind")).toInt() != int(element.kind())
            || bound.value(QStringLiteral("index")).toInt() != int(element.index())
            || bound.value(QStringLiteral("channel")).toInt() != int(element.channel()))
            continue;
        // Mode 1 shapes the reading through the binding's response. Outside the analog view, with
        // selectedKind() 4, anything not above zero, NaN included, reads as 0.
        const int mode = binding.value(QStringLiteral("mode")).toInt();
        if (mode == 1) {
            harlix::input_binding record = responseOf(binding);
            record.deadzone = float(binding.value(QStringLiteral("deadzone")).toDouble(0.0));
            double value = harlix::element_value(float(reading), record);
            if (!analogView && selectedKind() == 4 && !(value > 0))
                value = 0;
            return value;
        }
        // Modes 2 and 3 pass the reading through unchanged.
        if (mode == 2 || mode == 3)
            return reading;
        // In the analog view, axis elements on digital bindings are passed over, so a later
        // binding or the fallback below decides their value.
        if (analogView && element.kind() == 2)
            continue;
        const QString key = QString::number(n);
        // The state is keyed by the binding's index in the draft, and a binding with no stored
        // state starts from 0. The previous output goes back in, so the press and release
        // thresholds act on it.
        const float value = harlix::element_axis_value(float(reading), responseOf(binding), digitalStates.value(key));
        digitalStates.insert(key, value);
        return value;
    }
    // With no matching binding, non-axis elements show their raw reading.
    if (element.kind() != 2)
        return reading;
    const protocol::InputDevice *device = session.live().device(selected);
    // Unbound axes get a value only on a kind 2 device with the sdl3 backend; on any other device
    // they read 0.
    if (!device || device->kind() != 2 || device->backend() != "sdl3")
        return 0;
    // The fallback stick response has scale 1 and a 0.1 deadzone.
    harlix::input_binding stick;
    stick.scale = 1.0f;
    stick.deadzone = 0.1f;
    // Axes 4 and 5 are calibrated one-sided over 0 to 1 with center 0, so they rest at zero
    // instead of mid-travel.
    if (element.index() == 4 || element.index() == 5) {
        stick.calibration.enabled = true;
        stick.calibration.unipolar = true;
        stick.calibration.minimum = 0.0f;
        stick.calibration.center = 0.0f;
        stick.calibration.maximum = 1.0f;
    }
    return harlix::element_value(float(reading), stick);
}

} // namespace orvanel
