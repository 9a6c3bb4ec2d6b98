#include "inputbindingmodel.h"

#include "input_profile.h"
#include "live_input_state.h"

// Trying an aim before it is written: the previewed aim goes into a copy of the draft that only
// the live runtime sees, a mode is proposed for a newly picked device from its axes, and the aim's
// current position is reported.

namespace orvanel {

namespace {

// The element kinds of a device, as the protocol carries them.
constexpr quint32 kAxisKind = quint32(harlix::element_kind::axis);
constexpr quint32 kRelativeKind = quint32(harlix::element_kind::relative);
constexpr quint32 kAbsoluteKind = quint32(harlix::element_kind::absolute);

quint32 axisKindOfMode(int mode)
{
    return mode == 0 ? kAbsoluteKind : mode == 1 ? kRelativeKind : kAxisKind;
}

QVariantMap noPosition()
{
    return {{QStringLiteral("valid"), false}};
}

} // namespace

int InputBindingModel::newAimMode()
{
    const protocol::InputDevice *device = selectedLiveDevice();
    if (!device)
        return -1;
    int absolute = 0;
    int relative = 0;
    int axes = 0;
    for (const protocol::InputElement &element : device->elements()) {
        if (element.channel() != 0)
            continue;
        absolute += element.kind() == kAbsoluteKind;
        relative += element.kind() == kRelativeKind;
        axes += element.kind() == kAxisKind;
    }
    const quint32 domain = device->pointer_domain();
    if (absolute >= 2 && domain >= 1 && domain <= 4)
        return 0;
    if (relative >= 2) {
        // A plain mouse reports its axes only once it moves; until then the page asks for motion.
        if (device->backend() == "pointer" && domain == 0) {
            const QVariantMap readings = aimAxisReadings(1);
            return readings.contains(QStringLiteral("0")) || readings.contains(QStringLiteral("1")) ? 1 : -1;
        }
        return 1;
    }
    return axes >= 2 ? 3 : -1;
}

QVariantMap InputBindingModel::aimAxisReadings(int mode)
{
    const quint32 kind = axisKindOfMode(mode);
    const quint64 selected = session.live().selectedDevice();
    const protocol::InputMonitor *monitor = session.live().observation(selected);
    QVariantMap readings;
    if (!monitor || selected == 0 || monitor->device_id() != selected || !monitor->connected() || !monitor->captured())
        return readings;
    // Relative motion is only meaningful accumulated, which the coordinate samples carry.
    if (kind != kRelativeKind) {
        for (const protocol::InputValue &value : monitor->values()) {
            if (value.element().kind() == kind && value.element().channel() == 0)
                readings.insert(QString::number(value.element().index()), value.value());
        }
    }
    for (const protocol::InputCoordinateSample &sample : monitor->samples()) {
        if (sample.element().kind() != kind || sample.element().channel() != 0)
            continue;
        const QString key = QString::number(sample.element().index());
        if (sample.valid())
            readings.insert(key, kind == kRelativeKind ? sample.total() : double(sample.value()));
        else
            readings.remove(key);
    }
    return readings;
}

bool InputBindingModel::previewAimConfiguration(const QVariantMap &values)
{
    const QVariantMap player = aimConfiguration().value(QStringLiteral("player")).toMap();
    const protocol::InputDevice *device = selectedLiveDevice();
    if (player.isEmpty() || !device || !aimSupported())
        return false;
    InputBindingDocument preview = session.document();
    QString role;
    QString error;
    const bool ok = preview.setAimConfiguration(player.value(QStringLiteral("x")).toString(),
                                                player.value(QStringLiteral("y")).toString(), *device,
                                                QJsonObject::fromVariantMap(values), false, session.devices(), role,
                                                error);
    if (ok) {
        errorText.clear();
        aimPreviewJson = preview.toJson();
        emit changed();
        syncLiveRuntime(0, -1);
    } else {
        aimPreviewJson.clear();
        // The next synchronisation rebuilds the runtime from the draft.
        resetLiveRuntime();
        errorText = error;
        emit changed();
    }
    emit observationChanged();
    return ok;
}

void InputBindingModel::endAimPreview()
{
    errorText.clear();
    aimPreviewJson.clear();
    // The runtime applies the draft afresh on the next sync.
    liveProfileJson.clear();
    syncLiveRuntime(0, -1);
    emit changed();
    emit observationChanged();
}

QVariantMap InputBindingModel::aimPosition() const
{
    if (!aimTestWindow.isNull()) {
        if (aimTestTuning())
            return aimTestFocused() ? aimTestFrozenPosition : noPosition();
        if (!aimTestFocused())
            return noPosition();
    }
    const QVariantMap configuration = aimConfiguration();
    const bool previewing = !aimPreviewJson.isEmpty();
    if (!previewing
        && (!configuration.value(QStringLiteral("configured")).toBool()
            || configuration.value(QStringLiteral("deviceId")).toString() != m_deviceId))
        return noPosition();
    const QString xAction = configuration.value(QStringLiteral("player")).toMap().value(QStringLiteral("x")).toString();
    const bool windowPointer = windowPointerSelected();
    if (liveState) {
        for (const harlix::aim_reading &reading : liveState->aim_state()) {
            if (QString::fromStdString(reading.x_action) != xAction)
                continue;
            bool outside = reading.outside != 0;
            // The test window's own pointer knows when it left the test area.
            if (!outside && !aimTestWindow.isNull() && windowPointer)
                outside = aimTestOutside;
            return {{QStringLiteral("valid"), reading.valid != 0},
                    {QStringLiteral("outside"), outside},
                    {QStringLiteral("x"), reading.x},
                    {QStringLiteral("y"), reading.y}};
        }
    }
    if (previewing)
        return noPosition();
    // Profiles before aim mappings drove the aim through the window pointer's own bindings.
    if (configuration.value(QStringLiteral("legacy")).toBool() && windowPointer)
        return windowPointerPosition();
    return noPosition();
}

} // namespace orvanel
