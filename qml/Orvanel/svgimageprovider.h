#pragma once

#include <QQuickImageProvider>

namespace orvanel {

// Rasterises an SVG document carried whole in the image address, "image://svg/<document>", with
// Qt SVG itself. An Image given the same document as a data address would go through the image
// plugins instead, and with no file suffix to go by, load every one of them to find the reader.
// SvgImages registers it on an engine and makes its addresses.
class SvgImageProvider : public QQuickImageProvider
{
public:
    SvgImageProvider();

    // Renders at the requested size, or at the document's own size where none is asked for; a
    // single requested dimension keeps the document's aspect ratio, two give a picture that fits
    // them. `size` receives the document's own size. A document that does not parse gives a null
    // image (and the Image its error status).
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace orvanel
