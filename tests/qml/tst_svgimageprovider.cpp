#include "svgimageprovider.h"
#include "svgimages.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QSvgRenderer>
#include <QTest>
#include <QUrl>


// The image provider behind the icons and the mascot: the document carried in the address, the
// sizes it renders at, what it gives for a document that does not parse, and the addresses QML
// gets for it.
class tst_SvgImageProvider : public QObject
{
    Q_OBJECT
private slots:
    void renderedSize_data();
    void renderedSize();
    void decodesTheAddress_data();
    void decodesTheAddress();
    void brokenDocument_data();
    void brokenDocument();
    void addresses();
    void resourceDrawings_data();
    void resourceDrawings();
};

namespace {

// Builds an SVG document whose rect covers the whole viewBox, so every rendered pixel should have
// the fill colour. Both %1 and %2 are used twice.
QString document(int width, int height, const QString &fill)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\">"
                          "<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"%3\"/></svg>")
        .arg(width).arg(height).arg(fill);
}

} // namespace

// When only one side is asked for, the other is scaled to keep the aspect ratio: 48x24 at width 60
// gives 60x30. When both sides are given, the image fits inside them: the scale is min(30/48,
// 30/24) = 0.625, giving 30x15.
void tst_SvgImageProvider::renderedSize_data()
{
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("rendered");
    QTest::newRow("icon at twice its size") << QSize(24, 24) << QSize(44, 44) << QSize(44, 44);
    QTest::newRow("nothing asked") << QSize(24, 24) << QSize() << QSize(24, 24);
    QTest::newRow("width only") << QSize(48, 24) << QSize(60, 0) << QSize(60, 30);
    QTest::newRow("height only") << QSize(48, 24) << QSize(-1, 12) << QSize(24, 12);
    QTest::newRow("both: fits inside") << QSize(48, 24) << QSize(30, 30) << QSize(30, 15);
}

void tst_SvgImageProvider::renderedSize()
{
    QFETCH(QSize, natural);
    QFETCH(QSize, requested);
    QFETCH(QSize, rendered);
    orvanel::SvgImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(document(natural.width(), natural.height(), QStringLiteral("red")), &size, requested);
    // The size out-parameter always reports the document's own size, not the rendered one.
    QCOMPARE(size, natural);
    QCOMPARE(image.size(), rendered);
    // Covered edge to edge, with nothing left of the transparent start.
    QCOMPARE(image.pixelColor(rendered.width() / 2, rendered.height() / 2), QColor(Qt::red));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 255);
}

// "%23FF0000" must decode to "#FF0000" before parsing. The fully encoded row checks that a whole
// percent-encoded document works too.
void tst_SvgImageProvider::decodesTheAddress_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QColor>("colour");
    // As the engine hands it over: what the address kept encoded ("#" in a colour) is decoded.
    QTest::newRow("encoded colour") << document(24, 24, QStringLiteral("%23FF0000")) << QColor(Qt::red);
    QTest::newRow("fully encoded")
        << QString::fromLatin1(QUrl::toPercentEncoding(document(24, 24, QStringLiteral("#00FF00")))) << QColor(Qt::green);
    QTest::newRow("plain") << document(24, 24, QStringLiteral("blue")) << QColor(Qt::blue);
}

void tst_SvgImageProvider::decodesTheAddress()
{
    QFETCH(QString, id);
    QFETCH(QColor, colour);
    orvanel::SvgImageProvider provider;
    // Passing nullptr for the size must be accepted.
    const QImage image = provider.requestImage(id, nullptr, QSize(10, 10));
    QCOMPARE(image.size(), QSize(10, 10));
    QCOMPARE(image.pixelColor(5, 5), colour);
}

void tst_SvgImageProvider::brokenDocument_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << QString();
    QTest::newRow("not SVG") << QStringLiteral("<html><body>text</body></html>");
    QTest::newRow("cut short") << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path d=\"M1 1");
    // A zero-sized viewBox is treated as broken, the same as text that does not parse.
    QTest::newRow("no size") << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0 0\"/>");
}

