/*
 * Reaches the package objects and the install dialog only through Qt's meta-object system. Each
 * call is by name with a direct connection, so it runs in the calling thread before returning.
 */
#include "packagelinks.h"

#include "timedcheck.h"

#include <QObject>
#include <QUrl>
#include <QVariant>

namespace orvanel::selftest {

QObject *installDialogOf(QObject *window)
{
    // The object named "installDialog" is tried first; failing that, the first descendant
    // declaring packageDialog() supplies the dialog.
    if (QObject *dialog = findDescendant(window, QStringLiteral("installDialog")))
        return dialog;
    if (!window)
        return nullptr;
    const QList<QObject *> objects = window->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (object->metaObject()->indexOfMethod("packageDialog()") < 0)
            continue;
        QVariant dialog;
        QMetaObject::invokeMethod(object, "packageDialog", Qt::DirectConnection, Q_RETURN_ARG(QVariant, dialog));
        // The first matching object's result is returned even when it is null; later objects are
        // not tried.
        return dialog.value<QObject *>();
    }
    return nullptr;
}

void inspectPackage(QObject *manager, const QString &file)
{
    // An empty file name becomes an empty QUrl.
    const QUrl url = file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
    if (manager)
        QMetaObject::invokeMethod(manager, "inspect", Qt::DirectConnection, Q_ARG(QUrl, url));
}

void callFunction(QObject *object, const char *function)
{
    if (object)
        QMetaObject::invokeMethod(object, function, Qt::DirectConnection);
}

} // namespace orvanel::selftest
