/*
 * Checks that a QML window's first frame can be written out as a standalone document of plain
 * items and reloaded to give nearly the same picture. showWindow builds a 240 by 140 window around
 * QML snippets and waits for it to appear. The replay test grabs the image, serialises the window
 * with firstFrameDocument and writeFirstFrameDocument, loads the result in a second engine and
 * counts differing pixels with differingPixels. A second test checks that items which cannot be
 * copied are counted as skipped and left out while the rest is still written.
 */
#include "backend.h"
#include "embeddedfonts.h"
#include "firstframereplay.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::startup;

// The start-up benchmark's floor: a window's first frame written as plain items and shown again
// must look the same, or the floor measures another picture.
class tst_FirstFrameReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replayShowsTheSamePicture_data();
    void replayShowsTheSamePicture();
    void itemsItCannotReplayAreCounted();
};

namespace {

// Loads a window of 240 by 140 around the given items and waits for its first frame.
QQuickWindow *showWindow(QQmlApplicationEngine &engine, const QByteArray &imports, const QByteArray &items)
{
    // Lets the "import Orvanel" row find the program's module in the compiled-in resources.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Extra imports follow the two standard ones, and the items become children of the window,
    // whose fixed background colour is part of both pictures.
    engine.loadData("import QtQuick\nimport QtQuick.Window\n" + imports
                    + "\nWindow { width: 240; height: 140; visible: true; color: \"#F5F6FA\"\n" + items + "\n}\n");
    // Returns null if the QML failed to load or its root object is not a window, so callers only
    // have to check for null.
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // A window that never gets exposed in time is reported as null too.
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// How many pixels differ by more than a rounding of antialiased edges.
int differingPixels(QImage a, QImage b)
{
    // Converting both images to one format makes the pixel values comparable whatever format each
    // grab came in.
    a = a.convertToFormat(QImage::Format_ARGB32);
    b = b.convertToFormat(QImage::Format_ARGB32);
    // Images of different sizes count every pixel of the first image as different, which fails any
    // tolerance.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Alpha is ignored, and the largest channel difference decides. For example, red 200
            // against 180 is 20, which is within tolerance, while 200 against 170 is 30 and is
            // counted.
            const int difference = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            count += difference > 24 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

void tst_FirstFrameReplay::initTestCase()
{
    // Runs once before all rows, so both the original and the replay engine of every row see the
    // same registered types and fonts.
    Backend::registerQmlTypes();
    orvanel::registerEmbeddedFonts();
}

void tst_FirstFrameReplay::replayShowsTheSamePicture_data()
{
    QTest::addColumn<QByteArray>("imports");
    QTest::addColumn<QByteArray>("items");

    QTest::newRow("nested rectangles, radius and border")
        << QByteArray() << QByteArray("Rectangle { x: 10; y: 10; width: 120; height: 80; radius: 8; color: '#FFFFFF'; border.color: '#287EAA'; border.width: 2\n"
                                      "  Rectangle { x: 20; y: 20; width: 40; height: 30; color: '#DF2A3D' } }");
    QTest::newRow("opacity multiplies, hidden and transparent items draw nothing")
        << QByteArray() << QByteArray("Item { opacity: 0.5\n"
                                      "  Rectangle { x: 10; y: 10; width: 100; height: 100; color: 'black'; opacity: 0.5 } }\n"
                                      "Rectangle { x: 120; y: 10; width: 100; height: 100; color: 'red'; visible: false }\n"
                                      "Rectangle { x: 120; y: 10; width: 100; height: 100; color: 'red'; opacity: 0 }");
    QTest::newRow("z before the order of making")
        << QByteArray() << QByteArray("Rectangle { x: 10; y: 10; width: 100; height: 100; color: '#287EAA'; z: 1 }\n"
                                      "Rectangle { x: 60; y: 40; width: 100; height: 80; color: '#DF2A3D' }");
    QTest::newRow("texts: families, weights, elision, wrapping, alignment")
        << QByteArray() << QByteArray("Text { x: 8; y: 6; width: 110; text: 'A title much too long for its line'; elide: Text.ElideRight;"
                                      " font.family: 'IBM Plex Sans'; font.weight: Font.Medium; font.pixelSize: 14 }\n"
                                      "Text { x: 8; y: 30; width: 100; height: 34; text: 'Two lines of words that wrap'; wrapMode: Text.Wrap;"
                                      " maximumLineCount: 2; lineHeightMode: Text.FixedHeight; lineHeight: 17; font.pixelSize: 13 }\n"
                                      "Text { x: 120; y: 80; width: 110; horizontalAlignment: Text.AlignHCenter; text: 'Centred \"quoted\"';"
                                      " color: '#606C83'; font.letterSpacing: 1.5; font.pixelSize: 11 }\n"
                                      "TextInput { x: 8; y: 100; width: 120; text: 'typed text'; font.pixelSize: 12 }");
    // The canvas sets "ready" only once it has painted, which the replay test waits for before
    // grabbing.
    QTest::newRow("a canvas becomes its picture")
        << QByteArray() << QByteArray("Canvas { x: 20; y: 20; width: 60; height: 60; property bool ready: false; onPainted: ready = true\n"
                                      "  onPaint: { const c = getContext('2d'); c.strokeStyle = '#287EAA'; c.lineWidth = 2;"
                                      " c.beginPath(); c.moveTo(5, 5); c.lineTo(55, 55); c.moveTo(55, 5); c.lineTo(5, 55); c.stroke() } }");
    QTest::newRow("the program's SVG images")
        << QByteArray("import Orvanel")
        << QByteArray("Image { x: 10; y: 10; width: 100; height: 100; sourceSize.width: 100; sourceSize.height: 100;"
                      " source: SvgImages.resource('branding/orvanel-mascot.svg') }");
}

// Runs once for each row: it shows the window, waits for canvases, grabs the picture, writes and
// reloads the document, and compares the two grabs.
void tst_FirstFrameReplay::replayShowsTheSamePicture()
{
    QFETCH(QByteArray, imports);
    QFETCH(QByteArray, items);

    QQmlApplicationEngine original;
    QQuickWindow *window = showWindow(original, imports, items);
    QVERIFY(window);
    // A canvas paints after its first frame: the window is read once it has.
    const auto painted = [window] {
        const QList<QQuickItem *> items = window->contentItem()->findChildren<QQuickItem *>();
        return std::all_of(items.begin(), items.end(), [](const QQuickItem *item) {
            return !item->property("ready").isValid() || item->property("ready").toBool();
        });
    };
    QTRY_VERIFY(painted());
    const QImage shown = window->grabWindow();

    QTemporaryDir folder;
    // Starts at -1 so the comparison fails if firstFrameDocument never writes the count.
    int skipped = -1;
    // The document text is kept for failure messages; the file that is actually loaded is written
    // separately, into the same temporary folder.
    const QString document = firstFrameDocument(window, folder.path(), &skipped);
    QCOMPARE(skipped, 0);
    const QString path = folder.filePath(QStringLiteral("first-frame.qml"));
    QVERIFY(writeFirstFrameDocument(window, path));

    QQmlApplicationEngine replay;
    replay.addImportPath(QStringLiteral("qrc:/qt/qml"));
    replay.load(QUrl::fromLocalFile(path));
    // If the replay does not load, the generated document is printed to show why.
    QVERIFY2(!replay.rootObjects().isEmpty(), qPrintable(document));
    auto *replayed = qobject_cast<QQuickWindow *>(replay.rootObjects().constFirst());
    QVERIFY(replayed);
    QVERIFY(QTest::qWaitForWindowExposed(replayed));
    // Grabbed at once: the first frame of the replay is the one that counts.
    const int differing = differingPixels(shown, replayed->grabWindow());
    // Up to one pixel in 200 may differ: for a 240 by 140 grab that is 33600 / 200 = 168 pixels,
    // enough for small text and antialiasing shifts.
    QVERIFY2(differing <= shown.width() * shown.height() / 200, qPrintable(QString::number(differing) + " pixels differ in\n" + document));
}

// The window is not waited on for canvases here because none of its items need painting before
// being serialised.
void tst_FirstFrameReplay::itemsItCannotReplayAreCounted()
{
    // Another provider's images belong to the back end; an item that draws itself some other way
    // has nothing to copy. Both are left out, counted, and the rest still loads.
    QQmlApplicationEngine original;
    QQuickWindow *window = showWindow(original, QByteArray(),
                                      "Image { width: 40; height: 40; source: 'image://controller/xbox' }\n"
                                      "Rectangle { id: red; width: 10; height: 10; color: 'red' }\n"
                                      "ShaderEffectSource { x: 20; width: 10; height: 10; sourceItem: red }");
    QVERIFY(window);
    QTemporaryDir folder;
    int skipped = -1;
    const QString document = firstFrameDocument(window, folder.path(), &skipped);
    // The provider-backed Image and the ShaderEffectSource are the two skipped items; the red
    // Rectangle is the one item written.
    QCOMPARE(skipped, 2);
    QVERIFY(!document.contains(QLatin1String("image://controller")));
    QCOMPARE(document.count(QLatin1String("Rectangle {")), 1);
}

// The windows need a GUI application, which QTEST_MAIN creates, unlike the first file's GUI-less
// main.
QTEST_MAIN(tst_FirstFrameReplay)
#include "tst_firstframereplay.moc"
