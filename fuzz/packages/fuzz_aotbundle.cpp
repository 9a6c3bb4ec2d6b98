// The AOT bundle reader over arbitrary blobs. The index is fixed (two workers) except for the
// expanded size, which the first input byte picks among the sizes the index allows; the rest of the
// input is the blob. The blob's own size and digest go into the index, so a well-formed blob reaches
// the end of the archive walk.
#include "packages/aotbundle.h"
#include "packages/sha256.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

QJsonObject entry(const char *id, const char *path, const QByteArray &content)
{
    return QJsonObject{{"id", id}, {"path", path}, {"size", content.size()},
                       {"sha256", QString::fromLatin1(orvanel::packages::Sha256::hex(content))},
                       {"descriptor", QJsonObject()}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir root;
    const QByteArray blob(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    {
        QDir().mkpath(root.filePath("payload"));
        QFile file(root.filePath("payload/w.tar.zst"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(blob);
    }
    // Inventory: 1024 end blocks + (512 + 1024) + (512 + 512) = 3584 bytes, plus up to 10240 of zeros.
    const double expanded = 3584 + 512 * (data[0] % 21);
    const QJsonObject index{
        {"format", "orvanel-aot-zstd-tar/1"}, {"windowLog", 27}, {"blob", "payload/w.tar.zst"},
        {"compressedSize", double(qMax<qsizetype>(blob.size(), 1))},
        {"compressedSha256", QString::fromLatin1(orvanel::packages::Sha256::hex(blob))},
        {"expandedSize", expanded},
        {"entries", QJsonArray{entry("m1", "payload/linux/worker", QByteArray(1000, 'a')),
                               entry("m2", "helper", QByteArray("helper bytes"))}}};
    try {
        const orvanel::packages::AotBundle bundle = orvanel::packages::AotBundle::parse(index);
        bundle.inspect(root.path(), [](const orvanel::packages::AotBundleEntry &, const QByteArray &) {}, {});
    } catch (const std::exception &) {
    }
    return 0;
}
