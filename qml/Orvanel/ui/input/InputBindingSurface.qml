import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputSurfaceRules.js" as Rules

// The frame of the binding editor: the game and its unsaved-changes marker, one status line, the
// group choice, the page-wide actions and the leave protocol. Every navigation away goes through
// `requestLeave`, which hands the very route back in `leaveApproved` only once unsaved bindings
// were saved or discarded and, with a core, its editing session has closed. The page of the
// main window and the in-game overlay (`overlayMode`) embed it; it talks only to the model.
Rectangle {
    id: root

    property bool floating: false
    property bool overlayMode: false
    readonly property bool compactOverlay: overlayMode && width < 760
    readonly property bool hostCaptured: !overlayMode && !!Backend.overlay && Backend.overlay.active === true
    property string gameId
    property string sectionId: "library"
    readonly property bool isInputPage: true
    readonly property string pageTitle: qsTranslate("Orvanel", "Operation bindings")
    readonly property bool wide: width >= 1040
    readonly property bool confirmationVisible: savePrompt.visible || restoreDialog.visible || clearDialog.visible
                                                || conflictDialog.visible || regionalConfirm.visible || regionalResult.visible
    property var pendingRoute: null
    property alias editor: editor
    readonly property alias positionDialog: editor.positionDialog
    readonly property alias aimingDialog: editor.aimingDialog
    property var groups: []
    readonly property int maximumPlayers: Rules.maximumPlayers(groups)
    readonly property string playerLimitText: qsTranslate("Orvanel", "Current configuration: up to %1P").arg(maximumPlayers)
    property bool componentReady: false
    property bool closingCore: false
    property bool waitingSave: false
    readonly property string pointerConflictKey: Rules.pointerConflictKey(gameId, model.pointerConflicts)
    property string presentedPointerConflict

    readonly property var model: Backend.input
    readonly property bool __playerLimitShown: Rules.playerLimitShown(model.realCore, model.available, maximumPlayers)
    readonly property bool __capturing: editor.bindingActive || model.listening === true

    signal floatingRequested()
    signal leaveApproved(var route)

    objectName: "inputBindingSurface"
    color: Theme.window
    focus: true
    enabled: !hostCaptured

    // ---- Leave protocol ---------------------------------------------------------------------

    function requestLeave(route) {
        if (confirmationVisible || model.busy === true)
            return
        model.cancelLearning()
        editor.cancelBinding()
        pendingRoute = route
        if (model.dirty === true)
            savePrompt.open()
        else
            finishLeave()
    }

    function resolvePreview(action) {
        if (!savePrompt.visible || model.busy === true)
            return
        if (action === "keep") {
            pendingRoute = null
            savePrompt.close()
            editor.forceActiveFocus()
        } else if (action === "save") {
            // Set first: the model may report the save within the call.
            waitingSave = model.realCore === true
            model.savePreview()
            if (model.realCore !== true)
                finishLeave()
        } else if (action === "discard") {
            model.discard()
            finishLeave()
        }
    }

    function finishLeave() {
        if (model.realCore === true) {
            // Set first: the model may report the close within the call.
            closingCore = true
            model.closeEditor()
            return
        }
        completeLeave()
    }

    function completeLeave() {
        const route = pendingRoute
        pendingRoute = null
        savePrompt.close()
        leaveApproved(route)
    }

    // ---- Activation -------------------------------------------------------------------------

    function activateEditor() {
        if (hostCaptured)
            return
        editor.forceActiveFocus()
        model.setEditorFocus(true)
        schedulePointerConflict()
    }

    function deactivateEditor() {
        if (hostCaptured)
            return
        editor.cancelBinding()
        model.cancelLearning()
        model.setEditorFocus(false)
    }

    // ---- Groups -----------------------------------------------------------------------------

    // Replaced only when the list changes in content: the model reports every change alike.
    function syncGroups() {
        const text = JSON.stringify(Rules.list(model.bindingGroups))
        if (text !== JSON.stringify(groups))
            groups = JSON.parse(text)
    }

    function chooseGroup(id, fromPicker) {
        model.group = id
        editor.cancelBinding()
        if (fromPicker)
            editor.setCompactPage(0)
    }

    // ---- Overlapping mouse input ------------------------------------------------------------

    function schedulePointerConflict() {
        if (componentReady && !pointerConflictTimer.running)
            pointerConflictTimer.start()
    }

    function presentPointerConflict() {
        if (!visible || hostCaptured || model.available !== true || model.busy === true || confirmationVisible
                || editor.dialogVisible || editor.bindingActive || model.listening === true)
            return
        const key = pointerConflictKey
        if (key === "" || key === presentedPointerConflict)
            return
        presentedPointerConflict = key
        conflictDialog.affected = Rules.list(model.pointerConflicts).map(entry => Object.assign({}, entry))
        conflictDialog.open()
    }

    function __setUpPointer(group) {
        editor.cancelBinding()
        model.cancelLearning()
        model.setGroup(group)
        model.selectDevice("")
        // After the group and the device have reached the editor.
        Qt.callLater(editor.bindAim)
    }

    function __openDialog(dialog) {
        editor.cancelBinding()
        model.cancelLearning()
        dialog.open()
    }

    Keys.onPressed: event => {
        // Keys that went through the editor were offered to it already.
        if (!editor.activeFocus)
            editor.keyPressed(event)
    }

    onHostCapturedChanged: {
        if (hostCaptured) {
            editor.cancelBinding()
            model.cancelLearning()
        }
    }
    onVisibleChanged: if (visible) schedulePointerConflict()
    onConfirmationVisibleChanged: if (!confirmationVisible) schedulePointerConflict()
    onPointerConflictKeyChanged: {
        if (!componentReady)
            return
        if (pointerConflictKey === "") {
            presentedPointerConflict = ""
            conflictDialog.close()
        } else {
            schedulePointerConflict()
        }
    }

    Component.onCompleted: {
        componentReady = true
        syncGroups()
        schedulePointerConflict()
    }

    Connections {
        target: root.model
        function onSaveFinished() {
            if (root.waitingSave && root.model.dirty !== true) {
                root.waitingSave = false
                root.finishLeave()
            }
        }
        function onEditorClosed() {
            if (root.closingCore)
                root.completeLeave()
        }
        function onChanged() {
            root.syncGroups()
            root.schedulePointerConflict()
            // An error ends the wait: the prompt, if open, shows it and keeps the route.
            if (String(root.model.coreError ?? "") !== "") {
                root.waitingSave = false
                root.closingCore = false
            }
        }
        function onRegionalCopyFinished() {
            regionalResult.results = Rules.list(root.model.regionalCopyResults)
            regionalResult.open()
        }
    }

    Connections {
        target: root.editor
        function onRequestClose() {
            root.requestLeave({ kind: root.overlayMode ? "close" : "back" })
        }
        function onDialogVisibleChanged() {
            root.schedulePointerConflict()
        }
    }

    Timer {
        id: pointerConflictTimer
        objectName: "pointerConflictTimer"
        interval: 80
        repeat: false
        onTriggered: root.presentPointerConflict()
    }

    // ---- Layout -----------------------------------------------------------------------------

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root.overlayMode ? 10 : Theme.pageMargin
        spacing: root.overlayMode ? 8 : 16

        InputSurfaceHeader {
            objectName: "inputSurfaceHeader"
            Layout.fillWidth: true
            visible: !root.overlayMode
            title: String(root.model.title ?? "")
            dirty: root.model.dirty === true
            realCore: root.model.realCore === true
            busy: root.model.busy === true
            floating: root.floating
            onFloatingRequested: root.floatingRequested()
        }

        InputSurfaceStatus {
            Layout.fillWidth: true
            visible: !root.overlayMode || String(root.model.coreError ?? "") !== "" || root.model.busy === true
                     || root.__capturing
            text: Rules.statusText({
                coreError: root.model.coreError, keyCaptureHint: root.model.keyCaptureHint,
                bindingActive: editor.bindingActive, appendBinding: editor.appendBinding,
                selectedName: root.model.selectedName, lastBindingStatus: editor.lastBindingStatus,
                liveStatus: root.model.liveStatus }, I18n.t)
            warning: Rules.statusWarning({ coreError: root.model.coreError, bindingActive: editor.bindingActive })
            cancelShown: root.__capturing
            onCancelRequested: {
                editor.cancelBinding()
                root.model.cancelLearning()
            }
        }

        InputGroupChoice {
            objectName: "inputGroupChoice"
            Layout.fillWidth: true
            visible: !root.wide
            groups: root.groups
            current: String(root.model.group ?? "")
            limitText: root.playerLimitText
            limitShown: root.__playerLimitShown
            picker: root.compactOverlay
            onGroupChosen: (id, fromPicker) => root.chooseGroup(id, fromPicker)
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            spacing: 18

            InputGroupRail {
                Layout.fillHeight: true
                Layout.preferredWidth: 184
                visible: root.wide
                groups: root.groups
                current: String(root.model.group ?? "")
                limitText: root.playerLimitText
                limitShown: root.__playerLimitShown
                onGroupChosen: id => root.chooseGroup(id, false)
            }

            ScrollView {
                id: scroll

                readonly property bool twoPanel: width >= 760 || root.compactOverlay

                objectName: "inputScroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 0
                Layout.minimumHeight: 0
                clip: true
                rightPadding: twoPanel ? 0 : 16
                contentWidth: availableWidth
                contentHeight: twoPanel ? availableHeight : editor.implicitHeight
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                ScrollBar.vertical: ScrollBar {
                    id: scrollBar
                    objectName: "inputScrollBar"
                    parent: scroll
                    x: scroll.width - width
                    y: 0
                    width: 12
                    height: scroll.availableHeight
                    topPadding: 0
                    bottomPadding: 0
                    leftPadding: hovered || pressed ? 3 : 4
                    rightPadding: hovered || pressed ? 3 : 4
                    minimumSize: height > 0 ? Math.min(1, 32 / height) : 1
                    policy: scroll.twoPanel ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
                    active: !scroll.twoPanel
                    visible: !scroll.twoPanel && size < 1
                    contentItem: Rectangle {
                        radius: 2
                        color: scrollBar.pressed ? Theme.accent : Theme.textFaint
                    }
                    background: Item {}
                }

                InputBindingEditor {
                    id: editor
                    objectName: "inputBindingEditor"
                    width: scroll.availableWidth
                    height: boundedPanels ? scroll.availableHeight : implicitHeight
                    bindingModel: root.model
                    compact: root.compactOverlay
                    enabled: root.model.available === true && root.model.busy !== true
                }
            }
        }

        InputSurfaceActions {
            Layout.fillWidth: true
            model: root.model
            overlayMode: root.overlayMode
            onRestoreRequested: root.__openDialog(restoreDialog)
            onClearRequested: {
                clearDialog.targetGroup = String(root.model.group ?? "")
                root.__openDialog(clearDialog)
            }
            onRegionsRequested: root.__openDialog(regionalConfirm)
            onDiscardRequested: {
                editor.cancelBinding()
                root.model.discard()
            }
            onSaveRequested: {
                editor.cancelBinding()
                root.model.savePreview()
            }
        }

        AppText {
            objectName: "inputFooterHint"
            Layout.fillWidth: true
            visible: !root.overlayMode
            text: root.model.runningCore === true
                  ? (root.model.runningLearningSupported === true
                     ? qsTranslate("Orvanel", "Save to apply bindings. Use the in-game overlay to learn controller inputs.")
                     : qsTranslate("Orvanel", "Save to apply bindings to the running game. Stop the game to learn a controller input."))
                  : root.model.realCore === true ? qsTranslate("Orvanel", "Save or discard your changes when leaving this page.")
                  : qsTranslate("Orvanel", "Preview saves last for this session only.")
            color: Theme.textFaint
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }

    // ---- Confirmations ----------------------------------------------------------------------
    // Each follows the surface into the window that shows it.

    InputSavePrompt {
        id: savePrompt
        overlayLayer: root.Overlay.overlay
        surfaceWidth: root.width
        realCore: root.model.realCore === true
        busy: root.model.busy === true
        coreError: String(root.model.coreError ?? "")
        onAnswered: action => root.resolvePreview(action)
    }

    InputRestoreDefaultsDialog {
        id: restoreDialog
        overlayLayer: root.Overlay.overlay
        model: root.model
        canRestore: root.model.available === true && root.model.busy !== true && root.model.runningCore !== true
    }

    InputClearPlayerDialog {
        id: clearDialog
        overlayLayer: root.Overlay.overlay
        model: root.model
    }

    InputRegionalConfirmDialog {
        id: regionalConfirm
        overlayLayer: root.Overlay.overlay
        model: root.model
    }

    InputRegionalResultDialog {
        id: regionalResult
        overlayLayer: root.Overlay.overlay
    }

    InputPointerConflictDialog {
        id: conflictDialog
        overlayLayer: root.Overlay.overlay
        model: root.model
        onSetUpRequested: group => root.__setUpPointer(group)
        onClosed: root.schedulePointerConflict()
    }
}
