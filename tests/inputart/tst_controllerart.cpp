/*
 * Exercises ControllerArt as an image provider. Ids of the form kind/family/name/theme map to a
 * body drawing or a face-button glyph; some glyphs come from artwork and others are generated as a
 * disc inside a ring. The tests check the size picked for each request and sample pixel colours at
 * points worked out from each drawing's coordinate space. They also look for a generated glyph's
 * letter near its centre, require a null image for malformed or unserved ids, and load images
 * through a QML engine. Each test builds its own provider.
 */
#include "controllerart.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <memory>

using namespace orvanel;

namespace {

// Compares all four channels, alpha included, within the tolerance. A transparent expected colour
// therefore matches only pixels that are nearly fully transparent.
bool near(const QColor &actual, const QColor &expected, int tolerance = 10)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

QByteArray describe(const QColor &colour)
{
    // HexArgb keeps alpha in the failure message, so a clear pixel reads as "#00000000".
    return colour.name(QColor::HexArgb).toLatin1();
}

// Whether any pixel of the centre of a glyph is close to a colour: the letter drawn there.
bool centreHolds(const QImage &image, const QColor &colour)
{
    // Scans the 24 by 24 square from 20 to 43 of a 64 by 64 glyph. The wider tolerance of 24 lets
    // antialiased letter edges still count.
    for (int y = 20; y < 44; ++y) {
        for (int x = 20; x < 44; ++x) {
            if (near(image.pixelColor(x, y), colour, 24))
                return true;
        }
    }
    return false;
}

} // namespace

