/*
 * Turns the shared GuardLinks table into the closures that guarded objects call before they start
 * work. Every closure captures the table by reference, so an entry filled in after the guard was
 * handed out is still seen at its next call. The holds and perform helpers make an unset entry
 * read as false or do nothing. Each guard walks its conditions in order and returns the first
 * matching text. shutdownStatus also acts, one step per call. quitGuard holds the main window
 * instead of the table.
 */
#include "busyguards.h"

#include <QMetaObject>
#include <QPointer>
#include <QVariant>

namespace orvanel::startup::guards {
namespace {

// Calling an empty std::function throws std::bad_function_call, so the emptiness test comes first
// and an unset link counts as false.
bool holds(const std::function<bool()> &condition)
{
    return condition && condition();
}

void perform(const std::function<void()> &action)
{
    if (action)
        action();
}

// Package, feed and updater work all write into the download cache and the library.
bool packageFeedOrUpdaterBusy(const GuardLinks &links)
{
    return holds(links.packageOperationRunning) || holds(links.feedBusy) || holds(links.updaterBusy);
}

bool gamesRunning(const GuardLinks &links)
{
    // Any nonzero count, even a negative one, counts as running; an unset link counts as no
    // sessions.
    return links.activeSessions && links.activeSessions() != 0;
}

} // namespace

BusyGuard packageGuard(const GuardLinks &links)
{
    return [&links] {
        if (holds(links.packageOperationRunning))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Wait for the current package operation"));
        return QString();
    };
}

ReleaseTokenCheck releaseTokenCheck(const GuardLinks &links)
{
    return [&links](const QVariantMap &token) {
        // With no verifier linked, every token passes, because an empty text means the token
        // matches.
        return links.verifyReleaseToken ? links.verifyReleaseToken(token) : QString();
    };
}

BusyGuard changeGuard(const GuardLinks &links)
{
    return [&links] {
        if (packageFeedOrUpdaterBusy(links))
            return QStringLiteral(
                QT_TRANSLATE_NOOP("Orvanel", "Wait for the current operation before changing update preferences"));
        return QString();
    };
}

BusyGuard clearGuard(const GuardLinks &links)
{
    return [&links] {
        if (packageFeedOrUpdaterBusy(links))
            return QStringLiteral(
                QT_TRANSLATE_NOOP("Orvanel", "Wait for the current operation before clearing downloads"));
        return QString();
    };
}

ImportGuard importGuard(const GuardLinks &links)
{
    return [&links](const QString &systemId) {
        // The coordinator test comes first, so outside the managed mode this reason is returned
        // even while a package operation runs.
        if (!holds(links.runtimeCoordinatorExists))
            return QStringLiteral(
                QT_TRANSLATE_NOOP("Orvanel", "Import is available in the managed portable application"));
        if (holds(links.packageOperationRunning) || holds(links.updateApplying))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Wait for the current installation or update"));
        // The system id is passed on only here, and the maintenance blocker is asked only when
        // nothing above blocks.
        return links.maintenanceBlocker ? links.maintenanceBlocker(systemId) : QString();
    };
}

BusyGuard updateGuard(const GuardLinks &links)
{
    return [&links] {
        if (holds(links.updateApplying))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Application update is being applied"));
        return QString();
    };
}

BusyGuard applyGuard(const GuardLinks &links)
{
    return [&links] {
        // The report operation is checked before the package operation, so when both run only the
        // report text appears.
        if (holds(links.reportOperationRunning))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Wait for the report operation to finish"));
        if (holds(links.packageOperationRunning))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Wait for the package operation to finish"));
        if (holds(links.inputDirty) || holds(links.inputBusy))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Save or discard the input changes to continue"));
        return QString();
    };
}

BusyGuard shutdownStatus(GuardLinks &links)
{
    return [&links] {
        // With one game still stopping and the input editor holding a session, each poll returns
        // the games text and leaves the editor alone; only a poll after activeSessions reaches 0
        // calls closeInputEditor.
        if (gamesRunning(links))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Waiting for games to exit"));
        // Unsaved edits need the user; a save in progress only needs time.
        if (holds(links.inputDirty))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Save or discard the input changes to continue"));
        if (holds(links.inputBusy))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Waiting for input settings"));
        if (holds(links.inputEditorHoldsSession)) {
            perform(links.closeInputEditor);
            // Returning right after asking the editor to close lets the next poll see whether it
            // let go, before any core is touched.
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Closing input settings"));
        }
        // "igspc" first: the order in which cores are released is the order of the clients.
        for (CoreClientLinks *client : {&links.igsCore, &links.viperCore}) {
            if (holds(client->commandBusy))
                return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Waiting for core settings"));
            // A busy "igspc" client ends the call before the Viper client is looked at; leaveTools
            // is asked again on every poll while the process keeps running.
            if (holds(client->processRunning)) {
                perform(client->leaveTools);
                return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Releasing the core"));
            }
        }
        return QString();
    };
}

QuitGuard quitGuard(QObject *mainWindow, std::function<void()> showMainWindow)
{
    // QPointer makes a destroyed window read as null, so the quit then goes ahead.
    return [window = QPointer<QObject>(mainWindow), showMainWindow = std::move(showMainWindow)] {
        QVariant inputPageAsked;
        // Looked up first so that a shell without the function lets the quit go ahead quietly.
        if (window && window->metaObject()->indexOfMethod("confirmInputQuit()") >= 0)
            QMetaObject::invokeMethod(window.data(), "confirmInputQuit", Qt::DirectConnection,
                                      Q_RETURN_ARG(QVariant, inputPageAsked));
        // When the call was not made or failed, the QVariant stays invalid and converts to false,
        // which lets the quit proceed.
        if (!inputPageAsked.toBool())
            return true;
        if (showMainWindow)
            showMainWindow();
        return false;
    };
}

} // namespace orvanel::startup::guards
