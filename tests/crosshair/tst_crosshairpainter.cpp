/*
 * Checks render(), which turns an appearance map and a player number into an image. Drawn styles
 * come back as a 256x256 RGBA8888 image, and single pixels are probed for the fill colour, the
 * outline colour or full transparency. Invalid maps and a png style without a source image are
 * expected to give a null image. With a source image, the png tint modes are checked pixel by
 * pixel on one prepared row. The with() helper starts from a preset's appearance and overrides
 * chosen keys.
 */
#include "crosshairappearance.h"
#include "crosshairpainter.h"

#include <QTest>

using namespace orvanel::crosshair;

namespace {

// One pixel to look at and what it must hold: a colour name, or "" for fully transparent.
struct Probe {
    int x;
    int y;
    QString colour;
};

// P1 is the expected player-1 fill and OUT the expected outline colour; CLEAR is empty and so asks
// only for alpha 0.
const QString P1 = QStringLiteral("#ff7878");
const QString OUT = QStringLiteral("#101820");
const QString CLEAR;

// Keys present in changes replace the preset's values; all other preset values stay.
QVariantMap with(const QVariantMap &changes, const QString &preset = QStringLiteral("cross"))
{
    QVariantMap values = presetAppearance(preset);
    values.insert(changes);
    return values;
}

// Keeps the colour's red, green and blue and substitutes the given alpha.
QRgb pixel(QRgb colour, int alpha)
{
    return qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha);
}

} // namespace

// Needed so that QList<Probe> can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Probe>)

class tst_CrosshairPainter : public QObject
{
    Q_OBJECT

private slots:
    void drawnStyles_data();
    void drawnStyles();
    void nothingToPaint_data();
    void nothingToPaint();
    void recolouring_data();
    void recolouring();
};

