/*
 * Holds QML source text for fake back-end objects, each a QtObject whose plain properties a test
 * sets directly before the page under test reads them. The macro is spliced between raw-string
 * pieces so that each fake using it gets the same `calls` list and `record` function, and it is
 * undefined at the end so it does not reach files that include this header. `record` assigns a new
 * array built with concat rather than pushing in place, because only an assignment makes QML
 * notify bindings that read `calls`. Calls are only recorded and change no state unless a function
 * below says otherwise.
 */
#pragma once

// Stand-ins for the package, feed and update objects that the package pages read, with the
// members those pages use. Calls are recorded in `calls` as "name(arg,arg)" so that a test can
// check what a control asked for without any back end doing it.

#include <QByteArray>

namespace packagefakes {

// Shared by every fake: appends one call to `calls`.
#define ORVANEL_FAKE_RECORDER \
    "    property var calls: []\n" \
    "    function record(name, args) { calls = calls.concat([name + '(' + Array.prototype.join.call(args, ',') + ')']) }\n"

inline const QByteArray packageManager = R"(
import QtQml
QtObject {
    property bool busy: false
    property bool waiting: false
    property string phase
    property string error
    property real progress: 0
    property bool progressKnown: false
    property string systemId
    property string unavailableReason
    property var preview: ({})
    property var batchFiles: []
    property var batchResults: []
    property bool batchActive: false
    property int batchPosition: 0
    property string pendingUnofficialConfirmation
    property url gameInstallDirectoryUrl
    property string gameDirectoryError
    property bool acceptDirectory: true
)" ORVANEL_FAKE_RECORDER R"(
    signal changed()
    signal unofficialCoreConfirmationRequired(string token, string name)
    signal gameDirectoryRequired(bool batch)
    signal gameDirectoryChanged()
    onBusyChanged: changed()
    onWaitingChanged: changed()
    onPhaseChanged: changed()
    onErrorChanged: changed()
    onPreviewChanged: changed()
    onBatchResultsChanged: changed()
    onBatchActiveChanged: changed()
    onPendingUnofficialConfirmationChanged: changed()
    function inspect(file) { record("inspect", [file]) }
    function inspectGameFolder(directory) { record("inspectGameFolder", [directory]) }
    function installGameFolder() { record("installGameFolder", []) }
    function installPreview() { record("installPreview", []) }
    function confirmUnofficialInstall(token) { record("confirmUnofficialInstall", [token]) }
    function cancelUnofficialInstall(token) {
        record("cancelUnofficialInstall", [token])
        if (token !== "" && token === pendingUnofficialConfirmation)
            pendingUnofficialConfirmation = ""
    }
    function clearPreview() { record("clearPreview", []) }
    function cancel() { record("cancel", []) }
    function verify(id) { record("verify", [id]) }
    function uninstall(id) { record("uninstall", [id]) }
    function resetDamagedRegistry() { record("resetDamagedRegistry", []) }
    function clearGameDirectoryError() {}
    function localDirectoryPath(url) { return String(url).replace("file://", "") }
    function setGameInstallDirectory(url) { record("setGameInstallDirectory", [url]); return acceptDirectory }
}
)";

// updateFor returns the offer only when its packageVersion differs from the asked version: with
// offers {a: {packageVersion: "2"}}, updateFor("a", "1") gives the offer and updateFor("a", "2")
// gives {}. statusFor falls back to {status: "notListed"} and notesFor to "" for any "id@version"
// key that is not set.
inline const QByteArray releaseFeed = R"(
import QtQml
QtObject {
    property bool busy: false
    property string error
    property string source: "file:///feed"
    property string phase
    property real progress: 0
    property bool progressKnown: false
    property bool canCancel: false
    property bool catalogCached: false
    property int revision: 0
    property var coreCatalog: []
    property var news: []
    // What updateFor, statusFor and notesFor answer: by package id, and by "id@version".
    property var offers: ({})
    property var statuses: ({})
    property var notes: ({})
)" ORVANEL_FAKE_RECORDER R"(
    signal changed()
    signal packageReady(url archive, var releaseToken)
    function updateFor(id, version) {
        const offer = offers[id]
        return offer && offer.packageVersion !== version ? offer : ({})
    }
    function statusFor(id, version) { return statuses[id + "@" + version] || { status: "notListed" } }
    function notesFor(id, version) { return notes[id + "@" + version] || "" }
    function refresh() { record("refresh", []) }
    function prepare(id) { record("prepare", [id]) }
    function cancel() { record("cancel", []) }
}
)";

