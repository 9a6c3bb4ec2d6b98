#include "svgimageprovider.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

namespace orvanel {

SvgImageProvider::SvgImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SvgImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // The engine hands over the address with some characters still percent-encoded (a literal
    // "%" among them, so decoding once more is exact).
    QSvgRenderer renderer(QUrl::fromPercentEncoding(id.toUtf8()).toUtf8());
    const QSize natural = renderer.isValid() ? renderer.defaultSize() : QSize();
    if (size)
        *size = natural;
    if (natural.isEmpty())
        return QImage();

    QSize target = natural;
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        target = natural.scaled(requestedSize, Qt::KeepAspectRatio);
    else if (requestedSize.width() > 0)
        target = QSize(requestedSize.width(), qMax(1, qRound(qreal(natural.height()) * requestedSize.width() / natural.width())));
    else if (requestedSize.height() > 0)
        target = QSize(qMax(1, qRound(qreal(natural.width()) * requestedSize.height() / natural.height())), requestedSize.height());

    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace orvanel
