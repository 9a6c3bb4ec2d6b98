// The overlay's hardware path: OpenGL on a context of its own, under Xvfb with Mesa's software
// rasteriser, and any other graphics API refused at set-up. The test entries choose the API
// through the environment; each function runs only where its API is the process's.
#include "inputbindingmodel.h"
#include "overlaycontroller.h"
#include "overlayscene.h"
#include "overlaytestsupport.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

using namespace orvanel;
using namespace overlaytest;

namespace {

QUrl testScene()
{
    return QUrl::fromLocalFile(QStringLiteral(ORVANEL_TEST_DATA_DIR "/TestOverlay.qml"));
}

QByteArray bytesAt(const QImage &image, int x, int y)
{
    return QByteArray(reinterpret_cast<const char *>(image.constScanLine(y) + 4 * x), 4);
}

} // namespace

class tst_OverlayOpenGl : public QObject
{
    Q_OBJECT

private slots:
    // Frames read back from the texture come out top row first, straight alpha.
    void openGlFrames()
    {
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("The process does not render with OpenGL");
        QQmlEngine engine;
        QObject host;
        OverlayScene scene(&engine, testScene(), &host);
        QVERIFY(!scene.software());
        scene.resize(QSize(440, 340), QSize(880, 680), 2.0);
        const QImage frame = scene.render();
        QCOMPARE(frame.size(), QSize(880, 680));
        QCOMPARE(frame.format(), QImage::Format_RGBA8888);
        // The blue marker is 20 x 10 units at the top left: 40 x 20 pixels.
        QCOMPARE(bytesAt(frame, 4, 4), QByteArray("\x00\x00\xff\xff", 4));
        QCOMPARE(bytesAt(frame, 30, 16), QByteArray("\x00\x00\xff\xff", 4));
        const QByteArray red = bytesAt(frame, 440, 600);
        QCOMPARE(quint8(red[0]), quint8(255));
        QVERIFY(qAbs(int(quint8(red[3])) - 128) <= 1);
        QCOMPARE(quint8(bytesAt(frame, 50, 25)[2]), quint8(0)); // below the marker: no blue

        // A new size gets a new texture.
        scene.resize(QSize(100, 50), QSize(100, 50), 1.0);
        QCOMPARE(scene.render().size(), QSize(100, 50));
    }

    void throughTheController()
    {
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("The process does not render with OpenGL");
        QQmlEngine engine;
        SurfaceClient igs;
        InputBindingModel model;
        OverlayController controller(&engine, &model, &igs.client, nullptr);
        controller.setTicking(false);
        controller.setSceneUrl(testScene());
        requestOverlay(igs.core, 1920, 1080, 1500);
        controller.tick();
        QVERIFY(controller.active());
        const std::optional<OverlayFrame> frame = takeOverlaySlot(igs.core, 0);
        QVERIFY(frame);
        QCOMPARE(frame->image.size(), QSize(660, 510));
        QCOMPARE(bytesAt(frame->image, 2, 2), QByteArray("\x00\x00\xff\xff", 4));
    }

    // Another API than OpenGL: the overlay does not start, with one warning.
    void otherApiStaysOff()
    {
        const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
        if (api == QSGRendererInterface::OpenGL || api == QSGRendererInterface::Software)
            QSKIP("The process renders with OpenGL or in software");
        QQmlEngine engine;
        SurfaceClient igs;
        InputBindingModel model;
        OverlayController controller(&engine, &model, &igs.client, nullptr);
        controller.setTicking(false);
        controller.setSceneUrl(testScene());
        requestOverlay(igs.core, 1280, 720);
        QTest::ignoreMessage(QtWarningMsg, "Game overlay: Cannot initialize offscreen Qt renderer");
        controller.tick();
        QVERIFY(!controller.active());
        QCOMPARE(igs.core.load(header::overlay_requested), 0u);
    }
};

QTEST_MAIN(tst_OverlayOpenGl)
#include "tst_overlayopengl.moc"
