#include "liveruntimeinputs.h"

#include <QRectF>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace orvanel::liveruntime {

namespace {

constexpr double kDeltaLimit = 1000000.0;

QRectF displayRect(const QVariantMap &display)
{
    return QRectF(display.value(QStringLiteral("x")).toDouble(), display.value(QStringLiteral("y")).toDouble(),
                  display.value(QStringLiteral("width")).toDouble(), display.value(QStringLiteral("height")).toDouble());
}

// The display rectangles an aim needs: the bounding box of all, the aim's own (available) display
// and the primary one; the last entry that matches counts. A display without area is no place to
// aim at, whatever the service says of it: it never matches.
struct DisplayLayout {
    QRectF bounds;
    std::optional<QRectF> matched;
    std::optional<QRectF> primary;
};

DisplayLayout layoutOf(const QVariantList &displays, const QString &displayId)
{
    DisplayLayout layout;
    bool first = true;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const QVariant &value : displays) {
        const QVariantMap display = value.toMap();
        const QRectF rect = displayRect(display);
        if (first) {
            left = rect.x();
            top = rect.y();
            right = rect.x() + rect.width();
            bottom = rect.y() + rect.height();
            first = false;
        } else {
            left = std::min(left, rect.x());
            top = std::min(top, rect.y());
            right = std::max(right, rect.x() + rect.width());
            bottom = std::max(bottom, rect.y() + rect.height());
        }
        if (display.value(QStringLiteral("id")).toString() == displayId
            && display.value(QStringLiteral("available")).toBool() && rect.width() > 0 && rect.height() > 0)
            layout.matched = rect;
        if (display.value(QStringLiteral("primary")).toBool())
            layout.primary = rect;
    }
    layout.bounds = QRectF(left, top, right - left, bottom - top);
    return layout;
}

// The reference rectangle absolute positions of the pointer domain are measured against: 4 spans
// every display, 3 is the primary one; none for the other domains.
std::optional<QRectF> referenceOf(const DisplayLayout &layout, quint32 domain)
{
    if (domain == 4)
        return layout.bounds;
    if (domain == 3)
        return layout.primary.value_or(QRectF());
    return std::nullopt;
}

// `display` in the reference's unit square; false when the reference has no area.
bool relativeTo(const QRectF &display, const QRectF &reference, harlix::aim_rect &bounds)
{
    if (!(reference.width() > 0) || !(reference.height() > 0))
        return false;
    bounds = {(display.x() - reference.x()) / reference.width(), (display.y() - reference.y()) / reference.height(),
              display.width() / reference.width(), display.height() / reference.height()};
    return true;
}

} // namespace

harlix::device_descriptor keyboardDescriptor()
{
    harlix::device_descriptor keyboard;
    keyboard.backend = "keyboard";
    keyboard.key = "ui-keyboard";
    keyboard.name = "Keyboard";
    keyboard.kind = harlix::device_kind::keyboard;
    for (std::uint16_t usage = 4; usage <= 231; ++usage)
        keyboard.elements.push_back({harlix::element_kind::key, usage, 0});
    return keyboard;
}

QString previewKey(quint64 deviceId)
{
    return QStringLiteral("preview:%1").arg(deviceId);
}

harlix::device_descriptor previewDescriptor(const protocol::InputDevice &device)
{
    harlix::device_descriptor descriptor;
    descriptor.backend = device.backend();
    descriptor.key = previewKey(device.id()).toStdString();
    descriptor.name = device.name();
    // Out-of-range numbers are kept out of range on purpose: the runtime refuses such a device
    // rather than registering a truncated one.
    descriptor.kind = harlix::device_kind(std::min<quint32>(device.kind(), 255));
    descriptor.elements.reserve(std::size_t(device.elements_size()));
    for (const protocol::InputElement &element : device.elements())
        descriptor.elements.push_back({harlix::element_kind(std::min<quint32>(element.kind(), 255)),
                                       std::uint16_t(std::min<quint32>(element.index(), 65535)),
                                       std::uint8_t(std::min<quint32>(element.channel(), 255))});
    return descriptor;
}

std::optional<float> relativeDelta(QHash<QString, double> &totals, const QString &key, double total)
{
    const auto previous = totals.constFind(key);
    const double delta = previous == totals.constEnd() ? 0.0 : total - previous.value();
    totals.insert(key, total);
    if (delta == 0.0 || std::isnan(delta))
        return std::nullopt;
    return float(std::clamp(delta, -kDeltaLimit, kDeltaLimit));
}

harlix::aim_surface aimSurface(const harlix::aim_mapping &aim, const QVariantList &displays,
                               const protocol::InputDevice *device, const AimTestView &test)
{
    harlix::aim_surface surface;
    surface.display = aim.display;
    surface.surface = aim.surface;
    surface.input = {0.0, 0.0, 1.0, 1.0};
    surface.output = {0.0, 0.0, 1.0, 1.0};
    bool valid = aim.display.empty();
    const DisplayLayout layout = layoutOf(displays, QString::fromStdString(aim.display));
    const bool absolute = aim.mode == harlix::aim_mode::absolute;

    if (test.alive) {
        // The test window stands in for the screen; only a desktop-wide pointer needs to know
        // where the window's display lies.
        valid = test.width > 0 && test.height > 0;
        if (absolute && device && device->pointer_domain() != 1) {
            // Without the window's display the bounds stay whole: the runtime refuses bounds
            // without area, and with them the whole preview.
            const DisplayLayout testLayout = layoutOf(displays, test.displayId);
            valid = valid && testLayout.matched.has_value();
            const std::optional<QRectF> reference = referenceOf(layout, device->pointer_domain());
            if (testLayout.matched && reference)
                valid = relativeTo(*testLayout.matched, *reference, surface.input) && valid;
        }
    } else {
        if (layout.matched)
            valid = true;
        if (absolute && device && layout.matched) {
            if (const std::optional<QRectF> reference = referenceOf(layout, device->pointer_domain())) {
                if (!relativeTo(*layout.matched, *reference, surface.input))
                    valid = false;
            }
        }
    }
    surface.enabled = valid ? 1 : 0;
    return surface;
}

} // namespace orvanel::liveruntime
