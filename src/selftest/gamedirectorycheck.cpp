/*
 * Walks the game folder setup through the user interface as a state machine driven by TimedCheck's
 * ticks. Each step() reads m_state, checks properties of the manager, registry, feed and storage
 * overview and named items of the window, performs one action, and moves to the next state. A
 * state that is waiting returns without changing m_state, so the next tick retries it. Any failed
 * check logs a reason and finishes with kCode, and the watchdog armed in the constructor ends a
 * run that waits forever. The states run 0 to 4, then 40 and 41 while the storage page loads, then
 * 5 and 6, and the default case as the final check.
 */
#include "gamedirectorycheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include <QDebug>
#include <QFileInfo>
#include <QQuickItem>
#include <QUrl>

namespace orvanel::selftest {

// The package and target come from their option values. An empty or missing target directory fails
// at state 0.
GameDirectoryCheck::GameDirectoryCheck(DriverContext context, PackageLinks links, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_links(links)
    , m_package(value(u"--game-directory-package"))
    , m_target(value(u"--game-directory-target"))
{
    setWatchdog(kWatchdogMs, kCode);
}

// Finishing ends the run, and every caller returns straight after, so nothing more happens in that
// tick.
void GameDirectoryCheck::fail(const char *reason)
{
    qCritical().noquote() << "Game directory UI:" << reason;
    finish(kCode);
}

// Returns the first visible object named gameInstallDirectoryDialog anywhere under the window. It
// returns null when there is no window or no visible match, which states 3, 5 and the default case
// treat as failure.
QObject *GameDirectoryCheck::folderDialog() const
{
    QObject *root = window();
    if (!root)
        return nullptr;
    const QList<QObject *> dialogs =
        root->findChildren<QObject *>(QStringLiteral("gameInstallDirectoryDialog"), Qt::FindChildrenRecursively);
    for (QObject *dialog : dialogs) {
        if (dialog->property("visible").toBool())
            return dialog;
    }
    return nullptr;
}

void GameDirectoryCheck::step()
{
    QObject *dialog = folderDialog();
    // The install dialog is looked up only in states 1 and 3, the only ones that open or close it.
    QObject *installDialog = m_state == 1 || m_state == 3 ? installDialogOf(window()) : nullptr;
    // Either manager flag counts as busy. Only state 1 waits on it.
    const bool busy = propertyFlag(m_links.manager, "busy") || propertyFlag(m_links.manager, "batchActive");
    switch (m_state) {
    case 0:
        // The run must start isolated: no folder confirmed, nothing installed, and a target that
        // exists as a directory.
        if (propertyFlag(m_links.manager, "gameDirectoryConfirmed") || propertyListSize(m_links.registry, "installed") != 0
            || m_target.isEmpty() || !QFileInfo(m_target).isDir()) {
            fail("isolated empty state and existing target required");
            return;
        }
        if (propertyListSize(m_links.feed, "coreCatalog") != 0) {
            fail("empty online catalog contains placeholders");
            return;
        }
        // This starts the inspection. State 1 then waits until the manager is idle and expects no
        // error and a preview of kind "game".
        inspectPackage(m_links.manager, m_package);
        m_state = 1;
        return;
    case 1:
        if (busy)
            return;
        if (!propertyText(m_links.manager, "error").isEmpty()
            || m_links.manager->property("preview").toMap().value(QStringLiteral("kind")).toString() != QLatin1String("game")) {
            fail("fixture inspection");
            return;
        }
        callFunction(installDialog, "open");
        m_state = 2;
        return;
    case 2: {
        QQuickItem *version = item(QStringLiteral("installPackageVersion"));
        // The version item must exist but stay hidden, since a game package shows no version.
        if (!version || version->isVisible()) {
            fail("game package displays a version");
            return;
        }
        if (!click(QStringLiteral("confirmPackageInstall"))) {
            fail("install control");
            return;
        }
        m_state = 3;
        return;
    }
    case 3:
        // The confirm click of state 2 must have raised the folder dialog in its first-install
        // form.
        if (!dialog || !dialog->property("firstInstall").toBool()) {
            fail("missing first-install prompt");
            return;
        }
        // Closing the prompt is the cancellation. Afterwards the manager must still be unconfirmed
        // and idle, with nothing installed.
        callFunction(dialog, "close");
        if (propertyFlag(m_links.manager, "gameDirectoryConfirmed") || propertyFlag(m_links.manager, "busy")
            || propertyListSize(m_links.registry, "installed") != 0) {
            fail("cancel changed installation state");
            return;
        }
        callFunction(installDialog, "close");
        if (!click(QStringLiteral("navigation:settings"))) {
            fail("settings navigation");
            return;
        }
        m_state = 4;
        return;
    case 4: {
        QQuickItem *updates = item(QStringLiteral("openAppUpdates"));
        QQuickItem *storage = item(QStringLiteral("openStorage"));
        // In scene coordinates the Storage entry must lie above the updates entry (smaller y). The
        // game folder entry must not appear in the settings list itself.
        if (!updates || !storage || storage->mapToScene(QPointF()).y() >= updates->mapToScene(QPointF()).y()
            || item(QStringLiteral("openGameInstallDirectory"))) {
            fail("settings order");
            return;
        }
        if (!click(QStringLiteral("openStorage"))) {
            fail("storage entry");
            return;
        }
        m_state = 40;
        return;
    }
    case 40: {
        QObject *page = findDescendant(window(), QStringLiteral("storagePage"));
        // This state never fails on its own. A storage page that never becomes active is ended by
        // the watchdog.
        if (page && page->property("pageActive").toBool() && !propertyFlag(m_links.storageOverview, "busy"))
            m_state = 41;
        return;
    }
    case 41:
        if (propertyFlag(m_links.storageOverview, "busy"))
            return;
        if (!click(QStringLiteral("openGameInstallDirectory"))) {
            fail("game directory in storage");
            return;
        }
        m_state = 5;
        return;
    case 5:
        // Opened from Storage, the dialog must not be in first-install form.
        if (!dialog || dialog->property("firstInstall").toBool()) {
            fail("settings dialog");
            return;
        }
        // The chosen folder is written straight into the dialog as a local file URL, with no
        // picker involved.
        dialog->setProperty("selectedDirectory", QUrl::fromLocalFile(m_target));
        if (!click(QStringLiteral("confirmGameDirectory"))) {
            fail("save control");
            return;
        }
        m_state = 6;
        return;
    case 6: {
        // The saved folder is checked before the busy wait, so a wrong save fails at once instead
        // of waiting.
        if (!propertyFlag(m_links.manager, "gameDirectoryConfirmed") || propertyText(m_links.manager, "gameInstallDirectory") != m_target) {
            fail("saved destination");
            return;
        }
        if (propertyFlag(m_links.storageOverview, "busy"))
            return;
        const QString capture = value(u"--game-directory-screenshot");
        // The image is optional and is taken only when "--game-directory-screenshot" has a value.
        if (!capture.isEmpty())
            captureWindow(window(), capture);
        if (!click(QStringLiteral("openGameInstallDirectory"))) {
            fail("reopen settings");
            return;
        }
        m_state = 7;
        return;
    }
    default:
        // This covers state 7 and beyond: the reopened dialog must show the saved target.
        if (!dialog || dialog->property("selectedDirectory").toUrl().toLocalFile() != m_target) {
            fail("restored destination");
            return;
        }
        pass(QStringLiteral("Game directory UI PASS: first-install prompt, cancellation, Storage entry, updates last, "
                            "save and reopen"),
             kCode);
        return;
    }
}

} // namespace orvanel::selftest
