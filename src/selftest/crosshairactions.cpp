#include "crosshairactions.h"

#include "interfaceautomation.h"
#include "stepresult.h"

#include "crosshairprofiles.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace orvanel::selftest {

CrosshairScenario::CrosshairScenario(DriverContext context, Reporting reporting, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_reporting(std::move(reporting))
{
}

bool CrosshairScenario::fail(const QString &text)
{
    QDebug line = qCritical().noquote();
    line << m_reporting.prefix << m_step << text;
    if (m_reporting.withLibraryError) {
        const CrosshairProfiles *profiles = library();
        line << (profiles ? profiles->error() : QString());
    }
    finish(m_reporting.failureCode);
    return false;
}

CrosshairProfiles *CrosshairScenario::library() const
{
    QObject *root = window();
    QQmlEngine *engine = root ? qmlEngine(root) : nullptr;
    if (!engine)
        return nullptr;
    return qobject_cast<CrosshairProfiles *>(
        engine->rootContext()->contextProperty(QStringLiteral("crosshairProfiles")).value<QObject *>());
}

qsizetype CrosshairScenario::profileCount() const
{
    const CrosshairProfiles *profiles = library();
    return profiles ? profiles->profiles().size() : 0;
}

std::unique_ptr<CrosshairProfiles> CrosshairScenario::freshLibrary()
{
    return std::make_unique<CrosshairProfiles>(nullptr, QString(), QString());
}

QQuickItem *CrosshairScenario::namedItem(const QString &name, QObject *within) const
{
    if (QQuickItem *found = item(name))
        return found;
    if (!within)
        return nullptr;
    // A popup's items hang below its own item, which leaves the scene while it is closed.
    if (auto *popupItem = qvariant_cast<QQuickItem *>(within->property("contentItem"))) {
        if (QQuickItem *found = findNamedItem(popupItem, name))
            return found;
    }
    return qobject_cast<QQuickItem *>(findDescendant(within, name));
}

QObject *CrosshairScenario::namedObject(const QString &name) const
{
    return findDescendant(window(), name);
}

bool CrosshairScenario::trigger(const QString &name, QObject *within) const
{
    QQuickItem *target = namedItem(name, within);
    if (!target || !target->isEnabled())
        return false;
    return QMetaObject::invokeMethod(target, "clicked", Qt::DirectConnection);
}

bool CrosshairScenario::chooseTemplate(const QString &id, QObject *within) const
{
    const CrosshairProfiles *profiles = library();
    QQuickItem *choice = namedItem(QStringLiteral("crosshairTemplateChoice"), within);
    if (!profiles || !choice)
        return false;
    const QVariantList entries = profiles->profiles();
    for (int index = 0; index < entries.size(); ++index) {
        if (entries.at(index).toMap().value(QStringLiteral("id")).toString() != id)
            continue;
        choice->setProperty("currentIndex", index);
        return QMetaObject::invokeMethod(choice, "activated", Qt::DirectConnection, Q_ARG(int, index));
    }
    return false;
}

bool CrosshairScenario::invoke(QObject *object, const char *function, const QVariantList &values)
{
    if (!object)
        return false;
    const auto at = [&values](int index) { return values.value(index); };
    switch (values.size()) {
    case 0:
        return QMetaObject::invokeMethod(object, function, Qt::DirectConnection);
    case 1:
        return QMetaObject::invokeMethod(object, function, Qt::DirectConnection, Q_ARG(QVariant, at(0)));
    case 2:
        return QMetaObject::invokeMethod(object, function, Qt::DirectConnection, Q_ARG(QVariant, at(0)),
                                         Q_ARG(QVariant, at(1)));
    case 3:
        return QMetaObject::invokeMethod(object, function, Qt::DirectConnection, Q_ARG(QVariant, at(0)),
                                         Q_ARG(QVariant, at(1)), Q_ARG(QVariant, at(2)));
    default:
        return QMetaObject::invokeMethod(object, function, Qt::DirectConnection, Q_ARG(QVariant, at(0)),
                                         Q_ARG(QVariant, at(1)), Q_ARG(QVariant, at(2)), Q_ARG(QVariant, at(3)));
    }
}

void CrosshairScenario::showPage(const QString &page) const
{
    callOnWindow(window(), "showPage", page);
}

void CrosshairScenario::capture(QStringView option) const
{
    const QString path = value(option);
    if (!path.isEmpty())
        captureWindow(window(), path);
}

QVariantMap CrosshairScenario::mapProperty(const QObject *object, const char *name)
{
    return object ? plainStepResult(object->property(name)).toMap() : QVariantMap();
}

void CrosshairScenario::setMapKey(QObject *object, const char *name, const QString &key, const QVariant &value)
{
    if (!object)
        return;
    QVariantMap map = mapProperty(object, name);
    map.insert(key, value);
    object->setProperty(name, map);
}

} // namespace orvanel::selftest
