#pragma once

#include "appupdaterprivate.h"
#include "appupdatersetup.h"

#include <QString>

#include <functional>
#include <stop_token>

// The application updater's check and download, as they run on its worker thread. The framework
// searches and downloads through the update source; every result it gives is held against the
// publisher's signed release index and the trust history, so that only a package named by a
// correctly signed, current index is ever downloaded and kept.
namespace orvanel {

// One run's inputs, copied on the GUI thread when it starts.
struct AppUpdateRun
{
    QString source;
    QString channel;
    QString scope;
    bool download = false;
};

// What a run hands back to the GUI thread.
struct AppUpdateResult
{
    QString error;
    QString version;
    QString notes;
    bool downloaded = false;
    // Of the run: the scope names the cache folder and the pending record, the token tells whether
    // the run was cancelled.
    QString scope;
    bool download = false;
    std::stop_token stop;
};

// What a download reports on its way; called on the worker's thread or the framework's.
struct AppUpdateReports
{
    std::function<void(int percent)> progress;
    // The package has arrived and its digest is being checked.
    std::function<void()> verifying;
};

// Raises the failure the update source recorded during the last framework call.
void throwIfSourceFailed(const SourceResult &sourceResult);

// One check (run.download false) or download, writing the private state as it goes. Never throws:
// a failure becomes the result's error, the update source's own message taking precedence over
// whatever the framework made of it, with the version and notes known by then.
AppUpdateResult runAppUpdate(AppUpdaterPrivate &state, const AppUpdaterSetup &setup, const AppUpdateRun &run,
                             std::stop_token stop, const AppUpdateReports &reports);

} // namespace orvanel
