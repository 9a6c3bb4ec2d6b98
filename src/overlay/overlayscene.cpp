/*
 * Builds a QML component into an item of an offscreen QQuickWindow that a QQuickRenderControl
 * drives, and renders that item to images on demand. The constructor loads the scene and chooses
 * one of two paths: the software scene graph, which paints into a QImage, or OpenGL on a private
 * context with an offscreen surface. resize creates the render target, either a premultiplied
 * image or an RGBA texture with a framebuffer for readback, and render draws into that target.
 * release and releaseTarget tear everything down in an order that still lets the GL names be
 * deleted with their context current.
 */
#include "overlayscene.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickGraphicsDevice>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <stdexcept>

namespace orvanel {
namespace {

// Every set-up and render failure goes through these two overloads, so callers see one exception
// type whose message is the log sentence.
[[noreturn]] void fail(const char *message)
{
    throw std::runtime_error(message);
}

[[noreturn]] void fail(const QString &message)
{
    // QML error text reaches the exception as UTF-8.
    throw std::runtime_error(message.toStdString());
}

// Errors left by earlier calls, so that the next check sees only its own. Bounded: a lost
// context may report its loss on every call.
void clearErrors(QOpenGLFunctions *gl)
{
    // The loop body is empty because each glGetError call itself takes one pending error off the
    // queue.
    for (int i = 0; i < 8 && gl->glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

OverlayScene::OverlayScene(QQmlEngine *engine, const QUrl &url, QObject *host)
{
    try {
        // The window is constructed on the render control, so the control must exist first and
        // must outlive the window.
        m_renderControl = std::make_unique<QQuickRenderControl>();
        m_window = std::make_unique<QQuickWindow>(m_renderControl.get());
        // Pixels that no item covers keep zero alpha.
        m_window->setColor(Qt::transparent);
        // This is only an initial geometry; resize replaces it with the caller's logical size.
        m_window->setGeometry(0, 0, 640, 480);

        // The overlayHost property is set on a child of the root context, so only this scene's
        // objects see it, and it goes away with m_context.
        m_context = std::make_unique<QQmlContext>(engine->rootContext());
        m_context->setContextProperty(QStringLiteral("overlayHost"), host);
        QQmlComponent component(engine, url, QQmlComponent::PreferSynchronous);
        // PreferSynchronous loads a local component at once; a component that is still loading has
        // no error yet is not ready, and it counts as a failure rather than something to wait for.
        if (component.isError() || !component.isReady())
            fail(component.errorString());
        QObject *object = component.create(m_context.get());
        m_root = qobject_cast<QQuickItem *>(object);
        // A root object that is not a QQuickItem cannot be placed in the window. It is deleted
        // here, and m_root stays null so that release does not delete it a second time.
        if (!m_root) {
            delete object;
            const QString error = component.errorString();
            fail(error.isEmpty() ? QStringLiteral("The overlay scene is not a Qt Quick item") : error);
        }
        // The visual parent makes the item part of the drawn scene. The QObject parent makes the
        // window delete the item if release has not done so first.
        m_root->setParentItem(m_window->contentItem());
        m_root->setParent(m_window.get());
        // Gives the root item focus so that key events sent to the window reach the scene's items.
        m_root->forceActiveFocus();

        // Software rendering is recognised by the backend name, by the process-wide graphics API,
        // or by the API that the window's renderer interface reports.
        m_software = QQuickWindow::sceneGraphBackend() == QLatin1String("software")
            || QQuickWindow::graphicsApi() == QSGRendererInterface::Software
            || (m_window->rendererInterface()
                && m_window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software);
        if (!m_software) {
            // The hardware path draws with OpenGL on a context of its own, so that the frame can
            // be read back from a texture; the process's choice of another API leaves it off.
            if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
                fail("Cannot initialize offscreen Qt renderer");
            m_glContext = std::make_unique<QOpenGLContext>();
            m_glContext->setFormat(QSurfaceFormat::defaultFormat());
            if (!m_glContext->create())
                fail("Cannot initialize offscreen Qt renderer");
            m_glSurface = std::make_unique<QOffscreenSurface>();
            // The surface takes the format the context actually received, so that makeCurrent
            // pairs two matching formats.
            m_glSurface->setFormat(m_glContext->format());
            m_glSurface->create();
            if (!m_glSurface->isValid())
                fail("Cannot initialize offscreen Qt renderer");
            // The graphics device must be set before initialize, which binds the render control to
            // this context.
            m_window->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(m_glContext.get()));
            if (!m_renderControl->initialize())
                fail("Cannot initialize offscreen Qt renderer");
        }
    } catch (...) {
        // A constructor that throws runs no destructor, so release undoes the partial set-up here.
        // It copes with members that were never built.
        release();
        throw;
    }
}

OverlayScene::~OverlayScene()
{
    release();
}

// The order matters. The root item goes while the window still exists. The window drops its render
// target before releaseTarget frees the image or texture behind it. invalidate frees scene-graph
// resources before the window and the control go. The GL surface and context go last because
// releaseTarget and invalidate still use them.
void OverlayScene::release()
{
    delete m_root;
    m_root = nullptr;
    if (m_window)
        m_window->setRenderTarget(QQuickRenderTarget());
    releaseTarget();
    if (m_renderControl)
        m_renderControl->invalidate();
    m_window.reset();
    m_renderControl.reset();
    m_context.reset();
    m_glSurface.reset();
    m_glContext.reset();
}

void OverlayScene::releaseTarget()
{
    m_softwareImage = QImage();
    // GL names can only be deleted with their context current. When the context cannot be made
    // current, the names are zeroed and simply forgotten.
    if ((m_texture || m_readFramebuffer) && m_glContext && m_glContext->makeCurrent(m_glSurface.get())) {
        QOpenGLFunctions *gl = m_glContext->functions();
        if (m_readFramebuffer)
            gl->glDeleteFramebuffers(1, &m_readFramebuffer);
        if (m_texture)
            gl->glDeleteTextures(1, &m_texture);
    }
    m_readFramebuffer = 0;
    m_texture = 0;
    // An empty pixel size marks "no target". renderOpenGl then gets a null image and throws
    // instead of reading from a missing framebuffer.
    m_pixelSize = QSize();
}

// The logical size drives the window, the root item and the content item; the pixel size drives
// only the target. The target's device pixel ratio is set to scale, so a 1280x720 logical scene on
// a 1920x1080 target is drawn at 1.5.
void OverlayScene::resize(QSize logical, QSize pixels, double scale)
{
    m_window->setGeometry(0, 0, logical.width(), logical.height());
    m_root->setSize(logical);
    m_window->contentItem()->setSize(logical);
    // The window lets go of the old target before releaseTarget frees what that target points at.
    m_window->setRenderTarget(QQuickRenderTarget());
    releaseTarget();

    QQuickRenderTarget target;
    if (m_software) {
        m_softwareImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // An empty or unallocatable size gives a null image. It is reported here rather than
        // handed to the renderer.
        if (m_softwareImage.isNull())
            fail("Cannot allocate overlay texture");
        m_softwareImage.fill(Qt::transparent);
        m_softwareImage.setDevicePixelRatio(scale);
        target = QQuickRenderTarget::fromPaintDevice(&m_softwareImage);
    } else {
        if (!m_glContext->makeCurrent(m_glSurface.get()))
            fail("Offscreen RHI is unavailable");
        QOpenGLFunctions *gl = m_glContext->functions();
        // Leftover errors are cleared so that the check after the texture upload reports only that
        // upload.
        clearErrors(gl);
        GLint maxTexture = 0;
        GLint maxRenderbuffer = 0;
        gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
        gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
        // Each side is checked against the driver limit before any name is created. For example, a
        // 20000-pixel width against a limit of 16384 fails here.
        if (pixels.width() > maxTexture || pixels.height() > maxTexture)
            fail("Cannot allocate overlay texture");
        gl->glGenTextures(1, &m_texture);
        gl->glBindTexture(GL_TEXTURE_2D, m_texture);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A null data pointer only reserves storage; the texture's contents stay undefined until
        // the first frame.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.width(), pixels.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        if (gl->glGetError() != GL_NO_ERROR)
            fail("Cannot allocate overlay texture");
        // The scene graph gives the texture a depth-stencil buffer of its own, of this size.
        if (pixels.width() > maxRenderbuffer || pixels.height() > maxRenderbuffer)
            fail("Cannot allocate overlay depth buffer");
        // The scene graph renders into the texture on its own. This framebuffer exists only so
        // that renderOpenGl can read the texture back.
        gl->glGenFramebuffers(1, &m_readFramebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_readFramebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_glContext->defaultFramebufferObject());
        if (status != GL_FRAMEBUFFER_COMPLETE)
            fail("Cannot allocate overlay render target");
        target = QQuickRenderTarget::fromOpenGLTexture(m_texture, pixels);
    }
    target.setDevicePixelRatio(scale);
    m_window->setRenderTarget(target);
    // The pixel size is recorded only after every step has succeeded.
    m_pixelSize = pixels;
}

QImage OverlayScene::render()
{
    // Pending polish runs before sync on both paths, so layout changes reach the frame being
    // drawn.
    m_renderControl->polishItems();
    return m_software ? renderSoftware() : renderOpenGl();
}

QImage OverlayScene::renderSoftware()
{
    m_renderControl->sync();
    m_renderControl->render();
    // The software renderer paints premultiplied ARGB32. This conversion gives the straight-alpha
    // RGBA bytes that render promises.
    QImage frame = m_softwareImage.convertToFormat(QImage::Format_RGBA8888);
    // The returned frame reports one unit per pixel whatever scale the target was painted at.
    frame.setDevicePixelRatio(1);
    return frame;
}

QImage OverlayScene::renderOpenGl()
{
    // The readback comes after endFrame, so it sees the finished frame in the texture.
    m_renderControl->beginFrame();
    m_renderControl->sync();
    m_renderControl->render();
    m_renderControl->endFrame();

    // The readback needs the private context current on its own surface.
    if (!m_glContext->makeCurrent(m_glSurface.get()))
        fail("Overlay texture readback failed");
    QOpenGLFunctions *gl = m_glContext->functions();
    clearErrors(gl);
    // The bytes read back are labelled premultiplied, and the final conversion turns them into
    // straight alpha.
    QImage frame(m_pixelSize, QImage::Format_RGBA8888_Premultiplied);
    // Without its memory the image has no pixels to read into.
    if (frame.isNull())
        fail("Overlay texture readback failed");
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_readFramebuffer);
    // An RGBA row is width times four bytes, so 4-byte packing leaves no padding and matches the
    // QImage's rows exactly.
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, m_pixelSize.width(), m_pixelSize.height(), GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_glContext->defaultFramebufferObject());
    // A single check covers the framebuffer binds and the read.
    if (gl->glGetError() != GL_NO_ERROR)
        fail("Overlay texture readback failed");
    // OpenGL's rows run from the bottom up.
    return frame.mirrored(false, true).convertToFormat(QImage::Format_RGBA8888);
}

} // namespace orvanel
