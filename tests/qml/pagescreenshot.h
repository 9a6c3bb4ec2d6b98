#pragma once

// Shared by the package pages' screenshot tests: the looks each page is pictured in, where
// pictures go, and whether a colour is drawn inside an item (text is anti-aliased, so a pixel
// close to the colour counts).

#include "kitfixture.h"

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

inline void addLookColumns()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("window");
}

// The rows of a screenshot table: both schemes and both languages, at a small and a large window.
inline void addLooks()
{
    addLookColumns();
    QTest::newRow("light en small") << "Silver fox" << "en" << QSize(960, 600);
    QTest::newRow("dark zh_CN large") << "Graphite" << "zh_CN" << QSize(2560, 1440);
}

// The rows of a dialog's screenshot table: each scheme in each language, at the smallest window
// the dialog must fit and at a large one.
inline void addLooks(QSize minimum)
{
    addLookColumns();
    QTest::newRow("light en minimum") << "Silver fox" << "en" << minimum;
    QTest::newRow("dark zh_CN large") << "Graphite" << "zh_CN" << QSize(2560, 1440);
    QTest::newRow("dark en minimum") << "Graphite" << "en" << minimum;
    QTest::newRow("light zh_CN large") << "Silver fox" << "zh_CN" << QSize(2560, 1440);
}

// Puts the current row's scheme and language on the fixture and, when its window exists, gives
// the window the row's size. Returns that size, or an empty size when the language's catalogue
// could not be loaded.
inline QSize applyLook(KitFixture &kit)
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, window);
    kit.settings().setTheme(scheme);
    if (!kit.translations().setLocale(language))
        return {};
    if (kit.window())
        kit.window()->resize(window);
    return window;
}

// The window as drawn now, kept under path(name); a null image when it could not be kept.
inline QImage grab(KitFixture &kit, const QString &name)
{
    const QImage image = kit.window()->grabWindow();
    return image.save(path(name)) ? image : QImage();
}

} // namespace pagescreenshot
