// "registry.json" is replaced by other programs and by hand; whatever it holds must read as a
// document or fail with the package error that the registry view shows and recovery sets aside.
#include "packages/library.h"
#include "packages/packageerror.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root;
    static const orvanel::packages::Library library(root.path(), QJsonObject());
    QFile registry(root.filePath(QStringLiteral("registry.json")));
    if (!registry.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    registry.write(reinterpret_cast<const char *>(data), qint64(size));
    registry.close();
    try {
        (void)library.readRegistry();
    } catch (const orvanel::packages::Error &) {
        // Any other exception escapes and is reported as a finding.
    }
    return 0;
}
