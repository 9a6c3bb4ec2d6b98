/*
 * Drives crosshairPngError with good and broken PNG byte arrays and checks which user-facing
 * message, if any, it reports and what image it returns. The helpers in the anonymous namespace
 * build the broken inputs by patching a valid PNG at fixed offsets in its signature, header chunk
 * and first data chunk. checks_data lists one row per case, checks runs each row, and
 * decodesToRgba reads the decoded pixel bytes directly. The message texts are matched exactly, so
 * any change of wording must be made here too.
 */
#include "crosshairpng.h"
#include "crosshairtestsupport.h"

#include <QTest>

using namespace orvanel::crosshair;
using namespace crosshairtest;

namespace {

// Exact texts the checker must report; the rows below also show that non-PNG input such as a JPEG,
// plain text or an empty array gets this size message rather than a format message.
const QString kTooLarge = QStringLiteral("Choose a PNG image no larger than 2 MiB.");
const QString kAnimated = QStringLiteral("Choose a static PNG image.");
const QString kDamaged = QStringLiteral("The PNG image is damaged.");
const QString kSquare = QStringLiteral("The image must be square, with each side between 16 and 512 pixels.");
const QString kUndecodable = QStringLiteral("The PNG image could not be decoded.");
const QString kInvisible = QStringLiteral("The image is fully transparent.");

// A PNG whose header claims another size than its pixel data holds; the header CRC is correct.
QByteArray withHeaderSide(QByteArray png, quint32 side)
{
    // PNG layout: 8 signature bytes, then the header chunk's 4-byte length at offset 8 and its
    // type at 12, so its width starts at 16 and its height at 20, both big-endian.
    qToBigEndian<quint32>(side, png.data() + 16);
    qToBigEndian<quint32>(side, png.data() + 20);
    // The CRC covers the chunk type plus its 13 data bytes, 4 + 13 = 17 bytes from offset 12, and
    // sits right after them at 29; recomputing it keeps the chunk well-formed, so only the size
    // claim is wrong.
    qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

// The IDAT payload replaced by bytes that are no zlib stream, with a correct chunk structure.
QByteArray withGarbageData(const QByteArray &png)
{
    // The chunk's length field comes 4 bytes before its type; indexOf finds only the first data
    // chunk, so only that one is replaced.
    const qsizetype idat = png.indexOf("IDAT") - 4;
    const quint32 length = qFromBigEndian<quint32>(png.constData() + idat);
    // A chunk takes 4 length + 4 type + length data + 4 CRC bytes, hence the skip of 12 + length;
    // the filler has the same length, so the chunks that follow are kept as they were.
    return png.left(idat) + chunk("IDAT", QByteArray(int(length), '\x5a')) + png.mid(idat + 12 + length);
}

QByteArray oneVisiblePixel()
{
    QImage image = filledSquare(20, 20, Qt::transparent);
    // Alpha 1 is the smallest visible value, so this image sits right at the edge of the
    // fully-transparent rule and must still pass.
    image.setPixelColor(7, 3, QColor(10, 20, 30, 1));
    return pngBytes(image);
}

QByteArray jpegBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A real JPEG with an allowed side, so its format is the only thing that can reject it.
    filledSquare(32, 32, Qt::red).save(&buffer, "JPG");
    return bytes;
}

} // namespace

class tst_CrosshairPng : public QObject
{
    Q_OBJECT

private slots:
    void checks_data();
    void checks();
    void decodesToRgba();
};

