#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

namespace orvanel {

class InputBindingModel;

// Feeds one window's keys to the binding editor: every physical press and release goes to the live
// runtime, and while a key is being learned the next fresh press is bound (or refused) and the
// keys are kept from the interface until they are released. Each capture ends learning 10 seconds
// after it began. Its parent is the watched window.
class KeyboardCapture : public QObject
{
public:
    KeyboardCapture(InputBindingModel *model, QObject *watched);
    ~KeyboardCapture() override;

    // From now on, whenever the focus moves to a window whose "inputEditorHost" property is true
    // and whose "captureAttached" is not, that window gets a capture and its "captureAttached" is
    // set. The connection lasts as long as `context`, which must not outlive `model` (the model
    // itself will do).
    static void attachToEditorHosts(InputBindingModel *model, QObject *context);

    // Tests shorten the learning timeout.
    void setLearningTimeoutMs(int milliseconds) { learningTimeout.setInterval(milliseconds); }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followListening();

    InputBindingModel *model;
    QSet<quint64> pressedKeys;
    QSet<quint64> swallowedKeys;
    QTimer learningTimeout;
};

} // namespace orvanel
