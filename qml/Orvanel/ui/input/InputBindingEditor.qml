import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models
import "InputEditorRules.js" as Rules
import "../components/ListRules.js" as Lists

// The editor of one player group's bindings: the game's actions with the selected action's
// bindings on one side, the device to bind from with its controls and live values on the other.
// It keeps only the state of the capture it asked for; everything else is read from the model,
// and every change is a call into it.
ColumnLayout {
    id: root

    required property var bindingModel
    property bool compact: false
    property int compactPage: 0
    property real actionScrollPosition: 0
    property bool showCompactArt: false
    readonly property bool independentPanels: width >= 760 && !compact
    readonly property bool boundedPanels: independentPanels || compact
    readonly property string layoutFamily: Rules.text(bindingModel.layoutFamily)
    property string pendingBinding: ""
    readonly property bool appendBinding: pendingBinding === "append"
    readonly property bool replacingBinding: pendingBinding === "replace"
    readonly property bool bindingActive: pendingBinding !== ""
    readonly property bool testing: !bindingActive
    property string captureTarget: ""
    property string captureDevice: ""
    property int captureSlot: -1
    property bool allExtras: false
    property bool showVirtualDevices: false
    property bool showRawInput: false
    readonly property bool dialogVisible: (aimingDialog !== null && aimingDialog.dialogVisible === true)
                                          || (positionDialog !== null && positionDialog.visible === true) || accessDialog.visible
    readonly property var positionConfig: Rules.record(bindingModel.positionConfiguration)
    // Made on first use: both read the device's whole control list while they exist.
    readonly property var positionDialog: positionLoader.item
    readonly property var aimingDialog: aimLoader.item
    readonly property var selectedDevice: modelDevices.find(
        device => Rules.text(Rules.record(device).id) === Rules.text(bindingModel.deviceId) && Rules.text(bindingModel.deviceId) !== "")
    readonly property var aimConfig: Rules.record(bindingModel.aimConfiguration)
    readonly property bool hasAim: bindingModel.aimSupported === true && aimConfig.player !== undefined && aimConfig.player !== null
                                   && aimConfig.player !== ""
    readonly property string aimSummary: Rules.aimSummary(aimConfig, bindingModel.aimSurfaces, I18n.t)
    readonly property string positionSummary: Rules.positionSummary(positionConfig, I18n.t)
    property bool showDiagnostics: false
    readonly property var additionalControls: controlLists.extra.filter(c => Rules.text(Rules.record(c).semantic) !== "")
    readonly property var unidentifiedControls: controlLists.extra.filter(c => Rules.text(Rules.record(c).semantic) === "")
    readonly property var previewRows: showRawInput ? liveActivityList.items
        : liveActivityList.items.filter(e => Rules.record(e).diagram !== true
                                                       && !(bindingModel.windowPointerSelected === true && Rules.num(Rules.record(e).kind) === 4))
    // Read here once for every action row: a property of the model is read again at each change
    // of the model, while these change only with their values.
    readonly property bool realCore: bindingModel.realCore === true
    readonly property string selectedActionId: Rules.text(bindingModel.selectedId)
    readonly property bool keyboardEditor: bindingModel.realCore === true && Rules.text(bindingModel.deviceId) === ""
    readonly property var visibleDevices: Rules.visibleDevices(modelDevices, {
        realCore: bindingModel.realCore === true, selectedId: bindingModel.deviceId, showVirtual: showVirtualDevices,
        showDiagnostics: showDiagnostics, hasAim: hasAim })
    property real bindingDirection: 1
    property string lastBindingStatus: ""
    property int tuningIndex: -1
    property string tuningAction: ""
    readonly property var cabinetPresentation: Rules.record(bindingModel.cabinetPresentation)
    readonly property string cabinetFamily: Rules.text(cabinetPresentation.layout)
    readonly property bool drivingCabinet: cabinetPresentation.driving === true
    readonly property var cabinetIds: cabinetLayoutIds()
    readonly property var keypadIds: Rules.list(Rules.record(cabinetPresentation.keypads)[Rules.text(bindingModel.group)]).map(Rules.text)
    // The action rows matter only to a keypad or a cabinet layout: without one, a change of the rows
    // does not reach this.
    readonly property var __support: Rules.artSupport({
        realCore: bindingModel.realCore === true,
        rowIds: cabinetIds.length > 0 || keypadIds.length > 0 ? modelRows.map(row => Rules.record(row).id) : [],
        cabinetIds: cabinetIds, keypadIds: keypadIds, selectedId: bindingModel.selectedId, family: cabinetFamily,
        group: bindingModel.group })
    readonly property bool keypadAvailable: __support.keypadAvailable
    readonly property bool keypadSupported: __support.keypadSupported
    readonly property bool cabinetAvailable: __support.cabinetAvailable
    readonly property bool cabinetSupported: __support.cabinetSupported
    readonly property real cabinetArtHeight: drivingCabinet ? 290 : keypadSupported ? 210 : 190
    readonly property string highlightedControl: appendBinding || bindingModel.listening === true ? ""
                                                 : Rules.text(bindingModel.selectedControl)

    // The selected action's bindings, read once per model change: the model rebuilds the list on
    // every read.
    property var bindingDetails: detailsList.items
    // The model's longer lists, each read once per change.
    readonly property var modelRows: rowsList.items
    readonly property var modelDevices: devicesList.items
    readonly property var modelDeviceControls: controlLists.controls
    readonly property real keyWidth: bindingModel.realCore === true ? 0 : Math.max(72, (bindingGrid.columnWidth - 46) * 0.22)
    readonly property real bindingsWidth: Math.max(110, (bindingGrid.columnWidth - 46) * (bindingModel.realCore === true ? 0.62 : 0.44))
    readonly property real selectorHeight: Math.max(actionsColumn.headerImplicitHeight, devicePaneContent.selectorImplicitHeight)
    // The selected device's live values, read once per observation: the model builds the map
    // again on every read, and every control shown looks into it. Most observations bring the same
    // values: the controls follow the map only when a value changed.
    readonly property var __live: ({ value: undefined, generation: 0 })
    readonly property int __liveGeneration: Lists.followEntries(__live, Rules.record(bindingModel.liveValues))
    readonly property var liveValues: __liveGeneration > 0 ? __live.value : ({})
    // The diagram's pressed control, read by the action rows and set by the extra controls.
    property string pressedControl: devicePaneContent.pressedControl

    signal requestClose()

    spacing: 12
    focus: true
    Keys.onPressed: event => keyPressed(event)

    function setCompactPage(page) {
        if (compactPage === 0)
            actionScrollPosition = actionsPane.contentY
        compactPage = page
        Qt.callLater(__restoreActionScroll)
    }

    function __restoreActionScroll() {
        actionsPane.contentY = compactPage === 0 ? actionScrollPosition : 0
    }

    function scrollBindingsToEnd() {
        if (independentPanels)
            actionsPane.contentY = Math.max(0, actionsPane.contentHeight - actionsPane.height)
    }

    function bindingLabel(binding) {
        return Rules.bindingLabel(binding, I18n.t)
    }

    function cabinetLayoutIds() {
        return Rules.cabinetLayoutIds(Rules.record(cabinetPresentation.zones)[Rules.text(bindingModel.group)], cabinetFamily)
    }

    function actionPreview(ids, driving) {
        return Rules.actionPreview(ids, bindingModel.previewActions, driving === true)
    }

    function bindAim() {
        cancelBinding()
        aimLoader.active = true
        aimLoader.item.begin()
    }

    // The aim settings dialog, made now when it does not exist yet; it stays closed.
    function aimSettingsDialog() {
        aimLoader.active = true
        return aimLoader.item
    }

    function configurePosition() {
        cancelBinding()
        positionLoader.active = true
        positionLoader.item.begin()
    }

    function openDeviceAccess() {
        accessDialog.open()
    }

    function readBindingDetails() {
        detailsList.model = bindingModel.bindingDetails
    }

    function cancelBinding() { captureFlow.cancelBinding() }
    function selectAction(id, capture) { captureFlow.selectAction(id, capture) }
    function toggleKeyboardCapture() { captureFlow.toggleKeyboardCapture() }
    function beginReplace(index) { captureFlow.beginReplace(index) }
    function beginAppend() { captureFlow.beginAppend() }
    function beginUnified(index) { captureFlow.beginUnified(index) }
    function commitControl(control) { return captureFlow.commitControl(control) }
    function keyPressed(event) { captureFlow.keyPressed(event) }

    InputListSnapshot { id: rowsList; model: root.bindingModel.rows }
    InputListSnapshot { id: devicesList; model: root.bindingModel.devices }
    InputListSnapshot { id: liveActivityList; model: root.bindingModel.liveActivity }
    InputControlLists { id: controlLists; bindingModel: root.bindingModel }
    // Re-read by the capture flow on each model change.
    InputListSnapshot { id: detailsList; Component.onCompleted: root.readBindingDetails() }

    InputCaptureFlow {
        id: captureFlow
        editor: root
    }

    RowLayout {
        Layout.fillWidth: true
        visible: root.compact
        spacing: 6

        Repeater {
            model: [
                { name: "overlayActionList", text: QT_TRANSLATE_NOOP("Orvanel", "Actions") },
                { name: "overlayBindingDetail", text: QT_TRANSLATE_NOOP("Orvanel", "Bindings") },
                { name: "overlayDeviceList", text: QT_TRANSLATE_NOOP("Orvanel", "Input device") }
            ]

            AppButton {
                required property var modelData
                required property int index

                objectName: modelData.name
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: I18n.t(modelData.text)
                primary: root.compactPage === index
                onClicked: root.setCompactPage(index)
            }
        }
    }

    // The grid is a layout of its own, not a child of the editor's column: a nested layout that
    // changes its column count while its size stays the same is never arranged again, and would
    // keep the panes stacked after the editor widened into two columns.
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: root.boundedPanels
        implicitHeight: bindingGrid.implicitHeight

        GridLayout {
            id: bindingGrid

            readonly property real columnWidth: (root.width - (columns - 1) * columnSpacing) / columns

            anchors.fill: parent
            columns: root.independentPanels ? 2 : 1
            columnSpacing: 18
            rowSpacing: 16

            InputPanelScroll {
                id: actionsPane

                objectName: "inputActionsPane"
                visible: !root.compact || root.compactPage <= 1
                scrollEnabled: root.boundedPanels
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: bindingGrid.columnWidth
                Layout.maximumWidth: bindingGrid.columnWidth
                Layout.fillHeight: root.boundedPanels
                Layout.minimumHeight: 0
                Layout.preferredHeight: root.boundedPanels ? 1 : actionsColumn.implicitHeight
                Layout.alignment: Qt.AlignTop
                contentHeight: actionsColumn.implicitHeight

                InputActionsColumn {
                    id: actionsColumn
                    objectName: "inputActionsColumn"
                    editor: root
                    width: actionsPane.availableWidth
                    // The pane scrolls itself only when bounded; unbounded, it shows every row.
                    viewTop: actionsPane.scrollEnabled ? actionsPane.contentY : -Infinity
                    viewBottom: actionsPane.scrollEnabled ? actionsPane.contentY + actionsPane.height : Infinity
                }
            }

            InputPanelScroll {
                id: devicePane

                objectName: "inputDevicePane"
                visible: !root.compact || root.compactPage === 2
                scrollEnabled: root.boundedPanels
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: bindingGrid.columnWidth
                Layout.maximumWidth: bindingGrid.columnWidth
                Layout.fillHeight: root.boundedPanels
                Layout.minimumHeight: 0
                Layout.preferredHeight: root.boundedPanels ? 1 : devicePaneContent.implicitHeight
                Layout.alignment: Qt.AlignTop
                contentHeight: devicePaneContent.implicitHeight

                InputDevicePane {
                    id: devicePaneContent
                    objectName: "inputDeviceColumn"
                    editor: root
                    width: devicePane.availableWidth
                }
            }
        }
    }

    AppText {
        objectName: "inputConflict"
        Layout.fillWidth: true
        // One read of the list: every access to a list of the model reads the whole list again.
        visible: (root.bindingModel.conflicts || []).length > 0
        text: qsTranslate("Orvanel", "This input is shared with other actions. Sharing is allowed.")
        color: Theme.warning
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }

    Loader {
        id: positionLoader
        active: false
        sourceComponent: PositionSettingsDialog {
            bindingModel: root.bindingModel
            onRecenterRequested: action => root.selectAction(action, true)
        }
    }

    Loader {
        id: aimLoader
        active: false
        sourceComponent: AimSettingsDialog {
            // The overlay of the window the editor is in now: it moves between the main window
            // and its own floating window, and the aim dialog and the crosshair dialog it opens
            // go with it.
            parent: root.Overlay.overlay
            bindingModel: root.bindingModel
        }
    }

    InputDeviceAccessDialog {
        id: accessDialog
        pointerAccess: root.bindingModel.pointerAccess
    }

    Timer {
        interval: 2000
        repeat: true
        triggeredOnStart: true
        running: root.visible && root.bindingModel.realCore === true && root.bindingModel.available === true
        onTriggered: {
            if (root.bindingModel.pointerAccess)
                root.bindingModel.pointerAccess.refresh()
        }
    }
}
