// Custom crosshair images come from any file a user picks: the checks must refuse hostile bytes
// without crashing, and whatever they accept must be safe to recolour.
#include "crosshairpainter.h"
#include "crosshairpng.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const QImage image = orvanel::crosshair::crosshairPngError(bytes, &error);
    if (image.isNull()) {
        // Every refusal names its reason.
        if (error.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (image.width() != image.height() || image.width() < 16 || image.width() > 512)
        __builtin_trap();
    const QImage painted = orvanel::crosshair::render({{"style", "png"}, {"tint", "white"}}, 2, image);
    if (painted.size() != image.size())
        __builtin_trap();
    return 0;
}
