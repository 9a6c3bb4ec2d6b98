// Archive admission and content hashing over arbitrary files: the input is written to a package file
// and opened as one; whatever is admitted is verified in full.
#include "packages/archive.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath("input.opkg");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        orvanel::packages::Archive archive(path, QJsonObject());
        archive.verifyContent({}, {});
        (void)archive.digest({});
    } catch (const std::exception &) {
    }
    return 0;
}
