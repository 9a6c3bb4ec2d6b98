// The updater framework's release-list reader over arbitrary bytes. Every asset it returns is a
// complete record (absent texts read as empty), so it can be handed back to the framework.
#include "platform/releaselist.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<orvanel::platform::UpdaterAsset> assets;
    try {
        assets = orvanel::platform::parseReleaseList(bytes);
    } catch (const std::runtime_error &) {
        return 0;
    }
    for (const orvanel::platform::UpdaterAsset &asset : assets) {
        orvanel::platform::requireCompleteAsset(asset); // throws, and so fails, on a null text
        if (orvanel::platform::assetFromJson(orvanel::platform::assetToJson(asset)) != asset)
            std::abort();
    }
    return 0;
}