void tst_SvgImageProvider::brokenDocument()
{
    QFETCH(QString, id);
    orvanel::SvgImageProvider provider;
    // Starts non-empty, so the check below proves the provider cleared it.
    QSize size(1, 1);
    const QImage image = provider.requestImage(id, &size, QSize(44, 44));
    QVERIFY(image.isNull());
    QVERIFY(size.isEmpty());
}

void tst_SvgImageProvider::addresses()
{
    QQmlEngine engine;
    QVERIFY(!engine.imageProvider(QStringLiteral("svg")));
    // Creating the singleton must register the provider as a side effect. The unique_ptr owns the
    // returned object.
    std::unique_ptr<orvanel::SvgImages> images(orvanel::SvgImages::create(&engine, &engine));
    // Asking for the singleton puts the provider on its engine.
    QVERIFY(engine.imageProvider(QStringLiteral("svg")));

    const QString svg = document(24, 24, QStringLiteral("#287EAA"));
    const QUrl address = images->address(svg);
    QCOMPARE(address.scheme(), QStringLiteral("image"));
    QCOMPARE(address.host(), QStringLiteral("svg"));
    // What the engine hands the provider decodes to the document.
    const QString id = address.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
    QCOMPARE(QUrl::fromPercentEncoding(id.toUtf8()), svg);
    // An empty document gives an empty address, not an image URL.
    QVERIFY(images->address(QString()).isEmpty());

    const QUrl mascot = images->resource(QStringLiteral("branding/orvanel-mascot.svg"));
    QCOMPARE(QUrl::fromPercentEncoding(mascot.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1).toUtf8()),
             QStringLiteral(":/branding/orvanel-mascot.svg"));
}

// All four readable rows report the drawing's natural 256x256 size. A width of 100 with a height
// of 0 gives 100x100 because the drawing is square. A missing file or a file that is not SVG gives
// an empty image.
void tst_SvgImageProvider::resourceDrawings_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("rendered");
    // The sidebar's size has pixels rendered at build time; the about dialog's does not.
    QTest::newRow("pre-rendered") << ":/branding/orvanel-mascot.svg" << QSize(288, 288) << QSize(288, 288);
    QTest::newRow("rendered now") << ":/branding/orvanel-mascot.svg" << QSize(256, 256) << QSize(256, 256);
    QTest::newRow("own size") << ":/branding/orvanel-mascot.svg" << QSize() << QSize(256, 256);
    QTest::newRow("encoded") << "%3A%2Fbranding%2Forvanel-mascot.svg" << QSize(100, 0) << QSize(100, 100);
    QTest::newRow("missing") << ":/branding/missing.svg" << QSize(288, 288) << QSize(0, 0);
    QTest::newRow("not a drawing") << ":/i18n/orvanel_zh_CN.qm" << QSize(288, 288) << QSize(0, 0);
}

void tst_SvgImageProvider::resourceDrawings()
{
    QFETCH(QString, id);
    QFETCH(QSize, requested);
    QFETCH(QSize, rendered);
    orvanel::SvgImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(id, &size, requested);
    QCOMPARE(image.size(), rendered);
    if (rendered.isEmpty())
        return;
    QCOMPARE(size, QSize(256, 256));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The 288 case relies on a stored pixel file, so the test requires that file to exist in the
    // resources.
    if (rendered == QSize(288, 288))
        QVERIFY(QFile::exists(QStringLiteral(":/branding/orvanel-mascot-288x288.argb32")));

    // The same pixels as the drawing rendered here.
    QFile file(QStringLiteral(":/branding/orvanel-mascot.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QSvgRenderer renderer(file.readAll());
    QImage expected(rendered, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        // The painter is scoped so painting is finished before the images are compared.
        QPainter painter(&expected);
        renderer.render(&painter);
    }
    QVERIFY(image == expected);
}

QTEST_MAIN(tst_SvgImageProvider)
#include "tst_svgimageprovider.moc"
