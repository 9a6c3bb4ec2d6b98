import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The head-position input of one player group: source device, movement mode, the left/right and
// crouch axes, response, deadzone and direction. It edits nothing itself: "Apply" hands one map
// to the binding model's draft, or removes the mapping after "Remove".
AppDialog {
    id: dialog

    required property var bindingModel
    property var draft: ({})
    property string sourceId: ""
    property int positionMode: 2
    property bool responseEdited: false
    // An untouched deadzone sends the setup's own value, which may lie beyond the slider's range.
    property bool deadzoneEdited: false
    property bool clearing: false
    property string localError: ""
    readonly property var sources: {
        const list = [{ id: "", name: qsTranslate("Orvanel", "Choose a mouse or controller") }]
        const devices = bindingModel ? bindingModel.devices : []
        for (let i = 0; i < devices.length; ++i) {
            const kind = Number(devices[i].kind)
            if ((kind === 1 || kind === 2 || kind === 3) && devices[i].diagnostic !== true)
                list.push(devices[i])
        }
        return list
    }
    readonly property var sourceDevice: {
        for (let i = 0; i < sources.length; ++i)
            if (sources[i].id === sourceId && sourceId !== "")
                return sources[i]
        return ({})
    }
    readonly property bool __mouse: Number(sourceDevice.kind) === 1
    readonly property var axes: {
        const controls = bindingModel ? bindingModel.deviceControls : []
        const kind = positionMode === 0 ? 3 : 2
        return controls.filter(c => Number(c.channel) === 0 && Number(c.elementKind) === kind)
    }
    readonly property var __group: bindingModel && bindingModel.positionConfiguration.group
                                   ? bindingModel.positionConfiguration.group : ({})

    signal recenterRequested(string action)

    objectName: "positionSettingsDialog"
    title: qsTranslate("Orvanel", "Head position")
    width: Math.max(0, Math.min(620, parent ? parent.width - 40 : 620))
    height: Math.max(0, Math.min(680, parent ? parent.height - 40 : 680))
    closePolicy: Popup.CloseOnEscape
    initialFocusItem: sourceChoice

    function __number(value, fallback) {
        const number = Number(value)
        return value === undefined || value === null || !isFinite(number) ? fallback : number
    }

    function begin() {
        clearing = false
        draft = Object.assign({}, bindingModel.positionConfiguration)
        sourceId = draft.deviceId ? String(draft.deviceId) : ""
        positionMode = __number(draft.mode, 2)
        let index = 0
        for (let i = 0; i < sources.length; ++i)
            if (sources[i].id === sourceId)
                index = i
        sourceChoice.currentIndex = index
        response.value = positionMode === 0 ? 100 * __number(draft.sensitivityX, 0.0025) / 0.0025
                                            : 100 * __number(draft.speedX, 1)
        deadzone.value = 100 * __number(draft.deadzone, 0.12)
        reverseX.checked = draft.reverseX === true
        reverseY.checked = draft.reverseY === true
        responseEdited = false
        deadzoneEdited = false
        localError = ""
        if (sourceId !== "")
            bindingModel.selectDevice(sourceId)
        syncAxes()
        open()
    }

    function syncAxes() {
        const x = __number(draft.xIndex, 0), y = __number(draft.yIndex, 1)
        xAxis.currentIndex = Math.max(0, axes.findIndex(a => Number(a.index) === x))
        yAxis.currentIndex = Math.max(0, axes.findIndex(a => Number(a.index) === y))
    }

    function chooseSource(index) {
        clearing = false
        sourceId = sources[index] ? String(sources[index].id) : ""
        draft = ({})
        positionMode = __mouse ? 0 : 2
        response.value = 100
        bindingModel.selectDevice(sourceId)
        syncAxes()
    }

    readonly property bool canApply: bindingModel && !bindingModel.busy
                                     && (clearing || (sourceId !== "" && axes.length >= 2
                                                      && xAxis.currentIndex !== yAxis.currentIndex))

    function apply() {
        if (!canApply)
            return false
        if (clearing) {
            if (bindingModel.resetPositionConfiguration()) {
                close()
                return true
            }
            localError = bindingModel.coreError
            return false
        }
        // The slider edits the sensitivity of a mouse's mode and the speed of the others: a moved
        // slider changes that value only, the other one is sent as the setup holds it.
        const slider = response.value
        const sensitivityEdited = responseEdited && positionMode === 0
        const speedEdited = responseEdited && positionMode !== 0
        const values = {
            deviceId: sourceId,
            mode: positionMode,
            xIndex: Number(axes[xAxis.currentIndex].index),
            yIndex: Number(axes[yAxis.currentIndex].index),
            sensitivityX: sensitivityEdited ? 0.0025 * slider / 100 : __number(draft.sensitivityX, 0.0025),
            sensitivityY: sensitivityEdited ? 0.0025 * slider / 100 : __number(draft.sensitivityY, 0.0025),
            speedX: speedEdited ? slider / 100 : __number(draft.speedX, 1),
            speedY: speedEdited ? slider / 100 : __number(draft.speedY, 1),
            deadzone: deadzoneEdited || draft.deadzone === undefined ? deadzone.value / 100 : __number(draft.deadzone, 0.12),
            exponent: __number(draft.exponent, 1),
            reverseX: reverseX.checked,
            reverseY: reverseY.checked
        }
        if (bindingModel.setPositionConfiguration(values)) {
            close()
            return true
        }
        localError = bindingModel.coreError
        return false
    }

    Connections {
        target: dialog.bindingModel
        function onLiveStateChanged() {
            if (dialog.visible)
                dialog.syncAxes()
        }
    }

    contentItem: ScrollView {
        id: scroller

        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        contentWidth: availableWidth

        PositionSettingsContent {
            id: content

            width: scroller.availableWidth
            host: dialog
        }
    }

    footer: Item {
        implicitHeight: 66

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            spacing: 8

            AppButton {
                objectName: "bindPositionRecenter"
                text: qsTranslate("Orvanel", "Bind recenter…")
                onClicked: {
                    const action = dialog.__group.recenter === undefined ? "" : String(dialog.__group.recenter)
                    dialog.close()
                    dialog.recenterRequested(action)
                }
            }
            Item { Layout.fillWidth: true }
            AppButton {
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "applyPositionConfiguration"
                primary: true
                enabled: dialog.canApply
                text: qsTranslate("Orvanel", "Apply")
                onClicked: dialog.apply()
            }
        }
    }

    // The controls live in the content file; these names reach them for begin() and apply().
    readonly property Item sourceChoice: content.sourceChoice
    readonly property Item xAxis: content.xAxis
    readonly property Item yAxis: content.yAxis
    readonly property Item response: content.response
    readonly property Item deadzone: content.deadzone
    readonly property Item reverseX: content.reverseX
    readonly property Item reverseY: content.reverseY
}
