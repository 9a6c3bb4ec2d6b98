// The device names and controls the binding editor builds from what an input service reports, on
// arbitrary bytes: they are parsed as an inventory (InputCatalog) whose device list becomes the
// editor's device entries, and as one device's details (InputDevice) whose elements become its
// controls and whose ids pick its controller family. Ids of any bytes, repeated or huge element
// lists and out-of-range kinds may not crash, and every entry keeps the shape the pages read.
//
// Input: one byte picking the selected action's kind (-1 to 4), then the message bytes.

#include "fuzzsupport.h"
#include "inputnames.h"
#include "inputprobes.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdint>
#include <cstdlib>

using namespace orvanel;
using fuzzsupport::check;

namespace {

void checkDevice(const protocol::InputDevice &device, int actionKind)
{
    const QVariantList basic = InputNames::elementControls(&device, actionKind);
    const QVariantList controls = InputNames::deviceControls(&device, actionKind);
    // One control per element at most; every control names its element.
    check(basic.size() <= device.elements_size() && controls.size() == basic.size());
    for (const QVariant &entry : controls) {
        const QVariantMap control = entry.toMap();
        check(control.value(QStringLiteral("id")).toString().startsWith(QLatin1String("e:")));
        check(control.contains(QStringLiteral("label")) && control.contains(QStringLiteral("bindable")));
    }
    const InputNames::ControllerLayout layout = InputNames::layoutOf(&device);
    check(!layout.id.isEmpty() && !layout.glyphFamily.isEmpty() && !layout.diagram.isEmpty());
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
    if (size == 0)
        return 0;
    const int actionKind = int(data[0] % 6) - 1;
    const std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    protocol::InputCatalog catalog;
    if (catalog.ParseFromString(bytes)) {
        CoreInputClient client;
        LiveInput live(&client, [] { return true; });
        LiveInputProbe probe{live};
        probe.pollTimer().stop();
        probe.inventory() = catalog;
        const QVariantList entries = InputNames::deviceEntries(live);
        QSet<QString> ids;
        for (const QVariant &entry : entries) {
            const QString id = entry.toMap().value(QStringLiteral("id")).toString();
            // Entries are addressed by id: each is present and listed once.
            check(!id.isEmpty() && !ids.contains(id));
            ids.insert(id);
        }
        for (const protocol::InputDevice &device : catalog.devices())
            checkDevice(device, actionKind);
    }

    protocol::InputDevice device;
    if (device.ParseFromString(bytes))
        checkDevice(device, actionKind);
    check(InputNames::deviceControls(nullptr, actionKind).isEmpty());
    check(InputNames::layoutOf(nullptr).id == QLatin1String("unmapped"));
    return 0;
}
