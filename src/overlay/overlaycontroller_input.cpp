// The overlay's input: the focus handover, the events of the ring delivered to the scene as a
// window would receive them, key learning for the binding editor, and the QML entry to it.
#include "overlaycontroller.h"

#include "overlayinput.h"
#include "overlayscene.h"

#include "inputeditor/inputbindingmodel.h"
#include "session/gamecoreclient.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

namespace orvanel {

Q_DECLARE_LOGGING_CATEGORY(lcOverlay)

namespace {

using namespace overlayinput;

bool tracing()
{
    return qEnvironmentVariableIsSet("ORVANEL_OVERLAY_TRACE");
}

// Depth first, the item itself before its children.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

void OverlayController::handOverFocus(quint32 focusWord)
{
    // A nonzero word means the overlay holds input focus; the window gets FocusIn so Qt Quick
    // items accept keys, and the live session is focused only with a real core.
    focus = focusWord;
    const bool realCore = inputBindingModel && inputBindingModel->realCore();
    if (focusWord != 0) {
        if (realCore)
            inputBindingModel->inputSession().live().setFocused(true);
        QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(scene->window(), &focusIn);
    } else {
        // Losing focus cancels any key learning first, so no half-learned binding stays pending
        // while the overlay cannot take keys.
        if (inputBindingModel)
            inputBindingModel->cancelLearning();
        if (realCore)
            inputBindingModel->inputSession().live().setFocused(false);
        QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(scene->window(), &focusOut);
    }
}

void OverlayController::injectInput(const harlix::overlay_event &event)
{
    if (!scene)
        return;
    // Moves without a held button are not traced, so plain hovering does not flood the log; drags
    // still are.
    if (tracing() && !(event.kind == kPointerMove && buttons == Qt::NoButton))
        qCInfo(lcOverlay) << "Overlay event" << event.kind << event.code << event.flags << event.x << event.y;
    QQuickWindow *window = scene->window();
    const Qt::KeyboardModifiers keyboard = modifiers(event.flags);

    switch (event.kind) {
    case kPointerMove:
    case kPointerButton: {
        // Example: a 1280x720 viewport with a 1216x656 panel puts the panel at 32,32, so the
        // core's point 100,50 becomes 68,18 in the scene. The position is kept for later wheel
        // events.
        pointer = scenePosition(event.x, event.y, viewport, panelSize);
        QEvent::Type type = QEvent::MouseMove;
        Qt::MouseButton eventButton = Qt::NoButton;
        if (event.kind == kPointerButton) {
            eventButton = button(event.code);
            if (eventButton == Qt::NoButton)
                return; // an unknown button: the pointer has moved, nothing else
            if (event.flags & kPressed) {
                // The held buttons accumulate here, so later move events carry them and drags
                // work.
                buttons |= eventButton;
                // A press with the double-click flag is sent as a double click.
                type = (event.flags & kDoubleClick) ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
            } else {
                buttons &= ~eventButton;
                type = QEvent::MouseButtonRelease;
            }
        }
        // The overlay window shows only the panel, so the local and scene positions are the same
        // point.
        QMouseEvent mouse(type, pointer, pointer, eventButton, buttons, keyboard, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(window, &mouse);
        if (event.kind == kPointerButton && tracing())
            traceButton();
        return;
    }
    case kWheel: {
        // The event's x and y carry the angle delta; the pixel delta stays zero and the position
        // is the last pointer.
        QWheelEvent wheel(pointer, pointer, QPoint(0, 0), QPoint(event.x, event.y), buttons, keyboard, Qt::NoScrollPhase,
                          false, Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(window, &wheel);
        return;
    }
    case kKey:
        injectKey(event);
        return;
    default:
        return;
    }
}

void OverlayController::injectKey(const harlix::overlay_event &event)
{
    const bool listening = inputBindingModel && inputBindingModel->listening();
    // Releases and all keys while not listening go to the scene; see routeKey for the rest.
    switch (routeKey(event.code, event.flags, listening)) {
    case KeyRoute::Drop:
        return;
    case KeyRoute::Capture:
        // The capture's own refusal is all the feedback: the overlay adds nothing.
        if (inputBindingModel->realCore()) {
            // A real core learns the raw usage; otherwise only a letter or digit has a name, and
            // any other key is consumed without effect.
            inputBindingModel->capturePhysicalKey(event.code);
        } else if (const QString name = learnedKeyName(event.code); !name.isEmpty()) {
            inputBindingModel->captureKey(name);
        }
        return;
    case KeyRoute::Deliver:
        break;
    }
    const KeyTranslation key = translateKey(event.code, event.flags);
    Qt::KeyboardModifiers keyboard = modifiers(event.flags);
    // Keypad keys share the main row's Qt keys, so the keypad modifier tells them apart.
    if (key.keypad)
        keyboard |= Qt::KeypadModifier;
    QKeyEvent keyEvent((event.flags & kPressed) ? QEvent::KeyPress : QEvent::KeyRelease, key.key, keyboard, key.text,
                       (event.flags & kAutoRepeat) != 0, 1);
    QCoreApplication::sendEvent(scene->window(), &keyEvent);
}

void OverlayController::traceButton()
{
    // Looks up the binding entry button by object name and logs its state, position and the focus
    // word.
    QQuickItem *item = findItem(scene ? scene->root() : nullptr, QStringLiteral("overlayOpenBindings"));
    if (!item)
        return;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    qCInfo(lcOverlay) << "Overlay button" << (item->isEnabled() ? "true" : "false") << centre
                      << item->property("pressed") << (activeCore ? activeCore->state() : QString()) << "focus"
                      << focus;
}

bool OverlayController::openBindings()
{
    if (tracing())
        qCInfo(lcOverlay) << "Overlay bindings entry" << gameId();
    if (!activeCore || !inputBindingModel)
        return false;
    const QString game = gameId();
    InputBindingModel &model = *inputBindingModel;
    // The model may already hold the overlay's game from an earlier opening.
    const bool holdsGame = model.gameId() == game;
    // With a real core its session talks to the running core; without one the preview rows are
    // loaded; or there are unsaved changes, which are kept.
    const bool ready = model.available() || model.dirty();
    // A model holding this game with a live session, loaded rows or unsaved changes is reused as
    // it is.
    if (ready && holdsGame) {
        if (model.realCore())
            model.inputSession().live().setFocused(true);
        errorText.clear();
        emit changed();
        return true;
    }
    // Unsaved changes for another game block the switch rather than being thrown away.
    if (model.dirty()) {
        errorText = tr("Finish the existing binding changes before editing another game.");
        emit changed();
        return false;
    }
    // Otherwise the overlay's game is loaded; focus follows only when that succeeds.
    if (model.openPreview(game)) {
        if (model.realCore())
            model.inputSession().live().setFocused(true);
        errorText.clear();
        emit changed();
        return true;
    }
    errorText = model.coreError();
    // An empty core error gets a generic message, so the panel always has text to show.
    if (errorText.isEmpty())
        errorText = tr("The input editor is busy; try again shortly.");
    qCWarning(lcOverlay).noquote() << "Overlay input entry" << game << activeCore->state() << errorText;
    emit changed();
    return false;
}

} // namespace orvanel
