#pragma once

#include <QImage>
#include <QSize>
#include <QUrl>

#include <memory>

class QObject;
class QOffscreenSurface;
class QOpenGLContext;
class QQmlContext;
class QQmlEngine;
class QQuickItem;
class QQuickRenderControl;
class QQuickWindow;

namespace orvanel {

// The in-game overlay's Qt Quick scene, rendered off screen into images. It lives in a window of
// its own on a render control, sees its host as the context property "overlayHost", and renders
// through the software scene graph when the process uses it, else through OpenGL on a context of
// its own (the only hardware path here; another graphics API fails set-up). Every failure throws
// a runtime error with a sentence for the log.
class OverlayScene
{
public:
    // Builds the scene from the component at `url` in a child context of the engine's root
    // context.
    OverlayScene(QQmlEngine *engine, const QUrl &url, QObject *host);
    // In reverse: the scene's items, the render target, the render control's resources, the
    // window, the render control, then the context.
    ~OverlayScene();

    OverlayScene(const OverlayScene &) = delete;
    OverlayScene &operator=(const OverlayScene &) = delete;

    QQuickWindow *window() const { return m_window.get(); }
    QQuickItem *root() const { return m_root; }
    QQuickRenderControl *renderControl() const { return m_renderControl.get(); }
    bool software() const { return m_software; }

    // Gives the scene the logical size and a new render target of the pixel size, painted at
    // `scale` pixels per unit.
    void resize(QSize logical, QSize pixels, double scale);
    // One frame of the scene: red, green, blue, alpha bytes with straight alpha, top row first.
    QImage render();

private:
    void release();
    void releaseTarget();
    QImage renderSoftware();
    QImage renderOpenGl();

    // Members in the order they are built; the destructor releases them in its own order.
    std::unique_ptr<QQuickRenderControl> m_renderControl;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQmlContext> m_context;
    QQuickItem *m_root = nullptr; // its QObject parent is the window
    bool m_software = false;
    QImage m_softwareImage;
    // The OpenGL path: the context and surface the render control draws with, and the colour
    // texture with a framebuffer that reads it back.
    std::unique_ptr<QOpenGLContext> m_glContext;
    std::unique_ptr<QOffscreenSurface> m_glSurface;
    unsigned int m_texture = 0;
    unsigned int m_readFramebuffer = 0;
    QSize m_pixelSize;
};

} // namespace orvanel
