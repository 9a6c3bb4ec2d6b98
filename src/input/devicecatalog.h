#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace orvanel {

// One control of a sample device of the binding editor's preview.
struct CatalogControl {
    QString id;
    QString semantic;
    QString label;
    QString kind;
    bool bindable = true;

    bool operator==(const CatalogControl &) const = default;
};

// One sample device: its id (never empty, never with "/", since preview bindings are written
// "<device>/<control>"), its name, its glyph family ("xbox", "playstation", "switch" or "none")
// and its controls.
struct CatalogDevice {
    QString id;
    QString name;
    QString family;
    QList<CatalogControl> controls;

    bool operator==(const CatalogDevice &) const = default;
};

// The valid devices of a device catalogue (a list of device maps) in catalogue order: entries
// with an empty, repeated or "/"-holding id and controls with an empty or repeated id are
// dropped; only buttons and triggers can be bound.
QList<CatalogDevice> parseDeviceCatalog(const QVariantList &devices);

// The control description the binding editor shows for a control of a sample device.
QVariantMap catalogControlMap(const CatalogDevice &device, const CatalogControl &control);

// The device maps of a preview catalogue file (a JSON object with "commonControls" and
// "devices"), the common controls put in front of the own controls of every device that asks
// for them. Only the devices named in `filter` are kept, in file order; all when it is empty.
// A file that is not such an object gives no devices.
QVariantList previewCatalogDevices(const QByteArray &json, const QStringList &filter = {});

// The built-in sample devices, ":/input-data/devices-preview.json".
QByteArray builtInPreviewDevices();

} // namespace orvanel
