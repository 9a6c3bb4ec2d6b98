// The preview device catalogue on arbitrary JSON: any document is read as a list of device maps,
// and only devices the editor can address survive (a non-empty id without "/", listed once, with
// controls of unique non-empty ids), both through the validation and through the filtered
// preview list built from the raw text.

#include "devicecatalog.h"
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdint>
#include <cstdlib>

using namespace orvanel;
using fuzzsupport::check;

namespace {

void checkDevices(const QList<CatalogDevice> &devices)
{
    QSet<QString> ids;
    for (const CatalogDevice &device : devices) {
        check(!device.id.isEmpty() && !device.id.contains(QLatin1Char('/')) && !ids.contains(device.id));
        ids.insert(device.id);
        QSet<QString> controls;
        for (const CatalogControl &control : device.controls) {
            check(!control.id.isEmpty() && !controls.contains(control.id));
            controls.insert(control.id);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(fuzzsupport::quietMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QVariantList devices = document.array().toVariantList();
    // A catalogue object carries its devices under "devices".
    if (document.isObject())
        devices = document.object().value(QStringLiteral("devices")).toArray().toVariantList();
    checkDevices(parseDeviceCatalog(devices));

    const QVariantList preview = previewCatalogDevices(bytes);
    checkDevices(parseDeviceCatalog(preview));
    // The filter keeps only the named device; validation keeps it once.
    const QVariantList filtered = previewCatalogDevices(bytes, {QStringLiteral("sample-xbox")});
    for (const QVariant &device : filtered)
        check(device.toMap().value(QStringLiteral("id")).toString() == QLatin1String("sample-xbox"));
    check(parseDeviceCatalog(filtered).size() <= 1);
    return 0;
}
