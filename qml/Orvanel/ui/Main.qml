import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The main window and root object of the scene: the title bar with its update and report
// buttons, a dismissible test-build notice, the shell, and the close prompt it shows for the
// notification-area controller. A close request never closes the window by itself.
AppWindow {
    id: window

    // The build credit ends both titles; the self-test mode compares the full title exactly.
    readonly property string __credit: "by the Orvanel developers"
    readonly property string currentSection: shell.currentSection

    objectName: "mainWindow"
    width: 1360
    height: 840
    minimumWidth: 1040
    minimumHeight: 680
    visible: true
    color: Theme.window
    title: titlePrimary + " " + titleSecondary
    titlePrimary: "orvanel multi-system emulator"
    titleSecondary: "- v" + Qt.application.version + " " + __credit
    reportButtonVisible: true
    updateButtonVisible: updates.visible
    updateKind: updates.kind
    updateHint: updates.hint

    // Called by name by the application (page option, self-test mode) and by the quit guard.
    function showPage(page) {
        shell.showPage(page)
    }

    function openInput(gameId) {
        return shell.openInput(gameId)
    }

    function confirmInputQuit() {
        return shell.confirmInputQuit()
    }

    function openCombo(name) {
        return shell.openCombo(name)
    }

    function setSearch(text) {
        shell.setSearch(text)
    }

    function selectPreviewDevice(id) {
        shell.selectPreviewDevice(id)
    }

    // ---- Self-test step functions -----------------------------------------------------------
    // Called by name by the self-test driver on every tick. Each forwards to the shell's step
    // function of the same name; one this build lacks answers false (a failed step) with a
    // line that names it.
    function __step(name, args) {
        if (typeof shell[name] !== "function") {
            console.warn("Self-test step function missing from this build:", name)
            return false
        }
        return shell[name].apply(shell, args)
    }

    // The smoke scenario checks the window and its close prompt before the shell's half.
    function smokeStep(step) { return __windowSteps().smokeStep(step) }
    function smokeTitleButtons() { return __windowSteps().smokeTitleButtons() }
    function pageStackBusy() { return shell.pageStackBusy() }
    // The close prompt of these steps is asked of the window, as a person's close would.
    function navigationStateSmokeStep(step) {
        if (step === 3 || step === 6 || step === 11 || step === 14)
            window.close()
        return __step("navigationStateSmokeStep", [step])
    }
    function backdropViewStep(step, title) { return __step("backdropViewStep", [step, title]) }
    function firstUseCheckStep(step, cancel) { return __step("firstUseCheckStep", [step, cancel]) }
    function updatePresentationCheckStep(step) { return __step("updatePresentationCheckStep", [step, updates]) }
    // The report dialog opens from the title bar's button, for the game the shell selected.
    function reportsSmokeStep(step, destination) {
        if (step !== 0)
            return __step("reportsSmokeStep", [step, destination])
        const button = shell.findItem(window.header, "bugReportButton")
        if (__step("prepareReportSmoke", []) !== true || !button || !button.visible)
            return 0
        button.clicked()
        return 1
    }
    function inputSmokeState() { return __step("inputSmokeState", []) }
    function inputSummaryCheck(step, surface) { return __step("inputSummaryCheck", [step, surface]) }
    function controllerProfileSmokeStep(phase, data) { return __step("controllerProfileSmokeStep", [phase, data]) }
    function gridViewSmokeStep(step) { return __step("gridViewSmokeStep", [step]) }
    function screenshotLibrarySmokeStep(step) { return __step("screenshotLibrarySmokeStep", [step]) }
    function updateSettingsSmokeStep(step) { return __step("updateSettingsSmokeStep", [step]) }
    function noticeSmokeStep(step) { return __step("noticeSmokeStep", [step]) }
    function coreCatalogSmokeStep(step) { return __step("coreCatalogSmokeStep", [step]) }
    function diagnosticsSmokeStep(step) { return __step("diagnosticsSmokeStep", [step]) }
    function windowPlacementCheckStep(step) { return __step("windowPlacementCheckStep", [step]) }
    function displayModeCheckStep(step) { return __step("displayModeCheckStep", [step]) }
    function emulationModeCheckStep(step) { return __step("emulationModeCheckStep", [step]) }
    function backendCheckStep(step) { return __step("backendCheckStep", [step]) }
    function gpuSelectionCheckStep(step) { return __step("gpuSelectionCheckStep", [step]) }
    // The window minimises itself first, and must be shown again before the shell's check.
    function sessionSettingsSmokeStep(step) {
        if (step === 0) {
            window.showMinimized()
            return true
        }
        if (step === 2 && (!window.visible || window.visibility === Window.Minimized))
            return false
        return __step("sessionSettingsSmokeStep", [step])
    }
    function viperLaunchSmokeStep(step) { return __step("viperLaunchSmokeStep", [step]) }
    function settingsPollSmokeStep(step) { return __step("settingsPollSmokeStep", [step]) }
    function viperLinkSmokeStep(step) { return __step("viperLinkSmokeStep", [step]) }
    function viperSmokeStep(step) { return __step("viperSmokeStep", [step]) }
    function gameCoreSmokeStep(step) { return __step("gameCoreSmokeStep", [step]) }
    function settingsNavSmokeStep(step) { return __step("settingsNavSmokeStep", [step]) }
    function coreRefreshSmokeStep(step) { return __step("coreRefreshSmokeStep", [step]) }
    function sd1SmokeStep(step) { return __step("sd1SmokeStep", [step]) }
    function sd3FpsSmokeStep(step) { return __step("sd3FpsSmokeStep", [step]) }
    function cardEditorSmokeStep(step) { return __step("cardEditorSmokeStep", [step]) }
    function racingCardSmokeStep(step) { return __step("racingCardSmokeStep", [step]) }
    function pm1CardSmokeStep(step) { return __step("pm1CardSmokeStep", [step]) }
    function pm2CardCheckStep(step) { return __step("pm2CardCheckStep", [step]) }
    function cardPerformanceSmokeStep(step) { return __step("cardPerformanceSmokeStep", [step]) }
    function inputSmokeStep(step) { return __step("inputSmokeStep", [step]) }
    function inputOverlaySmokeStep(step) { return __step("inputOverlaySmokeStep", [step]) }
    function coreInputSmokeStep(step) { return __step("coreInputSmokeStep", [step]) }
    function coreInputFailureSmokeStep(step) { return __step("coreInputFailureSmokeStep", [step]) }
    function liveInputSmokeStep(step) { return __step("liveInputSmokeStep", [step]) }
    function positionInputCheck(step) { return __step("positionInputCheck", [step]) }
    function keypadSmokeStep(step) { return __step("keypadSmokeStep", [step]) }

    // The window's smoke steps, made on the first one a self-test asks for.
    property QtObject __windowSmokeSteps: null

    function __windowSteps() {
        if (!__windowSmokeSteps) {
            const component = Qt.createComponent("selftest/WindowSmokeSteps.qml")
            __windowSmokeSteps = component.createObject(window, {
                window: window, shell: shell, closePrompt: closePrompt,
                expectedTitle: "orvanel multi-system emulator - v" + Qt.application.version + " " + window.__credit
            })
            if (!__windowSmokeSteps)
                console.warn("Cannot make the window's smoke steps:", component.errorString())
        }
        return __windowSmokeSteps
    }
    // ---- End of the self-test step functions -----------------------------------------------

    onReportRequested: shell.openReport()
    onUpdateRequested: shell.openUpdates(updates.appUpdate)

    onClosing: function(close) {
        close.accepted = false
        if (Backend.tray)
            Backend.tray.requestClose()
        else
            Qt.quit() // Without the notification-area controller nobody else can end the program.
    }

    UpdateStatus {
        id: updates
        appVersion: Backend.updater && Backend.updater.version ? String(Backend.updater.version) : ""
        catalog: Backend.feed && Backend.feed.coreCatalog ? Backend.feed.coreCatalog : []
        installed: Backend.registry && Backend.registry.installed ? Backend.registry.installed : []
    }

    // The close prompt follows the controller: it opens and closes with `closePromptVisible`.
    // It is made from its file when it first opens.
    Loader {
        id: closePrompt
        active: false
        source: "components/ClosePromptDialog.qml"
    }

    Binding { target: closePrompt.item; property: "host"; value: window }

    Connections {
        target: Backend.tray
        ignoreUnknownSignals: true
        function onClosePromptVisibleChanged() {
            if (Backend.tray.closePromptVisible) {
                closePrompt.active = true
                closePrompt.item.open()
            } else if (closePrompt.item) {
                closePrompt.item.close()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: testBuildNotice

            property bool dismissed: false

            objectName: "testBuildNotice"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            implicitHeight: noticeRow.implicitHeight + 16
            visible: !!Backend.preferences && Backend.preferences.testBuild === true && !dismissed
            color: Theme.panelRaised

            // Made when the notice first shows: a release build makes none of it.
            Loader {
                id: noticeRow

                anchors.fill: parent
                anchors.margins: 8
                active: testBuildNotice.visible || item !== null
                sourceComponent: RowLayout {
                    AppText {
                        Layout.fillWidth: true
                        text: qsTranslate("Orvanel", "Test build — online updates are disabled. Replace this build manually.")
                        color: Theme.textMuted
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                    }

                    AppToolButton {
                        objectName: "testBuildNoticeClose"
                        iconName: "close"
                        tooltip: qsTranslate("Orvanel", "Close")
                        onClicked: testBuildNotice.dismissed = true
                    }
                }
            }
        }

        Shell {
            id: shell
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
