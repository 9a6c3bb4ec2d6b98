#pragma once

// What the card controls' tests do in a scene that holds the card editor stand-in.

#include "cardeditorstub.h"
#include "shellfixture.h"

#include <QQuickItem>
#include <QTest>

namespace cardstub {

// Runs JavaScript in a test scene whose root declares `function run(source) { return eval(source) }`
// (the stand-in is in scope as `editor`); the result as plain variants.
inline QVariant run(QQuickItem *root, const QByteArray &source)
{
    return plain(call(root, "run", {QString::fromUtf8(source)}));
}

// The stand-in's log of the calls that changed the card, as JSON.
inline QByteArray calls(QQuickItem *root)
{
    return run(root, "editor.log()").toString().toUtf8();
}

inline void click(QQuickItem *item)
{
    QVERIFY(item);
    QTest::mouseClick(item->window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace cardstub
