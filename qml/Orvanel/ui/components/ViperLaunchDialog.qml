import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../details/DetailsRules.js" as Rules
import "../tools/GameToolsRules.js" as ToolsRules

// Prepares one Viper game for its start: the game is opened on the core for tools, the core's
// choices are offered (region, cabinet configuration, linked cabinets, backend, mahjong play),
// and three seconds after the core is ready the game starts unless the user touched the dialog
// first. Every choice goes to the core at once, which keeps it for later starts.
Dialog {
    id: dialog

    property var core: Backend.viperCore
    property string gameId: ""
    property bool ownsScope: false
    property bool initialized: false
    property bool automatic: true
    property double deadline: 0
    property int remaining: 3
    property string entryError: ""
    readonly property bool ready: ownsScope && !!core && core.ready === true && core.gameId === gameId
    readonly property var options: {
        if (!ready)
            return ({})
        const snapshot = core.snapshot
        return Rules.map(snapshot ? snapshot.nativeOptions : undefined)
    }
    property var regions: []
    property var configurations: []
    readonly property string coreError: core ? Rules.text(core.error) : ""
    readonly property bool controlsEnabled: ready && core.commandBusy !== true

    signal startRequested(string gameId)

    function begin(game) {
        if (visible)
            return
        gameId = game
        entryError = ""
        initialized = false
        automatic = true
        deadline = 0
        remaining = 3
        ownsScope = !!core && core.openTools(game) === true
        if (!ownsScope)
            entryError = qsTranslate("Orvanel", "The core is busy. Please try again after the current operation finishes.")
        open()
        initialize()
    }

    function initialize() {
        if (!visible || initialized || !ready || core.busy === true)
            return
        if (coreError !== "") {
            interact()
            return
        }
        initialized = true
        deadline = Date.now() + 3000
    }

    function interact() {
        automatic = false
    }

    function regionLabel(code, fallback) {
        return Rules.launchRegionLabel(code, fallback, I18n.t)
    }

    function chooseRegion(region) {
        interact()
        if (ready && core.commandBusy !== true && region !== Rules.text(options.region))
            core.setNativeOptions({ region: region, configuration: "" })
    }

    function chooseConfiguration(configuration) {
        interact()
        if (ready)
            core.setNativeOptions({ configuration: configuration })
    }

    function applyPanel(values) {
        interact()
        if (ready)
            core.setNativeOptions(values)
    }

    function launch() {
        if (!ready || core.commandBusy === true || coreError !== "" || entryError !== "")
            return
        automatic = false
        startRequested(gameId)
        close()
    }

    onOptionsChanged: {
        const nextRegions = Rules.optionList(options, "regions")
        if (!Rules.sameList(nextRegions, regions))
            regions = nextRegions
        const nextConfigurations = Rules.optionList(options, "configurations")
        if (!Rules.sameList(nextConfigurations, configurations))
            configurations = nextConfigurations
    }
    onAboutToHide: interact()
    onClosed: {
        automatic = false
        if (ownsScope && core)
            core.leaveTools()
        ownsScope = false
    }

    objectName: "viperLaunchDialog"
    modal: true
    focus: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(620, (parent ? parent.width : 660) - 40)
    padding: 22
    standardButtons: Dialog.NoButton
    closePolicy: Popup.CloseOnEscape
    title: qsTranslate("Orvanel", "Choose region")

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: 1
        border.color: Theme.border
    }

    header: AppText {
        leftPadding: 22
        rightPadding: 22
        topPadding: 22
        text: dialog.title
        color: Theme.text
        font.pixelSize: 20
        font.weight: Font.DemiBold
    }

    Timer {
        interval: 50
        repeat: true
        running: dialog.visible && dialog.initialized && dialog.automatic
        onTriggered: {
            dialog.remaining = Rules.remainingSeconds(dialog.deadline, Date.now())
            if (dialog.remaining === 0)
                dialog.launch()
        }
    }

    Connections {
        target: dialog.core
        ignoreUnknownSignals: true
        function onChanged() {
            if (dialog.visible && dialog.coreError !== "")
                dialog.interact()
            dialog.initialize()
        }
    }

    Connections {
        target: Backend.tray
        ignoreUnknownSignals: true
        function onClosePromptVisibleChanged() {
            if (Backend.tray.closePromptVisible === true)
                dialog.interact()
        }
    }

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state !== Qt.ApplicationActive)
                dialog.interact()
        }
    }

    contentItem: ColumnLayout {
        id: content
        spacing: 18
        focus: true
        Keys.onPressed: dialog.interact()

        TapHandler {
            onPressedChanged: {
                if (pressed)
                    dialog.interact()
            }
        }

        AppText {
            Layout.fillWidth: true
            text: {
                const library = Backend.library
                const title = library ? Rules.text(Rules.map(library.gameById(dialog.gameId)).title) : ""
                return title !== "" ? I18n.t(title) : dialog.gameId
            }
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.WordWrap
        }

        AppText {
            visible: !dialog.ready && dialog.entryError === "" && dialog.coreError === ""
            text: qsTranslate("Orvanel", "Connecting to core")
            color: Theme.textMuted
        }

        AppText {
            objectName: "viperLaunchError"
            visible: text !== ""
            Layout.fillWidth: true
            text: dialog.entryError !== "" ? dialog.entryError : dialog.coreError
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.WordWrap
        }

        Flow {
            Layout.fillWidth: true
            spacing: 10

            Repeater {
                model: dialog.regions
                delegate: AppButton {
                    required property var modelData
                    objectName: "launchRegion:" + Rules.text(modelData.id)
                    text: dialog.regionLabel(Rules.text(modelData.id), Rules.text(modelData.name))
                    primary: Rules.text(dialog.options.region) === Rules.text(modelData.id)
                    enabled: dialog.controlsEnabled
                    onPressed: dialog.interact()
                    onClicked: dialog.chooseRegion(Rules.text(modelData.id))
                }
            }
        }

        AppText {
            visible: dialog.configurations.length > 1
            text: qsTranslate("Orvanel", "Cabinet configuration")
            color: Theme.text
        }

        Flow {
            visible: dialog.configurations.length > 1
            Layout.fillWidth: true
            spacing: 10

            Repeater {
                model: dialog.configurations
                delegate: AppButton {
                    required property var modelData
                    objectName: "launchConfiguration:" + Rules.text(modelData.id)
                    text: Rules.text(modelData.name)
                    primary: Rules.text(dialog.options.configuration) === Rules.text(modelData.id)
                    enabled: dialog.controlsEnabled
                    onPressed: dialog.interact()
                    onClicked: dialog.chooseConfiguration(Rules.text(modelData.id))
                }
            }
        }

        // Its root stays shown when it has nothing to show; only its parts hide.
        LinkedCabinetOptions {
            visible: ToolsRules.maximumCabinets(dialog.options) > 1 || ToolsRules.count(dialog.options.boards) > 1
            Layout.fillWidth: true
            options: dialog.options
            enabled: dialog.controlsEnabled
            onInteracted: dialog.interact()
            onChangeRequested: values => dialog.applyPanel(values)
        }

        BackendOptions {
            Layout.fillWidth: true
            options: dialog.options
            enabled: dialog.controlsEnabled
            onInteracted: dialog.interact()
            onChangeRequested: values => dialog.applyPanel(values)
        }

        C09CentreOptions {
            Layout.fillWidth: true
            options: dialog.options
            enabled: dialog.controlsEnabled
            onInteracted: dialog.interact()
            onChangeRequested: values => dialog.applyPanel(values)
        }

        AppText {
            objectName: "viperLaunchStatus"
            Layout.fillWidth: true
            text: dialog.initialized && dialog.automatic
                  ? qsTranslate("Orvanel", "Starting with the selected region in %1 s…").arg(dialog.remaining)
                  : qsTranslate("Orvanel", "Your selection is remembered for the next launch.")
            color: Theme.textMuted
            wrapMode: Text.WordWrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            AppButton {
                objectName: "cancelViperLaunch"
                text: qsTranslate("Orvanel", "Cancel")
                onPressed: dialog.interact()
                onClicked: dialog.close()
            }

            AppButton {
                objectName: "confirmViperLaunch"
                primary: true
                text: qsTranslate("Orvanel", "Start")
                enabled: dialog.controlsEnabled && dialog.coreError === "" && dialog.entryError === ""
                onPressed: dialog.interact()
                onClicked: dialog.launch()
            }
        }
    }
}
