/*
 * Runs key learning and the aim-test keyboard handling of the binding model. beginLearning sets
 * m_listening and, with a real core, records the action, its binding index and a JSON snapshot of
 * the document. capturePhysicalKey binds only while the selection and document still match that
 * snapshot and the session runs; captureKey covers the case without a real core by writing the
 * row's key directly. eventFilter tracks held Ctrl keys on the aim-test window to switch tuning,
 * and updateAimTestTuning then clears the live preview state and moves focus.
 */
#include "inputbindingmodel.h"

#include "inputnames.h"
#include "live_input_state.h"
#include "monotonic_clock.h"

#include <QKeyEvent>
#include <QRegularExpression>

namespace orvanel {

namespace {

// Stored untranslated; the pages translate it when they show it.
const char *const kRefusedKey = QT_TRANSLATE_NOOP("Orvanel", "This key is unavailable. Try another key; Esc cancels.");

} // namespace

void InputBindingModel::beginLearning()
{
    // Learning needs a selected row, and with a real core that row must also accept a key;
    // otherwise nothing changes and no signal is sent.
    if (!selectedRow() || (realCore() && !canSetKey()))
        return;
    // Device learning is stopped before key learning starts.
    abandonDeviceLearning();
    learningActionId = m_selectedId;
    if (realCore()) {
        learningBindingIndex = keyBindingIndex(m_selectedId);
        // The snapshot lets capturePhysicalKey drop the capture if the document was edited in
        // between.
        learningSnapshot = session.document().toJson();
    } else {
        learningBindingIndex = -1;
        learningSnapshot.clear();
    }
    m_keyCaptureHint.clear();
    m_listening = true;
    emit changed();
}

void InputBindingModel::cancelLearning()
{
    if (realCore())
        abandonDeviceLearning();
    learningActionId.clear();
    learningSnapshot.clear();
    m_keyCaptureHint.clear();
    // changed is emitted only when listening really stops, so a second cancel stays silent.
    if (m_listening) {
        m_listening = false;
        emit changed();
    }
}

bool InputBindingModel::captureKey(const QString &key)
{
    BindingRow *row = selectedRow();
    // This path is only for the case without a real core; physical keys with a real core go
    // through capturePhysicalKey.
    if (realCore() || !row || !m_listening)
        return false;
    static const QRegularExpression single(QStringLiteral("^[A-Z0-9]$"));
    static const QStringList named = {QStringLiteral("Space"), QStringLiteral("Enter"), QStringLiteral("Left"),
                                      QStringLiteral("Right"), QStringLiteral("Up"),    QStringLiteral("Down")};
    // Accepts one uppercase letter or digit such as "A" or "7", or one of the six names; "a" or
    // "F1" returns false and listening goes on.
    if (!single.match(key).hasMatch() && !named.contains(key))
        return false;
    row->key = key;
    m_listening = false;
    emit changed();
    return true;
}

bool InputBindingModel::capturePhysicalKey(uint usage)
{
    if (!realCore() || !m_listening)
        return false;
    // A changed selection, a document edited since beginLearning, or a stopped session makes the
    // capture stale, so learning is cancelled without binding.
    if (m_selectedId != learningActionId || session.document().toJson() != learningSnapshot || !session.isRunning()) {
        cancelLearning();
        return false;
    }
    // Usage 0 is never bound; a bind the session refuses falls through to the hint below.
    if (usage != 0 && session.bindPhysicalKey(m_selectedId, learningBindingIndex, usage, learningDirection)) {
        cancelLearning();
        emit bindingCaptured();
        return true;
    }
    // If listening ended during the failed bind, no hint is set.
    if (!m_listening)
        return false;
    m_keyCaptureHint = QString::fromLatin1(kRefusedKey);
    emit changed();
    return false;
}

void InputBindingModel::rejectKey()
{
    if (!m_listening)
        return;
    // The hint is shown while learning stays active, so the user can press another key.
    m_keyCaptureHint = QString::fromLatin1(kRefusedKey);
    emit changed();
}

void InputBindingModel::injectKey(uint usage, bool pressed)
{
    // No key reaches the live preview while learning, while a real core learns a device, or while
    // the aim test is tuned; usage 0 is ignored.
    if (usage == 0 || m_listening || (realCore() && deviceLearning()) || aimTestTuning())
        return;
    syncLiveRuntime(usage, pressed ? 1 : 0);
    emit observationChanged();
}

void InputBindingModel::setEditorFocus(bool focused)
{
    // Losing focus always ends learning; the live input follows the focus only with a real core.
    if (!focused)
        cancelLearning();
    if (realCore())
        session.live().setFocused(focused);
}

bool InputBindingModel::eventFilter(QObject *watched, QEvent *event)
{
    // Only key events of the aim-test window are handled; every other event passes through
    // untouched.
    if (aimTestWindow.isNull() || watched != aimTestWindow.data()
        || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool press = event->type() == QEvent::KeyPress;
    // Other keys are consumed only while Ctrl tuning is held and no modal is open. Presses of
    // Escape, W, S, Up and Down emit their shortcut pair; other presses and all releases are
    // swallowed without effect.
    if (key->key() != Qt::Key_Control) {
        if (!aimTestTuningHeld || aimTestModal)
            return false;
        if (press) {
            switch (key->key()) {
            case Qt::Key_Escape:
                emit aimTestShortcut(0, 0);
                break;
            case Qt::Key_W:
                emit aimTestShortcut(1, 1);
                break;
            case Qt::Key_S:
                emit aimTestShortcut(1, -1);
                break;
            case Qt::Key_Up:
                emit aimTestShortcut(2, 1);
                break;
            case Qt::Key_Down:
                emit aimTestShortcut(2, -1);
                break;
            default:
                break;
            }
        }
        return true;
    }
    // An auto-repeated release would remove the key from the held set and end tuning in the middle
    // of a hold.
    if (key->isAutoRepeat())
        return true;
    // Both Ctrl keys count on their own: tuning lasts until the last one is released.
    const int id = key->nativeScanCode() != 0 ? int(key->nativeScanCode()) : int(Qt::Key_Control);
    // previous is read before the held set changes, so updateAimTestTuning can tell whether tuning
    // flipped.
    const bool previous = aimTestTuning();
    // The aim shown while tuning is where it pointed when tuning began.
    if (press && !previous)
        aimTestFrozenPosition = aimPosition();
    if (press)
        aimTestHeldKeys.insert(id);
    else
        aimTestHeldKeys.remove(id);
    // Pressing left Ctrl, then right Ctrl, then releasing left leaves one id in the set, so tuning
    // stays on until right is released.
    aimTestTuningHeld = !aimTestHeldKeys.isEmpty();
    updateAimTestTuning(previous);
    return true;
}

void InputBindingModel::updateAimTestTuning(bool previous)
{
    // Nothing happens unless the tuning state actually flipped and the test window still exists.
    if (aimTestWindow.isNull() || aimTestTuning() == previous)
        return;
    // Game input counts as captured while tuning; afterwards every button starts from released,
    // so one held through the change does not fire.
    if (liveState)
        liveState->set_captured(aimTestTuning(), harlix::monotonic_nanoseconds(), false);
    previewActions.clear();
    livePushedValues.clear();
    liveAccumulated.clear();
    // Every kind-1 element of the runtime's devices is marked again, so feedLiveRuntime ignores it
    // until it reads as released.
    for (auto it = liveDeviceIds.cbegin(); it != liveDeviceIds.cend(); ++it) {
        if (const protocol::InputDevice *device = session.live().device(it.key())) {
            for (const protocol::InputElement &element : device->elements()) {
                if (element.kind() == 1)
                    liveButtonKeys.insert(QString::number(it.key()) + QLatin1Char('/') + InputNames::elementKey(element));
            }
        }
    }
    // Live input is focused only while the test is focused and not tuning; losing it cancels
    // learning as setEditorFocus does.
    const bool focused = aimTestFocused() && !aimTestTuning();
    if (!focused)
        cancelLearning();
    if (realCore())
        session.live().setFocused(focused);
    emit aimTestChanged();
    emit observationChanged();
}

} // namespace orvanel
