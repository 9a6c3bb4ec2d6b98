/*
 * Gives crosshair scenarios shared tools for the running interface: reporting a failed step,
 * finding the crosshair library through the QML context, finding named items and objects in
 * windows and popups, clicking them, picking a template and editing map properties. Most lookups
 * start from the driver's window and return null or false when something is missing, so a step can
 * wait and retry on a later tick. open combines these into the click that opens a named control
 * and reports it as done, waiting or failed. fail reports the current step, phase and details and
 * returns false, so a step can end with it.
 */
#include "crosshairactions.h"

#include "interfaceactions.h"
#include "interfaceautomation.h"
#include "stepresult.h"

#include "crosshairprofiles.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvanel::selftest {

CrosshairScenario::CrosshairScenario(DriverContext context, Reporting reporting, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_reporting(std::move(reporting))
{
}

bool CrosshairScenario::fail(const QString &text)
{
    const StepFailure failure{m_step, m_reportedPhase, text, failureDetails()};
    reportStepFailure(m_reporting.reporter, failure, timer(), m_exit);
    return false;
}

QVariantList CrosshairScenario::failureDetails() const
{
    // Without library-error reporting the details stay empty; with it they hold one entry, the
    // library's error or an empty string when no library is found.
    if (!m_reporting.withLibraryError)
        return {};
    const CrosshairProfiles *profiles = library();
    return {profiles ? profiles->error() : QString()};
}

CrosshairProfiles *CrosshairScenario::library() const
{
    // The library is the "crosshairProfiles" context property of the window's QML engine; without
    // a window or an engine, or with an object of another type, the result is null.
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
    // A library with no parent and two empty strings, owned only by the caller.
    return std::make_unique<CrosshairProfiles>(nullptr, QString(), QString());
}

QQuickItem *CrosshairScenario::namedItem(const QString &name, QObject *within) const
{
    // The driver's own item lookup comes first; the popup is searched only when it finds nothing.
    if (QQuickItem *found = item(name))
        return found;
    if (!within)
        return nullptr;
    // A popup's items hang below its own item, which leaves the scene while it is closed.
    if (auto *popupItem = qvariant_cast<QQuickItem *>(within->property("contentItem"))) {
        if (QQuickItem *found = findNamedItem(popupItem, name))
            return found;
    }
    // Last comes any descendant of `within` with that name, kept only if it is a QQuickItem.
    return qobject_cast<QQuickItem *>(findDescendant(within, name));
}

QObject *CrosshairScenario::namedObject(const QString &name) const
{
    // The aim test window keeps a crosshair dialog of its own below the aim dialog; the one on
    // screen is the one a person would be using.
    const QObject *root = window();
    if (!root)
        return nullptr;
    // Of all objects with that name, the first visible one is returned, else the first one found,
    // else null.
    const QList<QObject *> found = root->findChildren<QObject *>(name, Qt::FindChildrenRecursively);
    for (QObject *candidate : found) {
        if (candidate->property("visible").toBool())
            return candidate;
    }
    return found.value(0);
}

bool CrosshairScenario::trigger(const QString &name, QObject *within) const
{
    QQuickItem *target = namedItem(name, within);
    // A missing or disabled control is not clicked and gives false.
    if (!target || !target->isEnabled())
        return false;
    // Invoking the clicked signal emits it directly, with no pointer events.
    return QMetaObject::invokeMethod(target, "clicked", Qt::DirectConnection);
}

bool CrosshairScenario::chooseTemplate(const QString &id, QObject *within) const
{
    const CrosshairProfiles *profiles = library();
    QQuickItem *choice = namedItem(QStringLiteral("crosshairTemplateChoice"), within);
    if (!profiles || !choice)
        return false;
    const QVariantList entries = profiles->profiles();
    // The index in the library's profile list becomes the combo box index: with ids a, b, c,
    // choosing "b" sets index 1 and emits activated(1); an unknown id gives false.
    for (int index = 0; index < entries.size(); ++index) {
        if (entries.at(index).toMap().value(QStringLiteral("id")).toString() != id)
            continue;
        choice->setProperty("currentIndex", index);
        return QMetaObject::invokeMethod(choice, "activated", Qt::DirectConnection, Q_ARG(int, index));
    }
    return false;
}

void CrosshairScenario::showPage(const QString &page) const
{
    callOnWindow(window(), "showPage", page);
}

bool CrosshairScenario::gameListed(QObject *gameLibraryModel, const QString &id)
{
    QVariantMap game;
    // An unknown id comes back as an empty map and counts as not listed.
    return gameLibraryModel
           && QMetaObject::invokeMethod(gameLibraryModel, "gameById", Qt::DirectConnection,
                                        Q_RETURN_ARG(QVariantMap, game), Q_ARG(QString, id))
           && !game.isEmpty();
}

CrosshairScenario::Opened CrosshairScenario::open(const QString &name) const
{
    const QString adjust = QStringLiteral("adjustPlayerAim");
    QObject *aimDialog = namedObject(QStringLiteral("aimSettingsDialog"));
    const bool aimShown = propertyFlag(aimDialog, "visible");
    // With the aim dialog already shown, "adjustPlayerAim" counts as done at once, even during a
    // page transition.
    if (name == adjust && aimShown)
        return Opened::Done;
    // A page still in its transition drops every press: the click waits for it to end.
    if (actions::pageStackBusy(window()))
        return Opened::Waiting;
    // Asking for "openGameCrosshairs" while the aim dialog is closed clicks "adjustPlayerAim"
    // instead, once it is shown, and still returns Waiting, so a later call reaches the crosshair
    // control.
    if (name == QLatin1String("openGameCrosshairs") && !aimShown)
        return shownAnywhere(adjust) ? (click(adjust) ? Opened::Waiting : Opened::Failed) : Opened::Waiting;
    // A control that is not on screen yet (a window or dialog still opening) is waited for.
    if (!shownAnywhere(name))
        return Opened::Waiting;
    return click(name) ? Opened::Done : Opened::Failed;
}

bool CrosshairScenario::shownAnywhere(const QString &name)
{
    // Every visible Quick window is searched, so a control shown in any of the application's
    // windows counts.
    const QList<QWindow *> windows = QGuiApplication::allWindows();
    for (QWindow *candidate : windows) {
        auto *quickWindow = qobject_cast<QQuickWindow *>(candidate);
        if (!quickWindow || !quickWindow->isVisible() || !quickWindow->contentItem())
            continue;
        const QQuickItem *found = findNamedItem(quickWindow->contentItem(), name);
        if (found && found->isVisible())
            return true;
    }
    return false;
}

QVariantMap CrosshairScenario::mapProperty(const QObject *object, const char *name)
{
    // The property goes through plainStepResult before toMap; a null object, or a value that is
    // not a map, gives an empty map.
    return object ? plainStepResult(object->property(name)).toMap() : QVariantMap();
}

void CrosshairScenario::setMapKey(QObject *object, const char *name, const QString &key, const QVariant &value)
{
    if (!object)
        return;
    // property() hands back a copy, so the map is changed and then written back whole, replacing
    // the property's value.
    QVariantMap map = mapProperty(object, name);
    map.insert(key, value);
    object->setProperty(name, map);
}

} // namespace orvanel::selftest
