#include "interfaceactions.h"

#include "interfaceautomation.h"

#include "inputbindingmodel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWindow>

namespace orvanel::selftest::actions {

bool press(QObject *window, const QString &name)
{
    return scrollAndClickItem(window, name, int(PointerMode::Press));
}

bool release(QObject *window, const QString &name)
{
    return scrollAndClickItem(window, name, int(PointerMode::Release));
}

bool click(QObject *window, const QString &name)
{
    return press(window, name) && release(window, name);
}

void keyTap(QObject *window, int key, const QString &text, quint32 nativeScanCode)
{
    if (!window)
        return;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, nativeScanCode, 0, 0, text);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, nativeScanCode, 0, 0, text);
    QCoreApplication::sendEvent(window, &up);
}

std::optional<QVariant> invoke(QObject *window, const char *function, const QVariantList &arguments)
{
    if (!window || arguments.size() > 3)
        return std::nullopt;
    QVariant result;
    const auto argument = [&arguments](qsizetype i) { return i < arguments.size() ? arguments.at(i) : QVariant(); };
    bool called = false;
    switch (arguments.size()) {
    case 0:
        called = QMetaObject::invokeMethod(window, function, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result));
        break;
    case 1:
        called = QMetaObject::invokeMethod(window, function, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result),
                                           Q_ARG(QVariant, argument(0)));
        break;
    case 2:
        called = QMetaObject::invokeMethod(window, function, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result),
                                           Q_ARG(QVariant, argument(0)), Q_ARG(QVariant, argument(1)));
        break;
    default:
        called = QMetaObject::invokeMethod(window, function, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result),
                                           Q_ARG(QVariant, argument(0)), Q_ARG(QVariant, argument(1)),
                                           Q_ARG(QVariant, argument(2)));
        break;
    }
    if (!called)
        return std::nullopt;
    return result;
}

bool capture(QObject *window, const QString &path)
{
    return captureWindow(window, path);
}

bool editingSessionClosed(const InputBindingModel &model)
{
    const CoreInputSession &session = model.inputSession();
    return !session.runningCore() && !session.client().attachedCore() && !session.client().serviceRunning()
           && !model.regionalCopyRunning();
}

bool modelReady(const InputBindingModel &model)
{
    return model.available() && !model.busy();
}

} // namespace orvanel::selftest::actions