void tst_CrosshairPainter::drawnStyles_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<int>("player");
    QTest::addColumn<QList<Probe>>("probes");

    // Default cross, 4 pixels per unit: lines 0..72 px from the centre, 8 px wide, 4 px outline.
    QTest::newRow("default cross") << normalizeAppearance({}) << 1
        << QList<Probe>{{128, 128, P1}, {160, 128, P1}, {199, 128, P1}, {200, 128, CLEAR}, {56, 128, P1},
                        {55, 128, CLEAR}, {128, 56, P1}, {128, 55, CLEAR}, {128, 199, P1}, {128, 200, CLEAR},
                        {160, 124, P1}, {160, 131, P1}, {160, 123, OUT}, {160, 120, OUT}, {160, 135, OUT},
                        {160, 119, CLEAR}, {160, 136, CLEAR}, {150, 150, CLEAR}};
    // Frame half-width 16 + 28 + 4 + 4 + 1 = 53 units: lines run from 38.6 to 106.3 px.
    QTest::newRow("large cross shrinks to fit")
        << with({{"gap", 16}, {"lengthX", 28}, {"thickness", 8}, {"outlineWidth", 4}}) << 1
        << QList<Probe>{{128, 128, CLEAR}, {165, 128, CLEAR}, {170, 128, P1}, {233, 128, P1}, {235, 128, CLEAR},
                        {200, 120, P1}, {200, 115, OUT}, {200, 107, CLEAR}};
    // Without an outline its width plays no part: 16 + 28 + 4 + 1 = 49 units, lines end at 114.9 px.
    QTest::newRow("outline off ignores its width")
        << with({{"gap", 16}, {"lengthX", 28}, {"thickness", 8}, {"outlineWidth", 4}, {"outline", false}}) << 1
        << QList<Probe>{{240, 128, P1}, {200, 115, CLEAR}, {200, 119, P1}};
    // Ring of 40 units at 4 px per unit: a band 76..84 px from the centre, outline 72..76 and 84..88.
    QTest::newRow("ring") << presetAppearance("ring") << 1
        << QList<Probe>{{208, 128, P1}, {47, 128, P1}, {128, 48, P1}, {201, 128, OUT}, {214, 128, OUT},
                        {218, 128, CLEAR}, {128, 128, CLEAR}, {160, 128, CLEAR}};
    // Diameter 56, thickness 8, outline 4: frame 37 units; band 83.0..110.7 px, outline to 124.5 px.
    QTest::newRow("large ring") << with({{"diameter", 56}, {"thickness", 8}, {"outlineWidth", 4}}, "ring") << 1
        << QList<Probe>{{225, 128, P1}, {203, 128, OUT}, {245, 128, OUT}, {188, 128, CLEAR}};
    // y 90 is 38 px above the centre, where a cross would have its top line.
    QTest::newRow("t has no top line") << presetAppearance("t") << 1
        << QList<Probe>{{128, 90, CLEAR}, {128, 160, P1}, {90, 128, P1}, {166, 128, P1}};
    // Brackets with corners 20 units (80 px) out on both axes, legs from 8 to 20 units.
    QTest::newRow("corners") << presetAppearance("corners") << 1
        << QList<Probe>{{208, 208, P1}, {208, 170, P1}, {170, 208, P1}, {48, 48, P1}, {48, 86, P1}, {86, 48, P1},
                        {208, 150, CLEAR}, {128, 128, CLEAR}, {128, 208, CLEAR}};
    // With linked lines the vertical arm also reaches 80 px, so y 206 (78 px down) is lit.
    QTest::newRow("linked lines take lengthX") << with({{"lengthX", 20}, {"lengthY", 5}}) << 1
        << QList<Probe>{{128, 206, P1}, {128, 50, P1}, {206, 128, P1}};
    // Unlinked, the vertical arm is only 20 px long: y 146 (18 px) is lit and 152 (24 px) is
    // clear.
    QTest::newRow("unlinked lines take lengthY") << with({{"lengthX", 20}, {"lengthY", 5}, {"linked", false}}) << 1
        << QList<Probe>{{128, 146, P1}, {128, 152, CLEAR}, {206, 128, P1}};
    // Dot of 16 units: 64 px across.
    QTest::newRow("dot") << with({{"dotSize", 16}, {"outline", false}}, "dot") << 1
        << QList<Probe>{{128, 128, P1}, {158, 128, P1}, {97, 128, P1}, {161, 128, CLEAR}, {156, 156, CLEAR}};
    // The square's corner (158, 158) lies outside the round dot, so it tells the two shapes apart.
    QTest::newRow("square dot") << with({{"dotSize", 16}, {"outline", false}, {"dotShape", "square"}}, "dot") << 1
        << QList<Probe>{{158, 158, P1}, {97, 97, P1}, {161, 128, CLEAR}};
    // The outline pen is centred on the dot's edge: 28..36 px from the centre.
    QTest::newRow("outlined dot") << with({{"dotSize", 16}}, "dot") << 1
        << QList<Probe>{{153, 128, P1}, {161, 128, OUT}, {165, 128, CLEAR}};
    QTest::newRow("ring without dot") << presetAppearance("ring") << 1 << QList<Probe>{{128, 128, CLEAR}};
    QTest::newRow("ring with dot") << presetAppearance("ring-dot") << 1
        << QList<Probe>{{128, 128, P1}, {137, 128, OUT}, {142, 128, CLEAR}};
    // A custom colour replaces the player colour even for player 3; player 2 alone gives its own
    // colour.
    QTest::newRow("custom colour") << with({{"colorMode", "custom"}, {"color", "#00ff00"}}) << 3
        << QList<Probe>{{160, 128, "#00ff00"}};
    QTest::newRow("player colour") << normalizeAppearance({}) << 2 << QList<Probe>{{160, 128, "#78dcff"}};
    QTest::newRow("own outline colour") << with({{"outlineColor", "#0000ff"}}) << 1
        << QList<Probe>{{160, 121, "#0000ff"}};
}

void tst_CrosshairPainter::drawnStyles()
{
    QFETCH(QVariantMap, values);
    QFETCH(int, player);
    QFETCH(QList<Probe>, probes);

    // The drawn image is expected to be tightly packed: 256 pixels × 4 bytes per row.
    const QImage image = render(values, player);
    QCOMPARE(image.size(), QSize(256, 256));
    QCOMPARE(image.format(), QImage::Format_RGBA8888);
    QCOMPARE(image.bytesPerLine(), 256 * 4);
    for (const Probe &probe : probes) {
        const QColor actual = image.pixelColor(probe.x, probe.y);
        const QString where = QStringLiteral("(%1, %2): %3 alpha %4").arg(probe.x).arg(probe.y)
                                  .arg(actual.name()).arg(actual.alpha());
        if (probe.colour.isEmpty()) {
            QVERIFY2(actual.alpha() == 0, qPrintable(where));
        } else {
            // A coloured probe must be fully opaque as well as the exact colour, so anti-aliased
            // edge pixels fail.
            QVERIFY2(actual.alpha() == 255 && actual.name() == probe.colour,
                     qPrintable(where + QStringLiteral(", expected ") + probe.colour));
        }
    }
}

