/*
 * Turns item names into synthetic mouse events. findNamedItem walks the visual tree, and
 * scrollAndClickItem looks for the item in the given window, then in any Qt Quick window. For
 * presses it scrolls ancestors that have contentY and contentHeight, then sends move, press or
 * release events at the item's centre through sendMouse. Press and release are separate calls, so
 * a click looks the name up twice, and each event goes to whichever window holds the item at that
 * moment. releaseOutsideItem ends an earlier press away from the item, and captureWindow grabs and
 * saves a frame.
 */
#include "interfaceautomation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvanel::selftest {
namespace {

const QPoint kOutsidePoint(12, 100);

// Halves away from zero, held to the range of int.
int roundedCoordinate(qreal value)
{
    const qreal rounded = std::round(value);
    // Clamping before the cast keeps an out-of-range value from overflowing int; 2.5 becomes 3 and
    // -2.5 becomes -3.
    return int(std::clamp(rounded, qreal(INT_MIN), qreal(INT_MAX)));
}

QQuickItem *itemInWindow(QQuickWindow *window, const QString &name)
{
    return window && window->contentItem() ? findNamedItem(window->contentItem(), name) : nullptr;
}

void sendMouse(QQuickWindow *window, QEvent::Type type, const QPointF &scenePosition, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // Only the global position needs integers, because mapToGlobal takes a QPoint. The local and
    // scene positions keep their fractions and are equal, since the event goes to the window
    // itself.
    const QPoint global = window->mapToGlobal(
        QPoint(roundedCoordinate(scenePosition.x()), roundedCoordinate(scenePosition.y())));
    QMouseEvent event(type, scenePosition, scenePosition, QPointF(global), button, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(window, &event);
}

// Scrolls each scrollable ancestor, innermost first, by the least amount that keeps the item's
// centre a margin away from the ancestor's visible edges, never past the content.
void scrollIntoView(QQuickItem *item)
{
    const QPointF centre(item->width() / 2, item->height() / 2);
    for (QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        const QVariant contentY = ancestor->property("contentY");
        const QVariant contentHeight = ancestor->property("contentHeight");
        if (!contentY.isValid() || !contentHeight.isValid())
            continue;
        const qreal y = item->mapToItem(ancestor, centre).y();
        const qreal height = ancestor->height();
        // The margin is half the item plus 4, capped at half the viewport so the two bounds cannot
        // cross. For a 40-high item in a 300-high view, the margin is 24 and the centre must stay
        // between 24 and 276.
        const qreal margin = std::min(height / 2, item->height() / 2 + 4);
        qreal delta = 0;
        // With the centre at y=10, delta is -14, so contentY drops by 14 and the centre moves to
        // 24.
        if (y < margin)
            delta = y - margin;
        else if (y > height - margin)
            delta = y - height + margin;
        else
            continue;
        if (delta == 0)
            continue;
        const qreal largest = std::max<qreal>(0, contentHeight.toReal() - height);
        // The clamp to [0, contentHeight - height] means content shorter than its viewport gets a
        // largest of 0 and does not scroll. Outer ancestors are measured after the inner ones have
        // scrolled, hence innermost first.
        ancestor->setProperty("contentY", std::clamp(contentY.toReal() + delta, qreal(0), largest));
    }
}

} // namespace

QQuickItem *findNamedItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findNamedItem(child, name))
            return found;
    }
    return nullptr;
}

bool scrollAndClickItem(QObject *window, const QString &name, int mode)
{
    QQuickWindow *target = qobject_cast<QQuickWindow *>(window);
    QQuickItem *item = itemInWindow(target, name);
    if (!item) {
        // The target is reset so that events go only to a window found to hold the item; if none
        // does, the check below returns before any send.
        target = nullptr;
        const QList<QWindow *> windows = QGuiApplication::allWindows();
        for (QWindow *candidate : windows) {
            auto *quickWindow = qobject_cast<QQuickWindow *>(candidate);
            if ((item = itemInWindow(quickWindow, name))) {
                target = quickWindow;
                break;
            }
        }
    }
    if (!item || !item->isVisible()) {
        qWarning() << "Pointer target is missing or hidden:" << name;
        return false;
    }

    const auto pointerMode = PointerMode(mode);
    // Release does not scroll, so it hits the point where the press scrolled the item.
    if (pointerMode == PointerMode::Press || pointerMode == PointerMode::DoubleClick)
        scrollIntoView(item);
    const QPointF scenePosition = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    switch (pointerMode) {
    case PointerMode::Release:
        sendMouse(target, QEvent::MouseButtonRelease, scenePosition, Qt::LeftButton, Qt::NoButton);
        break;
    case PointerMode::Press:
        sendMouse(target, QEvent::MouseMove, scenePosition, Qt::NoButton, Qt::NoButton);
        sendMouse(target, QEvent::MouseButtonPress, scenePosition, Qt::LeftButton, Qt::LeftButton);
        break;
    case PointerMode::DoubleClick:
        sendMouse(target, QEvent::MouseMove, scenePosition, Qt::NoButton, Qt::NoButton);
        sendMouse(target, QEvent::MouseButtonDblClick, scenePosition, Qt::LeftButton, Qt::LeftButton);
        break;
    case PointerMode::Hover:
    default:
        sendMouse(target, QEvent::MouseMove, scenePosition, Qt::NoButton, Qt::NoButton);
        break;
    }
    return true;
}

void releaseOutsideItem(QObject *window, const QString &name)
{
    QQuickWindow *target = qobject_cast<QQuickWindow *>(window);
    if (!target)
        return;
    if (!name.isEmpty()) {
        const QList<QWindow *> windows = QGuiApplication::allWindows();
        for (QWindow *candidate : windows) {
            auto *quickWindow = qobject_cast<QQuickWindow *>(candidate);
            if (itemInWindow(quickWindow, name)) {
                target = quickWindow;
                break;
            }
        }
    }
    // The move reports the left button still held, like a drag, before the release at the same
    // point.
    sendMouse(target, QEvent::MouseMove, QPointF(kOutsidePoint), Qt::NoButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, QPointF(kOutsidePoint), Qt::LeftButton, Qt::NoButton);
}

bool clickNamedItem(QObject *window, const QString &name)
{
    return scrollAndClickItem(window, name, int(PointerMode::Press))
        && scrollAndClickItem(window, name, int(PointerMode::Release));
}

bool captureWindow(QObject *window, const QString &path)
{
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    if (!quickWindow || path.isEmpty())
        return false;
    // save picks the format from the path's suffix and returns false when the image cannot be
    // written.
    return quickWindow->grabWindow().save(path);
}

} // namespace orvanel::selftest
