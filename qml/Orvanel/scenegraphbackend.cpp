#include "scenegraphbackend.h"

#include <QQuickWindow>

namespace orvanel {

void settleSceneGraphBackend()
{
    // Asking for the name makes Qt choose the backend now, on this thread.
    (void)QQuickWindow::sceneGraphBackend();
}

} // namespace orvanel
