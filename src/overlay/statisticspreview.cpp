#include "statisticspreview.h"

#include <QPainter>

namespace orvanel {

StatisticsPreview::StatisticsPreview(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

StatisticsPreview::~StatisticsPreview() = default;

void StatisticsPreview::setPreferences(const QVariantMap &preferences)
{
    // Not compared with the old map: the page writes it again to repaint translated labels.
    m_preferences = preferences;
    m_rendered = renderStatistics(m_preferences, previewStatistics());
    if (m_rendered.image.isNull())
        setImplicitSize(0, 0);
    else
        setImplicitSize(m_rendered.width, m_rendered.height);
    update();
    emit preferencesChanged();
}

void StatisticsPreview::paint(QPainter *painter)
{
    const QImage &image = m_rendered.image;
    if (image.isNull())
        return;
    // The image is painted at up to four times the logical size; it is drawn reduced.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, m_rendered.width, m_rendered.height), image, QRectF(image.rect()));
}

StatisticsValues previewStatistics()
{
    StatisticsValues values;
    values.fps = 59.9;
    values.speed = 100.0;
    values.memory = 384.0;
    values.cpu = 126.0;
    values.frameIntervals = {16.6, 16.8, 16.5, 16.7, 16.7, 17.1, 16.5, 16.8, 16.6, 22.4,
                             17.2, 16.7, 16.5, 16.8, 16.6, 16.7, 16.9, 16.5, 16.7, 16.8};
    return values;
}

} // namespace orvanel