void tst_CrosshairPng::checks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("side");

    const QByteArray valid = pngBytes(32);
    // An animation-control chunk with 8 zero bytes of data; its presence anywhere, even after the
    // end chunk, must mark the file as animated.
    const QByteArray acTL = chunk("acTL", QByteArray(8, '\0'));
    QTest::newRow("16 x 16") << pngBytes(16) << QString() << 16;
    QTest::newRow("512 x 512") << pngBytes(512) << QString() << 512;
    QTest::newRow("15 x 15") << pngBytes(15) << kSquare << 0;
    QTest::newRow("513 x 513") << pngBytes(513) << kSquare << 0;
    QTest::newRow("32 x 31") << pngBytes(filledSquare(32, 31, Qt::white)) << kSquare << 0;
    // The limit is inclusive: exactly kMaxPngBytes passes and one byte more fails.
    QTest::newRow("exactly 2 MiB") << paddedTo(valid, kMaxPngBytes) << QString() << 32;
    QTest::newRow("one byte over 2 MiB") << paddedTo(valid, kMaxPngBytes + 1) << kTooLarge << 0;
    QTest::newRow("JPEG") << jpegBytes() << kTooLarge << 0;
    QTest::newRow("text") << QByteArray("this is not an image at all") << kTooLarge << 0;
    QTest::newRow("empty") << QByteArray() << kTooLarge << 0;
    // Too short to hold a full header chunk; these rows require that this reads as a size failure,
    // not as damage.
    QTest::newRow("signature only") << valid.left(8) << kSquare << 0;
    QTest::newRow("signature and a few bytes") << valid.left(19) << kSquare << 0;
    QTest::newRow("animated") << withChunkAfterHeader(valid, acTL) << kAnimated << 0;
    QTest::newRow("animation chunk after the end chunk") << valid + acTL << kAnimated << 0;
    // 11 bytes are fewer than the 12 that even an empty chunk needs, so they cannot form a chunk
    // and are ignored.
    QTest::newRow("short trailing bytes ignored") << valid + QByteArray(11, '\0') << QString() << 32;
    QTest::newRow("truncated") << valid.left(valid.size() - 20) << kDamaged << 0;
    // Overwrites the header chunk's length field at offset 8 with 0xffffffff, pointing far past
    // the end of the data.
    QTest::newRow("chunk length past the end")
        << [&] { QByteArray b = valid; qToBigEndian<quint32>(0xffffffffu, b.data() + 8); return b; }() << kDamaged << 0;
    // A claimed side of 64 passes the square rule, so the failure comes from decoding data that
    // holds only 32 pixels a side; the claim of 40000 in the next row fails the side rule instead.
    QTest::newRow("header larger than the pixel data") << withHeaderSide(valid, 64) << kUndecodable << 0;
    QTest::newRow("header claims a huge side") << withHeaderSide(valid, 40000) << kSquare << 0;
    QTest::newRow("pixel data no zlib stream") << withGarbageData(valid) << kUndecodable << 0;
    QTest::newRow("fully transparent") << pngBytes(24, Qt::transparent) << kInvisible << 0;
    QTest::newRow("one visible pixel") << oneVisiblePixel() << QString() << 20;
}

void tst_CrosshairPng::checks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(int, side);

    // Preset so a success can be shown to leave the message untouched; side is only read on
    // success.
    QString message = QStringLiteral("untouched");
    const QImage image = crosshairPngError(bytes, &message);
    if (error.isEmpty()) {
        QCOMPARE(message, QStringLiteral("untouched"));
        QCOMPARE(image.size(), QSize(side, side));
        QCOMPARE(image.format(), QImage::Format_RGBA8888);
    } else {
        QCOMPARE(message, error);
        QVERIFY(image.isNull());
    }
}

void tst_CrosshairPng::decodesToRgba()
{
    QImage source = filledSquare(16, 16, QColor(1, 2, 3, 40));
    source.setPixelColor(5, 6, QColor(200, 100, 50, 255));
    // A null message pointer is accepted when the image is valid.
    const QImage image = crosshairPngError(pngBytes(source), nullptr);
    QCOMPARE(image.format(), QImage::Format_RGBA8888);
    // Byte order red, green, blue, alpha, not premultiplied.
    const uchar *row = image.constScanLine(6) + 5 * 4;
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(row), 4), QByteArray("\xc8\x64\x32\xff", 4));
    // Alpha 40 with tiny colour values: premultiplying would give 1 * 40 / 255, which rounds to 0,
    // so an exact match shows the channels are stored straight.
    QCOMPARE(image.pixelColor(0, 0), QColor(1, 2, 3, 40));
}

QTEST_MAIN(tst_CrosshairPng)
#include "tst_crosshairpng.moc"
