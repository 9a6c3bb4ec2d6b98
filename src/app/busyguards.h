#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;

namespace orvanel::startup {

// A busy guard: the object that starts an operation calls it right before starting. An empty text
// lets the operation start; any other text is the user-facing reason it must wait (an English
// text of the catalogue, which the pages show it through), and the operation is refused with it.
// An unset guard lets everything start.
using BusyGuard = std::function<QString()>;
// An import guard is asked about the system whose registration an import would change.
using ImportGuard = std::function<QString(const QString &systemId)>;
// Checks a downloaded package's release token against the current feed; empty when it matches.
using ReleaseTokenCheck = std::function<QString(const QVariantMap &token)>;
// True when quitting may go ahead now.
using QuitGuard = std::function<bool()>;

// One game core client as the update's shutdown status sees it.
struct CoreClientLinks {
    std::function<bool()> commandBusy;    // a command or deferred request is outstanding
    std::function<bool()> processRunning; // its core process is not NotRunning
    std::function<void()> leaveTools;     // asks the core to leave its tools session and let go
};

// What the guards read, and the two actions the update's shutdown status may take. No object knows
// all the others, so the main function fills each entry from the object that answers it when it
// builds that object. An entry left empty reads as false (or an empty text) and does nothing:
// while its object does not exist, nothing of it can be running.
struct GuardLinks {
    std::function<bool()> packageOperationRunning; // package manager: an operation or a batch runs
    std::function<bool()> feedBusy;                // release feed
    std::function<bool()> updaterBusy;             // application updater
    std::function<bool()> updateApplying;          // application updater: an update is being applied
    std::function<bool()> reportOperationRunning;  // report manager
    std::function<bool()> inputDirty;              // input binding model: unsaved changes
    std::function<bool()> inputBusy;               // input binding model: saving or talking to a service
    // The input editor still holds a running core, an input service client or a running input
    // service process.
    std::function<bool()> inputEditorHoldsSession;
    std::function<void()> closeInputEditor;
    std::function<int()> activeSessions; // session manager: games starting, running or stopping
    // Only the managed library mode has a runtime coordinator; read at each call.
    std::function<bool()> runtimeCoordinatorExists;
    std::function<QString(const QString &systemId)> maintenanceBlocker; // runtime coordinator
    std::function<QString(const QVariantMap &token)> verifyReleaseToken; // release feed
    CoreClientLinks igsCore;   // the "igspc" client
    CoreClientLinks viperCore; // the "konami-viper" client
};

// The guard bodies, each named after what it guards; the comment names the receiving member. Each
// checks its conditions in a fixed order and answers with the first that holds; the texts are
// literals, translated where they are shown. The links must outlive the guards; they are read at
// every call, never copied.
namespace guards {

// ReleaseFeed::busyGuard (refresh, prepare).
BusyGuard packageGuard(const GuardLinks &links);
// packages::Manager::releaseTokenCheck.
ReleaseTokenCheck releaseTokenCheck(const GuardLinks &links);
// UpdatePreferences::busyGuard (selectSource).
BusyGuard changeGuard(const GuardLinks &links);
// StorageOverview::clearGuard (clearDownloadCache).
BusyGuard clearGuard(const GuardLinks &links);
// packages::ExternalContent::importGuard (installPreview, remove, persist).
ImportGuard importGuard(const GuardLinks &links);
// packages::Manager::updateBlocker (beginInstall, uninstall, resetDamagedRegistry).
BusyGuard updateGuard(const GuardLinks &links);
// AppUpdater::applyGuard (apply).
BusyGuard applyGuard(const GuardLinks &links);

// AppUpdater::restartGuard: polled every 100 ms while an application update is applied, after both
// clients and the input model went into maintenance and every session was asked to stop. It
// reports what still blocks and takes at most one step towards releasing it per call (closing the
// input editor, releasing a core); an empty text hands the update over.
BusyGuard shutdownStatus(GuardLinks &links);

// TrayController::setQuitGuard: the notification area's quit guard. Asks the main window's "confirmInputQuit()" (a direct call):
// true means an input page is open and will ask for the quit again itself once the user has saved
// or discarded, so the window is brought forward and the quit refused. A main window that is gone,
// lacks the function or fails it lets the quit go ahead.
QuitGuard quitGuard(QObject *mainWindow, std::function<void()> showMainWindow);

} // namespace guards

} // namespace orvanel::startup
