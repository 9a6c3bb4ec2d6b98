#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace orvanel::crosshair {

// Custom crosshair images are at most 2 MiB; readers take one byte more to notice a longer file.
inline constexpr qint64 kMaxPngBytes = 2 * 1024 * 1024;

// Checks and decodes the bytes of a custom crosshair image: a static, square PNG of 16 to 512
// pixels a side with at least one visible pixel. Returns the image as non-premultiplied RGBA8888
// and leaves *error alone, or returns a null image and puts the user-facing reason into *error.
QImage crosshairPngError(const QByteArray &bytes, QString *error);

} // namespace orvanel::crosshair
