#pragma once

// What the card controls' tests do in a scene that holds the card editor stand-in.

#include "cardeditorstub.h"
#include "shellfixture.h"

#include <QQuickItem>
#include <QTest>

#include <algorithm>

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
    clickItem(item);
}

// Whether every racing card group under `item` shows its content complete: an expanded group
// builds its controls over the frames after it expands.
inline bool groupsBuilt(QQuickItem *item)
{
    if (!item)
        return true;
    const QVariant built = item->property("built");
    if (built.isValid() && !built.toBool())
        return false;
    const QList<QQuickItem *> children = item->childItems();
    return std::all_of(children.begin(), children.end(), [](QQuickItem *child) { return groupsBuilt(child); });
}

// Waits until the groups under `root` are built; `root` itself, or null when they do not finish.
inline QQuickItem *whenBuilt(QQuickItem *root)
{
    return root && QTest::qWaitFor([root] { return groupsBuilt(root); }) ? root : nullptr;
}

} // namespace cardstub
