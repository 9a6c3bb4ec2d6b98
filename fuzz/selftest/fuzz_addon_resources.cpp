// The add-on resource list of the backend check as a file: any bytes give a list or an empty list.
// An input whose first byte is 0xFF is padded with spaces to exactly the largest readable size
// (second byte even) or one byte more (odd), so that small seeds reach the size boundary.
#include "addonresources.h"
#include "fuzzsupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace orvanel::selftest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(fuzzsupport::quietMessages), true);
    Q_UNUSED(quiet)
    static QTemporaryDir folder;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size >= 2 && data[0] == 0xFF) {
        const qint64 target = kAddonResourcesMaxBytes + (data[1] & 1);
        bytes = bytes.mid(2);
        if (bytes.size() < target)
            bytes.append(QByteArray(target - bytes.size(), ' '));
    }
    const QString path = folder.filePath(QStringLiteral("addons.json"));
    {
        QFile file(path);
        fuzzsupport::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    }
    const std::optional<QList<orvanel::protocol::ServiceResource>> resources = readAddonResources(path);
    fuzzsupport::check(resources.has_value() == (bytes.size() <= kAddonResourcesMaxBytes));
    if (resources) {
        const QList<orvanel::protocol::ServiceResource> parsed = parseAddonResources(bytes);
        fuzzsupport::check(parsed.size() == resources->size());
        for (qsizetype i = 0; i < parsed.size(); ++i) {
            fuzzsupport::check(parsed.at(i).SerializeAsString() == resources->at(i).SerializeAsString());
            fuzzsupport::check(parsed.at(i).kind() == orvanel::protocol::ServiceResource::AOT_ADDON);
        }
    }
    return 0;
}
