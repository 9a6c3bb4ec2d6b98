#include "scenegraphbackend.h"

#include <QImage>
#include <QQuickTextureFactory>

#include <memory>

namespace orvanel {

void settleSceneGraphBackend()
{
    // QQuickWindow::sceneGraphBackend() only reports a request and decides nothing. Making a
    // texture factory is what the picture reader does, and it makes Qt choose the backend, here
    // on this thread.
    const std::unique_ptr<QQuickTextureFactory> factory(
        QQuickTextureFactory::textureFactoryForImage(QImage(1, 1, QImage::Format_ARGB32_Premultiplied)));
}

} // namespace orvanel