void tst_CrosshairPainter::nothingToPaint_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QImage>("custom");
    // Each row is invalid on its own: a size out of range, a preset name used as a style, a
    // five-digit hex colour, or a png style with no image.
    QTest::newRow("size out of range") << QVariantMap{{"size", 200}} << QImage();
    QTest::newRow("preset name is no style") << QVariantMap{{"style", "split-cross"}} << QImage();
    QTest::newRow("bad colour") << QVariantMap{{"colorMode", "custom"}, {"color", "#12345"}} << QImage();
    QTest::newRow("png without image") << QVariantMap{{"style", "png"}} << QImage();
}

void tst_CrosshairPainter::nothingToPaint()
{
    QFETCH(QVariantMap, values);
    QFETCH(QImage, custom);
    QVERIFY(render(values, 1, custom).isNull());
}

void tst_CrosshairPainter::recolouring_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QList<QRgb>>("expected");

    // Source pixels: pure white, light but tinted (spread 30), dark grey, light grey 210, invisible
    // white, dark translucent.
    const QRgb blue = qRgb(0, 0, 255);
    // Blue is used as the tint so that changes show up clearly in the expected values.
    const QVariantMap custom{{"style", "png"}, {"colorMode", "custom"}, {"color", "#0000ff"}};
    auto tinted = [&](const char *tint, QVariantMap extra = {}) {
        QVariantMap values = custom;
        values.insert("tint", tint);
        values.insert(extra);
        return values;
    };
    // Under the white tint, only pure white becomes blue, and the tinted, dark, invisible and
    // translucent pixels stay as they are. Light grey 210 is expected as a half mix with blue:
    // (210 + 0) / 2 = 105 and (210 + 255) / 2 = 232.5, rounded to 233.
    QTest::newRow("white") << tinted("white")
        << QList<QRgb>{pixel(blue, 255), qRgba(250, 220, 250, 255), qRgba(100, 100, 100, 255),
                       qRgba(105, 105, 233, 255), qRgba(255, 255, 255, 0), qRgba(10, 20, 30, 128)};
    // Under solid, every visible pixel turns blue but keeps its own alpha. The alpha-0 pixel keeps
    // its source value.
    QTest::newRow("solid keeps alpha") << tinted("solid")
        << QList<QRgb>{pixel(blue, 255), pixel(blue, 255), pixel(blue, 255), pixel(blue, 255),
                       qRgba(255, 255, 255, 0), pixel(blue, 128)};
    QTest::newRow("solid ignores the colour's alpha") << tinted("solid", {{"color", "#800000ff"}})
        << QList<QRgb>{pixel(blue, 255), pixel(blue, 255), pixel(blue, 255), pixel(blue, 255),
                       qRgba(255, 255, 255, 0), pixel(blue, 128)};
    // The original mode returns the source pixels unchanged, and setting dot does not alter row 0.
    QTest::newRow("original, dot ignored") << tinted("original", {{"dot", true}})
        << QList<QRgb>{qRgba(255, 255, 255, 255), qRgba(250, 220, 250, 255), qRgba(100, 100, 100, 255),
                       qRgba(210, 210, 210, 255), qRgba(255, 255, 255, 0), qRgba(10, 20, 30, 128)};
    // Without a colour mode the tint falls back to player 1's colour, the same value as P1.
    QTest::newRow("player colour") << QVariantMap{{"style", "png"}, {"tint", "solid"}}
        << QList<QRgb>{qRgb(0xff, 0x78, 0x78)};
}

void tst_CrosshairPainter::recolouring()
{
    QFETCH(QVariantMap, values);
    QFETCH(QList<QRgb>, expected);

    // The source is ARGB32 and filled white, with only row 0 holding the six test pixels. The
    // output keeps the 48x48 size but comes back as RGBA8888.
    QImage source(48, 48, QImage::Format_ARGB32);
    source.fill(qRgb(255, 255, 255));
    const QList<QRgb> pixels{qRgba(255, 255, 255, 255), qRgba(250, 220, 250, 255), qRgba(100, 100, 100, 255),
                             qRgba(210, 210, 210, 255), qRgba(255, 255, 255, 0), qRgba(10, 20, 30, 128)};
    for (int x = 0; x < pixels.size(); ++x)
        source.setPixel(x, 0, pixels.at(x));

    const QImage image = render(values, 1, source);
    QCOMPARE(image.size(), QSize(48, 48));
    QCOMPARE(image.format(), QImage::Format_RGBA8888);
    for (int x = 0; x < expected.size(); ++x) {
        const QColor actual = image.pixelColor(x, 0);
        QCOMPARE(actual.rgba(), expected.at(x));
    }
}

QTEST_MAIN(tst_CrosshairPainter)
#include "tst_crosshairpainter.moc"
