#include "keyboardcapture.h"

#include "inputbindingmodel.h"
#include "keyusage.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace orvanel {

namespace {

constexpr int kLearningTimeoutMs = 10000;

// Scan codes and Qt key codes name keys in two ranges that never meet.
quint64 identityOf(const QKeyEvent &event)
{
    return event.nativeScanCode() != 0 ? quint64(event.nativeScanCode()) : quint64(uint(event.key())) + (1ull << 32);
}

uint usageOf(const QKeyEvent &event)
{
    return keys::keyUsage(QGuiApplication::platformName(), event.nativeScanCode(), event.key());
}

} // namespace

KeyboardCapture::KeyboardCapture(InputBindingModel *model, QObject *watched)
    : QObject(watched)
    , model(model)
{
    learningTimeout.setSingleShot(true);
    learningTimeout.setInterval(kLearningTimeoutMs);
    connect(&learningTimeout, &QTimer::timeout, model, &InputBindingModel::cancelLearning);
    connect(model, &InputBindingModel::changed, this, &KeyboardCapture::followListening);
    watched->installEventFilter(this);
}

KeyboardCapture::~KeyboardCapture()
{
    // Off the window's filters before the members go: QObject's destructor takes it off only after
    // them, and an event the window receives meanwhile would reach a half-destroyed filter.
    if (QObject *watched = parent())
        watched->removeEventFilter(this);
}

void KeyboardCapture::attachToEditorHosts(InputBindingModel *model, QObject *context)
{
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, context, [model](QWindow *focus) {
        if (!focus || !focus->property("inputEditorHost").toBool() || focus->property("captureAttached").toBool())
            return;
        new KeyboardCapture(model, focus);
        focus->setProperty("captureAttached", true);
    });
}

void KeyboardCapture::followListening()
{
    // Started once per learning: whatever happens meanwhile, it ends 10 seconds after it began.
    if (!model->listening())
        learningTimeout.stop();
    else if (!learningTimeout.isActive())
        learningTimeout.start();
}

bool KeyboardCapture::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    const bool listening = model->listening();
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        if (!model->aimTestFocused()) {
            model->cancelLearning();
            model->resetLiveRuntime();
        }
        pressedKeys.clear();
        swallowedKeys.clear();
        return false;
    case QEvent::ShortcutOverride:
        // Accepted, the shortcut does not fire and the key arrives as a key press.
        if (!listening)
            return false;
        event->accept();
        return true;
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        const quint64 id = identityOf(*key);
        if (!key->isAutoRepeat())
            model->injectKey(usageOf(*key), false);
        const bool filtered = listening || swallowedKeys.contains(id);
        if (!key->isAutoRepeat()) {
            pressedKeys.remove(id);
            swallowedKeys.remove(id);
        }
        return filtered;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const quint64 id = identityOf(*key);
        const bool wasDown = pressedKeys.contains(id);
        pressedKeys.insert(id);
        if (!key->isAutoRepeat() && !wasDown)
            model->injectKey(usageOf(*key), true);
        if (!listening)
            return swallowedKeys.contains(id);
        swallowedKeys.insert(id);
        if (key->isAutoRepeat() || wasDown)
            return true;
        if (key->key() == Qt::Key_Escape)
            model->cancelLearning();
        else if (model->realCore())
            model->capturePhysicalKey(usageOf(*key));
        else if (!model->captureKey(keys::previewKeyName(key->key())))
            model->rejectKey();
        key->accept();
        return true;
    }
    default:
        return false;
    }
}

} // namespace orvanel
