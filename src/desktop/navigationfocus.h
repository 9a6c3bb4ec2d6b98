#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvanel {

// Tells QML whether the user is moving through the interface with the keyboard: Tab or
// Backtab turns it on, a mouse-button press or the start of a touch turns it off. Controls
// draw their keyboard focus frames only while it is on.
class NavigationFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool keyboardActive READ keyboardActive NOTIFY keyboardActiveChanged)

public:
    // Installs itself as an event filter on the application object, so it sees the events of
    // every object in the process.
    explicit NavigationFocus(QObject *parent = nullptr);
    ~NavigationFocus() override;

    bool keyboardActive() const { return m_keyboardActive; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void keyboardActiveChanged();

private:
    void setKeyboardActive(bool active);

    bool m_keyboardActive = false;
};

} // namespace orvanel
