#include "inputbindingmodel.h"

#include "inputnames.h"

namespace orvanel {

const protocol::InputMonitor *InputBindingModel::selectedMonitor() const
{
    const LiveInput &live = session.live();
    const protocol::InputMonitor *monitor = live.observation(live.selectedDevice());
    // Field 4 is the service's capture mode, not a bound on the values: only the device and the
    // two flags decide.
    if (!monitor || monitor->device_id() != live.selectedDevice() || !monitor->connected() || !monitor->captured())
        return nullptr;
    return monitor;
}

void InputBindingModel::syncLiveRuntime(uint usage, int pressed)
{
    Q_UNUSED(usage)
    Q_UNUSED(pressed)
    if (!aimTestWindow.isNull() && aimTestTuning())
        return;
    // The model's own live runtime is not built yet: no action outputs to show.
    previewActions.clear();
}

void InputBindingModel::resetLiveRuntime()
{
    previewActions.clear();
    emit observationChanged();
}

QVariantMap InputBindingModel::rawLiveValues() const
{
    QVariantMap values;
    if (const protocol::InputMonitor *monitor = selectedMonitor()) {
        for (const protocol::InputValue &value : monitor->values())
            values.insert(InputNames::elementKey(value.element()), value.value());
    }
    return values;
}

QVariantMap InputBindingModel::liveValues() const
{
    QVariantMap values;
    if (const protocol::InputMonitor *monitor = selectedMonitor()) {
        auto *self = const_cast<InputBindingModel *>(this);
        for (const protocol::InputValue &value : monitor->values())
            values.insert(InputNames::elementKey(value.element()),
                          float(self->liveBindingValue(value.element(), value.value(), false)));
    }
    return values;
}

QVariantMap InputBindingModel::analogValues() const
{
    QVariantMap values;
    if (const protocol::InputMonitor *monitor = selectedMonitor()) {
        auto *self = const_cast<InputBindingModel *>(this);
        for (const protocol::InputValue &value : monitor->values()) {
            if (value.element().kind() == 2)
                values.insert(InputNames::elementKey(value.element()),
                              float(self->liveBindingValue(value.element(), value.value(), true)));
        }
    }
    return values;
}

QVariantList InputBindingModel::liveActivity() const
{
    QVariantList activity;
    const protocol::InputMonitor *monitor = selectedMonitor();
    if (!monitor)
        return activity;
    auto *self = const_cast<InputBindingModel *>(this);
    const QVariantList controls = deviceControls();
    const protocol::InputDevice *device = selectedLiveDevice();
    for (const protocol::InputValue &value : monitor->values()) {
        const protocol::InputElement &element = value.element();
        const QString key = InputNames::elementKey(element);
        const QString label = InputNames::elementKindLabel(element);
        QVariantMap entry{
            {QStringLiteral("id"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("rawLabel"), label},
            {QStringLiteral("diagram"), false},
            {QStringLiteral("value"), float(self->liveBindingValue(element, value.value(), false))},
            {QStringLiteral("raw"), value.value()},
            {QStringLiteral("kind"), element.kind()},
            {QStringLiteral("index"), element.index()},
            {QStringLiteral("channel"), element.channel() + 1},
        };
        for (const QVariant &control : controls) {
            const QVariantMap map = control.toMap();
            if (map.value(QStringLiteral("id")).toString() == key) {
                entry.insert(QStringLiteral("label"), map.value(QStringLiteral("label")));
                entry.insert(QStringLiteral("diagram"), map.value(QStringLiteral("diagram")));
                break;
            }
        }
        if (device && device->pointer_domain() == 5 && element.kind() == 4) {
            entry.insert(QStringLiteral("diagram"), true);
            entry.insert(QStringLiteral("rawLabel"), QStringLiteral("Desktop proxy ") + label);
        }
        activity.append(entry);
    }
    return activity;
}

QString InputBindingModel::liveStatus() const
{
    const QString error = selectedDeviceEntry().value(QStringLiteral("error")).toString();
    return error.isEmpty() ? session.live().status() : error;
}

bool InputBindingModel::pressedFor(const QString &id, const QString &control) const
{
    if (control.isEmpty())
        return false;
    for (const BindingRow &row : rowsList) {
        if (row.id == id)
            return row.pads.contains(m_deviceId + QLatin1Char('/') + control);
    }
    return false;
}

} // namespace orvanel
