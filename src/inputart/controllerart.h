#pragma once

#include <QQuickImageProvider>

namespace orvanel {

// The controller pictures of the binding editor, served as "image://controller/<kind>/<family>/
// <name>/<theme>": a controller's silhouette (kind "body") or one of its face-button glyphs (kind
// "button", name "south", "east", "west" or "north"), coloured for the "dark" or "light" theme.
// It keeps no state, so the engine may ask from any thread.
class ControllerArt : public QQuickImageProvider
{
public:
    // Largest side of an image, whatever size is asked for.
    static constexpr int kMaxSide = 2048;

    ControllerArt();
    ~ControllerArt() override;

    // A null image for every id outside the grammar and for artwork that is missing or does not
    // parse; size is then left as it was.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace orvanel
