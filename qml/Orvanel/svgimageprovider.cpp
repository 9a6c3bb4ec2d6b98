#include "svgimageprovider.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>
#include <QUrl>

namespace orvanel {

namespace {

QSize targetSize(QSize natural, QSize requested)
{
    if (requested.width() > 0 && requested.height() > 0)
        return natural.scaled(requested, Qt::KeepAspectRatio);
    if (requested.width() > 0)
        return QSize(requested.width(), qMax(1, qRound(qreal(natural.height()) * requested.width() / natural.width())));
    if (requested.height() > 0)
        return QSize(qMax(1, qRound(qreal(natural.width()) * requested.height() / natural.height())), requested.height());
    return natural;
}

// The pixels rendered at build time for a resource drawing at this size; null when there are none.
QImage prerendered(const QString &resource, QSize target)
{
    const QString base = resource.left(resource.size() - QFileInfo(resource).suffix().size() - 1);
    const QResource pixels(QStringLiteral("%1-%2x%3.argb32").arg(base).arg(target.width()).arg(target.height()));
    const qint64 bytes = qint64(target.width()) * target.height() * 4;
    if (!pixels.isValid() || pixels.uncompressedSize() != bytes)
        return QImage();
    // Stored uncompressed, the resource's own bytes become the picture without a copy; they live
    // as long as the program.
    if (pixels.compressionAlgorithm() == QResource::NoCompression)
        return QImage(pixels.data(), target.width(), target.height(), target.width() * 4,
                      QImage::Format_ARGB32_Premultiplied);
    const QByteArray data = pixels.uncompressedData();
    return QImage(reinterpret_cast<const uchar *>(data.constData()), target.width(), target.height(),
                  target.width() * 4, QImage::Format_ARGB32_Premultiplied).copy();
}

} // namespace

SvgImageProvider::SvgImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SvgImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // The engine hands over the address with some characters still percent-encoded (a literal
    // "%" among them, so decoding once more is exact).
    const QString text = QUrl::fromPercentEncoding(id.toUtf8());
    const bool resource = text.startsWith(QLatin1String(":/"));
    QByteArray document;
    if (resource) {
        QFile file(text);
        if (file.open(QIODevice::ReadOnly))
            document = file.readAll();
    } else {
        document = text.toUtf8();
    }

    QSvgRenderer renderer(document);
    const QSize natural = renderer.isValid() ? renderer.defaultSize() : QSize();
    if (size)
        *size = natural;
    if (natural.isEmpty())
        return QImage();
    const QSize target = targetSize(natural, requestedSize);
    if (resource) {
        if (QImage image = prerendered(text, target); !image.isNull())
            return image;
    }

    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace orvanel