// Has no recorder, and nothing here emits changed(), so a test that edits `installed` or
// `reviewItems` emits it itself when a page must react.
inline const QByteArray packageRegistry = R"(
import QtQml
QtObject {
    property var installed: []
    property string error
    property var reviewItems: []
    signal changed()
}
)";

// relocate and remove are only recorded; `entries` stays as the test set it.
inline const QByteArray externalContent = R"(
import QtQml
QtObject {
    property var entries: []
    property bool busy: false
    property string error
)" ORVANEL_FAKE_RECORDER R"(
    signal changed()
    function relocate(id, url) { record("relocate", [id, url]) }
    function remove(id) { record("remove", [id]) }
}
)";

// stopForMaintenance is only recorded and never sets `error`.
inline const QByteArray packageRuntime = R"(
import QtQml
QtObject {
    property string error
)" ORVANEL_FAKE_RECORDER R"(
    signal changed()
    function stopForMaintenance() { record("stopForMaintenance", []) }
}
)";

// Nothing here emits failed or dispatched, so a test emits them to drive the page's reaction to an
// opened folder.
inline const QByteArray externalLinks = R"(
import QtQml
QtObject {
)" ORVANEL_FAKE_RECORDER R"(
    signal failed(url url)
    signal dispatched(url url)
    function openDirectory(url) { record("openDirectory", [url]) }
}
)";

// `available` starts true and installedBuild starts non-empty. check, download, cancel and apply
// only record and never move busy, downloaded or applying.
inline const QByteArray appUpdater = R"(
import QtQml
QtObject {
    property bool available: true
    property bool busy: false
    property bool applying: false
    property bool downloaded: false
    property string version
    property string notes
    property string phase
    property string error
    property string installedBuild: "0123456789ab"
    property real progress: 0
    property bool progressKnown: false
    property bool canCancel: false
)" ORVANEL_FAKE_RECORDER R"(
    signal changed()
    function check() { record("check", []) }
    function download() { record("download", []) }
    function cancel() { record("cancel", []) }
    function apply() { record("apply", []) }
}
)";

// Stores a selection unless `refusal` is set, as the real preferences report either outcome.
inline const QByteArray updatePreferences = R"(
import QtQml
QtObject {
    property string source: "github"
    property string error
    property bool testBuild: false
    property bool backupOptionVisible: false
    property string refusal
)" ORVANEL_FAKE_RECORDER R"(
    signal changed()
    function selectSource(value) {
        record("selectSource", [value])
        error = refusal
        if (refusal === "")
            source = value
        changed()
        return refusal === ""
    }
}
)";

// systemById answers {} for an unknown id, so a page reading a field of it gets undefined instead
// of failing on a missing object.
inline const QByteArray systemModel = R"(
import QtQml
QtObject {
    property var systems: ({ "igspc": { systemId: "igspc", name: "IGS PC" } })
    function systemById(id) { return systems[id] || ({}) }
}
)";

// coreInfo answers {} for an id missing from `infos`, as systemById does for systems.
inline const QByteArray coreManager = R"(
import QtQml
QtObject {
    property var settingsCores: []
    property var infos: ({})
    signal coresChanged()
    function coreInfo(id) { return infos[id] || ({}) }
}
)";

#undef ORVANEL_FAKE_RECORDER

} // namespace packagefakes
