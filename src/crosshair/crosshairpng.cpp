#include "crosshairpng.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QtEndian>

namespace orvanel::crosshair {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int kMinSide = 16;
constexpr int kMaxSide = 512;

QImage refuse(QString *error, const char *message)
{
    if (error)
        *error = QCoreApplication::translate("QObject", message);
    return QImage();
}

// Walks the chunk list without trusting it: a length that runs past the end means a damaged file,
// and an "acTL" chunk anywhere means an animated PNG, which cores cannot show as one crosshair.
const char *chunkProblem(const QByteArray &bytes)
{
    const qint64 size = bytes.size();
    if (size < 20)
        return nullptr;
    qint64 offset = 8;
    while (offset + 12 <= size) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + offset);
        if (length > quint64(size - offset - 12))
            return QT_TRANSLATE_NOOP("QObject", "The PNG image is damaged.");
        if (bytes.mid(offset + 4, 4) == "acTL")
            return QT_TRANSLATE_NOOP("QObject", "Choose a static PNG image.");
        offset += qint64(length) + 12;
    }
    return nullptr;
}

bool fullyTransparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar *pixel = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x, pixel += 4) {
            if (pixel[3] != 0)
                return false;
        }
    }
    return true;
}

} // namespace

QImage crosshairPngError(const QByteArray &bytes, QString *error)
{
    const char *tooLarge = QT_TRANSLATE_NOOP("QObject", "Choose a PNG image no larger than 2 MiB.");
    if (bytes.size() > kMaxPngBytes || !bytes.startsWith(QByteArray::fromRawData(kSignature, 8)))
        return refuse(error, tooLarge);
    if (const char *problem = chunkProblem(bytes))
        return refuse(error, problem);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size comes from the header, before any pixel is decoded, so a huge image costs nothing.
    const QSize header = reader.size();
    if (!header.isValid() || header.width() != header.height() || header.width() < kMinSide
        || header.width() > kMaxSide)
        return refuse(error, QT_TRANSLATE_NOOP("QObject",
                                               "The image must be square, with each side between 16 and 512 pixels."));

    QImage image = reader.read();
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_RGBA8888);
    // Callers rely on the checked side; a decoder that disagreed with the header is a bad file.
    if (image.isNull() || image.size() != header)
        return refuse(error, QT_TRANSLATE_NOOP("QObject", "The PNG image could not be decoded."));
    if (fullyTransparent(image))
        return refuse(error, QT_TRANSLATE_NOOP("QObject", "The image is fully transparent."));
    return image;
}

} // namespace orvanel::crosshair
