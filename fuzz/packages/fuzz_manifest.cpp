// The manifest parser reads files from strangers; every input must end in a record or an exception.
#include "packages/manifest.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool legacy : {false, true}) {
        try {
            const orvanel::packages::Manifest manifest = orvanel::packages::Manifest::parse(bytes, legacy);
            (void)manifest.isExecutable();
        } catch (const std::exception &) {
        }
    }
    return 0;
}
