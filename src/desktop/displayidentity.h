#pragma once

#include <QString>

#include <functional>

class QScreen;

namespace orvanel {

// What the platform tells about one monitor. Manufacturer, model and serial number come from the
// monitor's EDID where the windowing system passes it on; any of them may be empty.
struct DisplayDescription {
    QString name; // the output or connector ("DP-1", "HDMI-A-2")
    QString manufacturer;
    QString model;
    QString serialNumber;

    friend bool operator==(const DisplayDescription &, const DisplayDescription &) = default;
};

// Gives a screen's display identity: a text that names the same physical monitor in every run,
// differs between monitors, and is empty when it cannot be determined.
using DisplayIdentityProvider = std::function<QString(const QScreen *screen)>;

// The identity of a described monitor: "linux:" and the SHA-256 of the description, 64 lowercase
// hex digits. With a serial number the monitor is known by manufacturer, model and serial, so it
// keeps its identity on any port. Without one, two monitors of the same model could only be told
// apart by the port they use, so the output name joins the key; an output without any EDID is
// known by its name alone. Empty when not even a name is known. The prefix keeps identities of
// different platforms from ever colliding in a shared settings file.
QString displayIdentityOf(const DisplayDescription &description);

// What the screen reports of itself.
DisplayDescription describeScreen(const QScreen &screen);

// displayIdentityOf(describeScreen(*screen)); empty for a null screen. The default provider.
QString screenDisplayIdentity(const QScreen *screen);

} // namespace orvanel
