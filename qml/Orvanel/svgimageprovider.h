#pragma once

#include <QQuickImageProvider>

namespace orvanel {

// Rasterises SVG drawings for Images with Qt SVG itself: "image://svg/<document>" carries a
// document whole, "image://svg/:/<path>" names one compiled into the program. An Image given a
// data address or a resource file directly goes through the image plugins instead, and loads
// every one of them to find its reader. A resource drawing with pixels rendered at build time
// beside it ("<name>-<width>x<height>.argb32") is shown from those at that size.
// SvgImages registers the provider on an engine and makes its addresses.
class SvgImageProvider : public QQuickImageProvider
{
public:
    SvgImageProvider();

    // Renders at the requested size, or at the drawing's own size where none is asked for; a
    // single requested dimension keeps the drawing's aspect ratio, two give a picture that fits
    // them. `size` receives the drawing's own size. A drawing that does not parse, or a resource
    // that does not exist, gives a null image (and the Image its error status).
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace orvanel
