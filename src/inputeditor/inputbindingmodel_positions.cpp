/*
 * Reads and writes the current group's head position settings, and reports the window pointer of
 * the selected device. positionConfiguration builds a flat map from the document's position
 * groups, the draft's position mappings and the roles. setPositionConfiguration and
 * resetPositionConfiguration both take the group back out of that map and hand it to the session,
 * so both fail when the map has no group. The pointer methods read the selected device's monitor
 * or pass a preview pointer to the live input.
 */
#include "inputbindingmodel.h"

// The head position of the current group as the head position dialog sees it, and the window
// pointer (the system cursor inside the game window) as a device of its own.

namespace orvanel {

namespace {

// The input service reports the window pointer in this pointer domain.
constexpr quint32 kWindowPointerDomain = 1;

} // namespace

QVariantMap InputBindingModel::positionConfiguration() const
{
    // An empty map means no real core or no position support; the setters then find no group.
    if (!realCore() || !session.client().positionSupported())
        return {};
    QJsonObject group;
    // If several entries match m_group, the last one wins.
    for (const QJsonValue &value : session.document().position.value(QStringLiteral("groups")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("group")) == QJsonValue(m_group))
            group = entry;
    }
    if (group.isEmpty())
        return {};
    QVariantMap result{{QStringLiteral("group"), group.toVariantMap()}};
    const QJsonArray roles = session.document().roles();
    // Only mappings whose action is the group's y or x action count; y is checked first, so an
    // action equal to both counts as Y.
    for (const QJsonValue &value : session.document().draft.value(QStringLiteral("positions")).toArray()) {
        const QJsonObject mapping = value.toObject();
        const QJsonValue action = mapping.value(QStringLiteral("action"));
        QString suffix;
        if (action == group.value(QStringLiteral("y")))
            suffix = QStringLiteral("Y");
        else if (action == group.value(QStringLiteral("x")))
            suffix = QStringLiteral("X");
        else
            continue;
        // One device drives both axes; mode and response curve are the group's, so the mapping
        // read last speaks for them.
        result.insert(suffix.toLower() + QStringLiteral("Index"),
                      mapping.value(QStringLiteral("element")).toObject().value(QStringLiteral("index")).toInt());
        // Keys come from the suffix: a Y mapping writes yIndex, sensitivityY, speedY and reverseY.
        // Missing numbers become 0 and a missing flag false.
        result.insert(QStringLiteral("sensitivity") + suffix, mapping.value(QStringLiteral("sensitivity")).toDouble(0));
        result.insert(QStringLiteral("speed") + suffix, mapping.value(QStringLiteral("speed")).toDouble(0));
        result.insert(QStringLiteral("reverse") + suffix, mapping.value(QStringLiteral("reverse")).toBool(false));
        result.insert(QStringLiteral("mode"), mapping.value(QStringLiteral("mode")).toInt(0));
        result.insert(QStringLiteral("deadzone"), mapping.value(QStringLiteral("deadzone")).toDouble(0));
        result.insert(QStringLiteral("exponent"), mapping.value(QStringLiteral("exponent")).toDouble(0));
        // The device id is resolved from a binding that holds only the mapping's role.
        const quint64 id = bindingDeviceId(QJsonObject{{QStringLiteral("role"), mapping.value(QStringLiteral("role"))}});
        // A non-zero id is written as "d:" followed by the id, for example "d:42"; 0 gives an
        // empty string.
        result.insert(QStringLiteral("deviceId"), id != 0 ? QStringLiteral("d:") + QString::number(id) : QString());
        const protocol::InputDevice *device = id != 0 ? session.live().device(id) : nullptr;
        for (const QJsonValue &roleValue : roles) {
            const QJsonObject role = roleValue.toObject();
            if (role.value(QStringLiteral("id")) != mapping.value(QStringLiteral("role")))
                continue;
            // A disconnected device is shown by the key its role remembers.
            result.insert(QStringLiteral("sourceName"), device ? QString::fromStdString(device->name())
                                                               : role.value(QStringLiteral("key")).toString());
        }
    }
    return result;
}

bool InputBindingModel::setPositionConfiguration(const QVariantMap &values)
{
    const QJsonObject group = QJsonObject::fromVariantMap(positionConfiguration().value(QStringLiteral("group")).toMap());
    // Refused when there is no group or while busy() is true.
    if (group.isEmpty() || busy())
        return false;
    // The session writes for the selected device: the one the user chose in the dialog.
    if (values.contains(QStringLiteral("deviceId")))
        selectDevice(values.value(QStringLiteral("deviceId")).toString());
    return session.setPositionConfiguration(group, values);
}

bool InputBindingModel::resetPositionConfiguration()
{
    const QJsonObject group = QJsonObject::fromVariantMap(positionConfiguration().value(QStringLiteral("group")).toMap());
    if (group.isEmpty())
        return false;
    return session.resetPositionConfiguration(group);
}

bool InputBindingModel::windowPointerSelected() const
{
    // Without aim support, no device counts as the window pointer.
    if (!aimSupported())
        return false;
    const protocol::InputDevice *device = selectedLiveDevice();
    return device && device->pointer_domain() == kWindowPointerDomain;
}

QVariantMap InputBindingModel::windowPointerPosition() const
{
    // Both axes start at 0.5; valid is true only when kind-4 elements with index 0 and index 1
    // were both read.
    double x = 0.5;
    double y = 0.5;
    bool seenX = false;
    bool seenY = false;
    const quint64 selected = session.live().selectedDevice();
    const protocol::InputMonitor *monitor = session.live().observation(selected);
    if (windowPointerSelected() && monitor && monitor->device_id() == selected && monitor->connected()
        && monitor->captured()) {
        for (const protocol::InputValue &value : monitor->values()) {
            if (value.element().kind() != 4)
                continue;
            // Index 0 gives x and index 1 gives y; other indices are ignored.
            if (value.element().index() == 0) {
                x = value.value();
                seenX = true;
            } else if (value.element().index() == 1) {
                y = value.value();
                seenY = true;
            }
        }
    }
    return {{QStringLiteral("valid"), seenX && seenY}, {QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

bool InputBindingModel::previewWindowPointer(double x, double y, bool valid)
{
    // The coordinates are narrowed to float and passed on together with the valid flag.
    return session.live().previewPointer(float(x), float(y), valid);
}

} // namespace orvanel
