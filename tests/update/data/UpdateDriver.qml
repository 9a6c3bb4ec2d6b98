// The main component of the self-update test: drives the updater as a user on the update page
// would and writes each step to the run journal. "@PLAN@" is replaced by the test: "apply" applies
// a downloaded update, "stop" quits once it is downloaded.
import QtQuick

QtObject {
    id: driver

    property string plan: "@PLAN@"
    property bool applied: false
    property string lastPhase: ""

    function report(step) {
        console.log("update driver: " + JSON.stringify({
            step: step,
            phase: appUpdater.phase,
            error: appUpdater.error,
            version: appUpdater.version,
            downloaded: appUpdater.downloaded,
            available: appUpdater.available,
            installedBuild: appUpdater.installedBuild
        }));
    }

    function follow() {
        if (appUpdater.phase === lastPhase)
            return;
        lastPhase = appUpdater.phase;
        report("phase");
        if (appUpdater.phase === "Update available") {
            appUpdater.download();
        } else if (appUpdater.phase === "Ready to restart") {
            if (plan === "apply" && !applied) {
                applied = true;
                appUpdater.apply();
            } else {
                Qt.quit();
            }
        } else if (appUpdater.phase === "Up to date" || appUpdater.phase === "Update failed") {
            Qt.quit();
        }
    }

    property Connections watcher: Connections {
        target: appUpdater
        function onChanged() { driver.follow() }
        function onQuitForUpdate() { driver.report("handed over") }
    }

    Component.onCompleted: {
        report("start");
        if (appUpdater.downloaded)
            follow();
        else
            appUpdater.check();
    }
}
