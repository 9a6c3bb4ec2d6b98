#pragma once

#include "live_input_records.h"
#include "orvanel_protocol.pb.h"

#include <QHash>
#include <QString>
#include <QVariantList>

#include <optional>

// The pieces of the binding editor's own live runtime that depend on nothing but their arguments:
// the devices it registers, where an aim's screen lies, and how running totals of relative
// elements become the deltas the runtime takes.
namespace orvanel::liveruntime {

// The keyboard every runtime carries, so the keys the capture window sees reach the keyboard roles:
// the HID usages from the letter A (4) to the right GUI key (231).
harlix::device_descriptor keyboardDescriptor();

// A live device under the runtime-only key "preview:<id>", so a role re-keyed to it binds to
// exactly this device and never to a twin with the same backend key.
harlix::device_descriptor previewDescriptor(const protocol::InputDevice &device);
QString previewKey(quint64 deviceId);

// The delta of a relative element whose service reports running totals. The first total after a
// build only sets the baseline; a jump is clamped so one bad report cannot fling an aim away. None
// when nothing moved.
std::optional<float> relativeDelta(QHash<QString, double> &totals, const QString &key, double total);

// The aim test window as the surface of an aim sees it; `alive` false outside the test.
struct AimTestView {
    bool alive = false;
    int width = 0;
    int height = 0;
    QString displayId;
};

// Where a kept aim's screen lies among the host displays ("id", "available", "primary", "x", "y",
// "width", "height"), read through the selected device's pointer domain (null: no device).
harlix::aim_surface aimSurface(const harlix::aim_mapping &aim, const QVariantList &displays,
                               const protocol::InputDevice *device, const AimTestView &test);

} // namespace orvanel::liveruntime
