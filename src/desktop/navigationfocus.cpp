#include "navigationfocus.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace orvanel {

NavigationFocus::NavigationFocus(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

NavigationFocus::~NavigationFocus()
{
    // Off the application's filters before the members go: QObject's destructor takes it off only
    // after them, and an event sent meanwhile would reach a half-destroyed filter.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool NavigationFocus::eventFilter(QObject *watched, QEvent *event)
{
    // Runs for every event of the process: read the type (and the key) and nothing else.
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            setKeyboardActive(true);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setKeyboardActive(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void NavigationFocus::setKeyboardActive(bool active)
{
    if (m_keyboardActive == active)
        return;
    m_keyboardActive = active;
    emit keyboardActiveChanged();
}

} // namespace orvanel
