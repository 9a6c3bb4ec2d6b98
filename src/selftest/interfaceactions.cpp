/*
 * Wraps the lower-level automation calls for the binding editor scenarios. Pointer actions pass a
 * PointerMode to scrollAndClickItem, and key taps send a press and release pair straight to the
 * window. invoke finds a method by name through the meta-object and calls it directly;
 * pageStackBusy builds on invoke, and capture builds on captureWindow. The two model readings only
 * query InputBindingModel and its session, and no state is kept between calls.
 */
#include "interfaceactions.h"

#include "interfaceautomation.h"

#include "inputbindingmodel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMetaObject>
#include <QWindow>

#include <array>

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
    // The && short-circuits, so a failed press on a missing or hidden item sends no release. The
    // release does not scroll, so it lands where the press left the item.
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
    constexpr qsizetype kMaxArguments = 4;
    if (!window || arguments.size() > kMaxArguments)
        return std::nullopt;
    // A QML function takes and returns QVariant; a slot such as a popup's open() returns nothing,
    // so the result is asked for only where there is one. Arguments go only to QVariant parameters.
    const auto takesVariants = [&arguments](const QMetaMethod &candidate) {
        if (candidate.parameterCount() != arguments.size())
            return false;
        for (int i = 0; i < candidate.parameterCount(); ++i) {
            if (candidate.parameterMetaType(i) != QMetaType::fromType<QVariant>())
                return false;
        }
        return true;
    };
    const QMetaObject *meta = window->metaObject();
    QMetaMethod method;
    // Searching from the highest index down makes a method of the most derived class, such as the
    // QML component's own function, win over a base-class method with the same name and signature.
    for (int index = meta->methodCount() - 1; index >= 0; --index) {
        const QMetaMethod candidate = meta->method(index);
        if (candidate.name() == function && takesVariants(candidate)) {
            method = candidate;
            break;
        }
    }
    if (!method.isValid())
        return std::nullopt;
    QVariant result;
    QVariantList values = arguments;
    // Unused slots stay default-constructed, so one four-argument call covers zero to four
    // arguments. Q_ARG points into values, so that local copy must live until the invoke call.
    std::array<QGenericArgument, kMaxArguments> passed{};
    for (qsizetype i = 0; i < values.size(); ++i)
        passed[i] = Q_ARG(QVariant, values[i]);
    const bool returns = method.returnMetaType() != QMetaType::fromType<void>();
    // A void method gets an empty return argument; result then stays an invalid QVariant and is
    // returned as a present but empty value.
    const QGenericReturnArgument answer = returns ? Q_RETURN_ARG(QVariant, result) : QGenericReturnArgument();
    if (!method.invoke(window, Qt::DirectConnection, answer, passed[0], passed[1], passed[2], passed[3]))
        return std::nullopt;
    return result;
}

bool pageStackBusy(QObject *window)
{
    const std::optional<QVariant> busy = invoke(window, "pageStackBusy");
    // An absent result (a window without the function) and a false result both read as not busy.
    return busy && busy->toBool();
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
