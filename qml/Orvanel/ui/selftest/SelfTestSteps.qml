import QtQuick
import Orvanel
import Orvanel.Models
import "StepUtilities.js" as Steps
import "EditorLayoutChecks.js" as EditorChecks

// What the self-test step functions share, held by the shell: the state kept between the steps
// of a scenario (written only by step functions) and the checks they call. The shell forwards
// its functions of the same names here; outside a self-test nothing reads any of it.
QtObject {
    id: root

    // The shell, whose `findItem` and current page the checks search.
    required property Item shell

    // Main smoke scenario.
    property bool smokeFavoriteBefore: false
    property bool smokeMinimizeBefore: true
    property real smokeVolumeBefore: 0.8
    property int smokeSpeedBefore: 100
    property real smokeListScroll: 0
    // Input editor and live input scenarios.
    property real expandedDeviceSectionHeight: 0
    property real captureDeviceSectionHeight: 0
    // First-use scenario.
    property bool firstUseCheckInstallation: false
    property bool firstUseCheckHotkeys: false
    // Watch records and scenario records.
    property var inputSummaryChecks: ({})
    property var coreRefreshChecks: null
    property var entryFlashChecks: null
    property var toolsPollChecks: null
    property var viperLaunchCheck: ({})
    property var settingsPollCheck: null
    property double sd1InputReadyAt: 0
    property var cardSmoke: ({})
    property var cardPerf: ({})
    property var racingSmoke: ({})
    property var navigationStateChecks: null
    property var gridCheck: ({})
    property var overlaySmokeEditor: null

    function find(name) {
        return shell.findItem(shell, name)
    }

    function smokeFocusControl(control) {
        return Steps.focusControlFollowsPolicy(control, Theme.keyboardNavigation === true)
    }

    function popupRowsIntact(name) {
        return Steps.popupRowsIntact(find(name))
    }

    function libraryMemoryIntact() {
        return Steps.libraryMemoryIntact(shell.currentPage, find)
    }

    function gameListGutterValid() {
        return Steps.gameListGutterValid(find)
    }

    function watchSettingsPolling(item, client, key, forceQueries) {
        return Steps.watchSettingsPolling(root, item, client, key, forceQueries === true, SteadyClock.now())
    }

    // The binding editor's layout checks, on the page that holds the editor.
    function __context(page) {
        return { page: page, translate: I18n.t }
    }

    function inputDeviceHeaderValid(page) {
        return EditorChecks.deviceHeaderValid(__context(page))
    }

    function inputRowsValid(page) {
        return EditorChecks.rowsValid(__context(page))
    }

    function inputColumnsValid(page) {
        return EditorChecks.columnsValid(__context(page))
    }

    function inputDetailLayoutValid(page) {
        return EditorChecks.detailLayoutValid(__context(page))
    }

    function bindingToolbarValid(page) {
        return EditorChecks.toolbarValid(__context(page))
    }
}
