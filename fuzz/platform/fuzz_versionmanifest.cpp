// The version manifest reader over arbitrary bytes. A manifest it accepts names a plain program
// file and survives being written and read again unchanged.
#include "platform/versionmanifest.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    orvanel::platform::VersionManifest manifest;
    try {
        manifest = orvanel::platform::parseVersionManifest(bytes);
    } catch (const std::runtime_error &) {
        return 0;
    }
    if (manifest.mainProgram.contains(u'/') || manifest.mainProgram == u".."
        || orvanel::platform::parseVersionManifest(orvanel::platform::versionManifestBytes(manifest)) != manifest)
        std::abort();
    return 0;
}