// The controller artwork provider: the ids it serves, the sizes it renders at and the colours of
// its pictures at known points of the drawings.
class tst_ControllerArt : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("produced");
        // Default sizes: 512 by 448 for bodies and artwork buttons, 64 by 64 for generated glyphs.
        // The invalid QSize(-1, -1) behaves like an empty QSize.
        QTest::newRow("body default") << "body/xbox/base/light" << QSize() << QSize(512, 448);
        QTest::newRow("artwork button default") << "button/xbox/south/dark" << QSize(-1, -1) << QSize(512, 448);
        QTest::newRow("generated glyph default") << "button/gamecube/south/light" << QSize() << QSize(64, 64);
        // Each side is capped at 2048 on its own: a width of 4000 becomes 2048 and the height of
        // 100 is kept, with no aspect scaling.
        QTest::newRow("wide request capped") << "body/playstation/base/dark" << QSize(4000, 100) << QSize(2048, 100);
        // A zero width falls back to the default width (512 here, 64 for a glyph) while the
        // requested height of 300 is used as given.
        QTest::newRow("artwork without width") << "button/switch/east/light" << QSize(0, 300) << QSize(512, 300);
        QTest::newRow("glyph without width") << "button/joycon-left/west/light" << QSize(0, 300) << QSize(64, 300);
        QTest::newRow("glyph capped") << "button/gamecube/north/dark" << QSize(96, 5000) << QSize(96, 2048);
        QTest::newRow("requested size") << "button/xbox/north/light" << QSize(48, 48) << QSize(48, 48);
    }

    void sizes()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, produced);
        ControllerArt art;
        QSize size;
        // The size out-parameter reports the same size as the image returned.
        const QImage image = art.requestImage(id, &size, requested);
        QCOMPARE(image.size(), produced);
        QCOMPARE(size, produced);
        // Both kinds of image come back as premultiplied ARGB32.
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        // A null size pointer is accepted and changes nothing about the result.
        QCOMPARE(art.requestImage(id, nullptr, requested).size(), produced);
    }

    void pixels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QColor>("colour");
        // Bodies: 512 by 448 is eight pixels per unit of the 64 by 56 body space.
        const QColor clear(0, 0, 0, 0);
        // At eight pixels per unit, (256, 224) is body point (32, 28), the middle of the 64 by 56
        // space.
        QTest::newRow("xbox body, light fill") << "body/xbox/base/light" << QSize() << QPoint(256, 224) << QColor("#dce5ef");
        QTest::newRow("xbox body, light outline") << "body/xbox/base/light" << QSize() << QPoint(256, 96) << QColor("#72839b");
        // Body point (38, 31) is (304, 248) in pixels, and the body image shows plain fill there.
        QTest::newRow("xbox body without its buttons")
            << "body/xbox/base/light" << QSize() << QPoint(8 * 38, 8 * 31) << QColor("#dce5ef");
        QTest::newRow("xbox body, outside") << "body/xbox/base/light" << QSize() << QPoint(8, 8) << clear;
        // For bodies the third part is not checked: "anything" draws the same body as "base", and
        // only the theme changes the colours.
        QTest::newRow("xbox body, any name, dark fill") << "body/xbox/anything/dark" << QSize() << QPoint(256, 224) << QColor("#33465c");
        QTest::newRow("xbox body, dark outline") << "body/xbox/anything/dark" << QSize() << QPoint(256, 96) << QColor("#a1b3ca");
        QTest::newRow("playstation body") << "body/playstation/base/dark" << QSize() << QPoint(256, 260) << QColor("#33465c");
        QTest::newRow("switch body") << "body/switch/base/light" << QSize() << QPoint(256, 260) << QColor("#dce5ef");
        // The GameCube outline ends higher than the Xbox one; the Steam Deck's reaches lower.
        QTest::newRow("gamecube body, own outline") << "body/gamecube/base/dark" << QSize() << QPoint(256, 8 * 39) << clear;
        QTest::newRow("gamecube body, fill") << "body/gamecube/base/dark" << QSize() << QPoint(256, 8 * 27) << QColor("#33465c");
        QTest::newRow("steam deck body, own outline")
            << "body/steam-deck/base/light" << QSize() << QPoint(256, 8 * 44) << QColor("#dce5ef");
        // Glyphs at 64 by 64: the ring passes through (32, 4).
        QTest::newRow("xbox A keeps its green") << "button/xbox/south/light" << QSize(64, 64) << QPoint(32, 4) << QColor("#7DB700");
        QTest::newRow("xbox Y keeps its yellow") << "button/xbox/north/dark" << QSize(64, 64) << QPoint(32, 4) << QColor("#FEB504");
        QTest::newRow("playstation circle") << "button/playstation/east/dark" << QSize(64, 64) << QPoint(32, 4) << QColor("#FF6666");
        QTest::newRow("playstation square") << "button/playstation/west/light" << QSize(64, 64) << QPoint(22, 32) << QColor("#FF69F8");
        // Switch glyphs are recoloured by theme, ring and letter alike: #edf3ff on dark and
        // #304158 on light.
        QTest::newRow("switch ring recoloured, dark") << "button/switch/south/dark" << QSize(64, 64) << QPoint(32, 4) << QColor("#edf3ff");
        QTest::newRow("switch B recoloured, dark") << "button/switch/south/dark" << QSize(64, 64) << QPoint(27, 32) << QColor("#edf3ff");
        QTest::newRow("switch A recoloured, light") << "button/switch/east/light" << QSize(64, 64) << QPoint(32, 4) << QColor("#304158");
        QTest::newRow("steam deck borrows the xbox B") << "button/steam-deck/east/light" << QSize(64, 64) << QPoint(32, 4)
                                                       << QColor("#EF4E29");
        // At 128 by 128 the ring point (32, 4) scales to (64, 8).
        QTest::newRow("glyph scaled to the image") << "button/xbox/west/light" << QSize(128, 128) << QPoint(64, 8) << QColor("#009FEB");
        // Generated glyphs: a disc with a ring through (32, 3).
        QTest::newRow("gamecube A disc") << "button/gamecube/south/light" << QSize() << QPoint(12, 32) << QColor("#51b6a0");
        QTest::newRow("gamecube ring, light") << "button/gamecube/south/light" << QSize() << QPoint(32, 3) << QColor("#72839b");
        QTest::newRow("gamecube B disc") << "button/gamecube/west/dark" << QSize() << QPoint(12, 32) << QColor("#d95252");
        QTest::newRow("gamecube X disc") << "button/gamecube/east/dark" << QSize() << QPoint(12, 32) << QColor("#c6d1dc");
        QTest::newRow("joycon disc, dark") << "button/joycon-left/north/dark" << QSize() << QPoint(12, 32) << QColor("#33465c");
        QTest::newRow("joycon ring, dark") << "button/joycon-left/north/dark" << QSize() << QPoint(32, 3) << QColor("#a1b3ca");
        QTest::newRow("joycon disc, light") << "button/joycon-left/south/light" << QSize() << QPoint(12, 32) << QColor("#dce5ef");
        // The corner at (1, 1) lies outside the ring and must be transparent.
        QTest::newRow("glyph corner stays clear") << "button/gamecube/south/light" << QSize() << QPoint(1, 1) << clear;
    }

    void pixels()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QPoint, point);
        QFETCH(QColor, colour);
        ControllerArt art;
        const QImage image = art.requestImage(id, nullptr, requested);
        QVERIFY(!image.isNull());
        const QColor actual = image.pixelColor(point);
        // The message gives both colours with alpha, so a failing row shows how far off it was.
        QVERIFY2(near(actual, colour), describe(actual) + " instead of " + describe(colour));
    }

    // The letter of a generated glyph: dark on the GameCube discs, light on the dark Joy-Con.
    void generatedLetters_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QColor>("letter");
        QTest::newRow("gamecube A") << "button/gamecube/south/light" << QColor("#14202c");
        QTest::newRow("gamecube B, dark theme") << "button/gamecube/west/dark" << QColor("#14202c");
        QTest::newRow("joycon up, dark theme") << "button/joycon-left/north/dark" << QColor("#edf3ff");
        QTest::newRow("joycon down, light theme") << "button/joycon-left/south/light" << QColor("#14202c");
    }

    void generatedLetters()
    {
        QFETCH(QString, id);
        QFETCH(QColor, letter);
        ControllerArt art;
        QVERIFY(centreHolds(art.requestImage(id, nullptr, QSize()), letter));
    }

    void nullImages_data()
    {
        QTest::addColumn<QString>("id");
        // Only the four face names are served. Ids need exactly four parts in lower case and a
        // served family: Joy-Con left has buttons but no body, and Joy-Con right has neither.
        QTest::newRow("not a face button") << "button/xbox/leftshoulder/light";
        QTest::newRow("three parts") << "button/xbox/south";
        QTest::newRow("five parts") << "button/xbox/south/light/extra";
        QTest::newRow("theme in capitals") << "body/xbox/base/Dark";
        QTest::newRow("kind in capitals") << "Body/xbox/base/light";
        QTest::newRow("face in capitals") << "button/gamecube/South/light";
        QTest::newRow("empty family") << "body//base/light";
        QTest::newRow("no joy-con body") << "body/joycon-left/base/light";
        QTest::newRow("family not served") << "body/none/base/light";
        QTest::newRow("joy-con right not served") << "button/joycon-right/south/light";
        QTest::newRow("other kind") << "glyph/xbox/south/light";
        QTest::newRow("empty") << "";
        QTest::newRow("slashes only") << "///";
        QTest::newRow("path climbing") << "button/../south/light";
    }

    void nullImages()
    {
        QFETCH(QString, id);
        ControllerArt art;
        QSize size(7, 9);
        QVERIFY(art.requestImage(id, &size, QSize(64, 64)).isNull());
        // A refused id leaves the size out-parameter untouched.
        QCOMPARE(size, QSize(7, 9));
    }

    // QML reaches the provider through "image://controller/".
    void servesQmlImages()
    {
        QQmlEngine engine;
        // The engine takes ownership of the provider, so it is not deleted here.
        engine.addImageProvider(QStringLiteral("controller"), new ControllerArt);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Item {\n"
                          "  property alias glyph: glyph\n"
                          "  property alias missing: missing\n"
                          "  Image { id: glyph; source: 'image://controller/button/xbox/south/dark'; sourceSize: Qt.size(32, 32) }\n"
                          "  Image { id: missing; source: 'image://controller/body/joycon-left/base/light' }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/test/Probe.qml")));
        // Declared before create because the missing image logs this warning while loading; the
        // test fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to get image from provider")));
        // Declared after the engine, so the root object is destroyed before the engine that
        // created it.
        const std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *glyph = root->property("glyph").value<QQuickItem *>();
        auto *missing = root->property("missing").value<QQuickItem *>();
        QTRY_COMPARE(glyph->property("status").toInt(), 1); // Image.Ready
        // The width of 32 follows sourceSize, since the provider returns the requested size.
        QCOMPARE(glyph->width(), 32.0);
        QTRY_COMPARE(missing->property("status").toInt(), 3); // Image.Error
    }
};

// QTEST_MAIN creates the full application object that QML items need.
QTEST_MAIN(tst_ControllerArt)
#include "tst_controllerart.moc"
