#pragma once

// Shared by the package pages' screenshot tests: where pictures go, and whether a colour is
// drawn inside an item (text is anti-aliased, so a pixel close to the colour counts).

#include <QColor>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

namespace pagescreenshot {

inline bool colourIn(const QImage &image, QQuickItem *item, const QColor &colour, QRectF box)
{
    for (int x = int(box.left()); x < int(box.right()); ++x) {
        for (int y = int(box.top()); y < int(box.bottom()); ++y) {
            const QColor pixel = image.pixelColor(item->mapToScene(QPointF(x, y)).toPoint());
            if (qAbs(pixel.red() - colour.red()) <= 12 && qAbs(pixel.green() - colour.green()) <= 12
                && qAbs(pixel.blue() - colour.blue()) <= 12)
                return true;
        }
    }
    return false;
}

// <build>/screenshots/<name>-<data tag>.png
inline QString path(const QString &name)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + "/" + name + "-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + ".png";
}

} // namespace pagescreenshot
