import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputEditorRules.js" as Rules
import "../components/CoreHeld.js" as CoreHeld

// The tuning of one binding of the selected action: deadzone and direction of an axis, the
// endpoint calibration of an analog axis, the output direction of a steering button and the
// press threshold of digital bindings. Beyond an unapplied calibration draft it keeps nothing:
// it reads the model's binding record and sends every change through `tuneBinding`; a change the
// session refuses (it is busy saving, say) leaves a slider showing the record again once let go.
Rectangle {
    id: root

    required property var bindingModel
    property int bindingIndex: -1
    readonly property var __details: detailsList.items
    readonly property var binding: bindingAt(bindingIndex)
    property var calibrationDraft: Rules.calibrationDraft(undefined)
    property string __draftSource: ""
    property bool positionsPending: false
    property var rawSample: null
    readonly property int mode: Rules.num(binding.mode)
    readonly property bool axis: binding.mode !== undefined && mode === 1

    visible: bindingModel.realCore === true && bindingIndex >= 0 && bindingIndex < __details.length
    implicitHeight: content.implicitHeight + 20
    color: Theme.panelRaised
    radius: 5

    function send(changes) {
        return bindingModel.tuneBinding(bindingIndex, changes)
    }

    function bindingAt(index) {
        return index >= 0 && index < __details.length ? Rules.record(__details[index]) : ({})
    }

    // Runs from the index's change handler too, which comes before `binding` follows the new
    // index: the record is read by the index itself.
    function resetPositions() {
        const current = bindingAt(bindingIndex)
        __draftSource = Rules.calibrationSource(current)
        calibrationDraft = Rules.calibrationDraft(current.calibration)
        positionsPending = false
        rawSample = bindingModel.rawBindingValue(bindingIndex)
    }

    function record(position) {
        const value = bindingModel.rawBindingValue(bindingIndex)
        if (!Rules.hasReading(value))
            return
        const draft = Object.assign({}, calibrationDraft, { enabled: true })
        draft[position] = value
        calibrationDraft = draft
        positionsPending = true
    }

    function reverse() {
        send(Rules.reverseChange(binding))
        resetPositions()
    }

    function apply() {
        if (send({ calibration: Rules.appliedCalibration(calibrationDraft), scale: 1 }))
            resetPositions()
    }

    function resetCalibration() {
        send({ calibration: Rules.calibrationDraft(undefined) })
        resetPositions()
    }

    onBindingIndexChanged: resetPositions()
    // Discard, Restore defaults or a regional copy can put another binding at this index while
    // the panel is open: its draft then starts again from that binding.
    // Without a binding under it (no index) the panel has no draft to rebuild.
    onBindingChanged: {
        if (bindingIndex >= 0 && Rules.calibrationSource(binding) !== __draftSource)
            resetPositions()
    }

    InputListSnapshot {
        id: detailsList
        model: root.bindingModel.bindingDetails
    }

    Connections {
        target: root.bindingModel
        function onObservationChanged() {
            root.rawSample = root.bindingModel.rawBindingValue(root.bindingIndex)
        }
    }

    component Label: AppText {
        color: Theme.textMuted
        font.pixelSize: 12
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 8

        AppText {
            text: qsTranslate("Orvanel", "Binding settings")
            color: Theme.text
            font.pixelSize: 13
            font.bold: true
        }

        RowLayout {
            visible: root.axis
            Layout.fillWidth: true
            spacing: 8
            Label { text: qsTranslate("Orvanel", "Deadzone") }
            AppSlider {
                id: deadzoneSlider
                objectName: "inputBindingDeadzone"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                from: 0
                to: 0.5
                stepSize: 0.01
                value: Rules.num(root.binding.deadzone)
                onMoved: CoreHeld.slide(deadzoneSlider, () => Rules.num(root.binding.deadzone),
                                        () => root.send({ deadzone: deadzoneSlider.value }))
                onPressedChanged: if (!pressed) CoreHeld.settle(deadzoneSlider, "value", () => Rules.num(root.binding.deadzone))
            }
            Label { objectName: "inputBindingDeadzoneValue"; text: Rules.percent(root.binding.deadzone) }
        }

        AppCheckBox {
            objectName: "inputBindingReverse"
            visible: root.axis
            text: qsTranslate("Orvanel", "Reverse direction")
            checked: Rules.reversed(root.binding)
            onClicked: {
                root.reverse()
                checked = Qt.binding(() => Rules.reversed(root.binding))
            }
        }

        InputTuningCalibration {
            visible: root.axis && Rules.num(root.binding.elementKind) === 2
            Layout.fillWidth: true
            tuning: root
        }

        RowLayout {
            visible: root.binding.directional === true
            spacing: 6
            AppButton {
                text: qsTranslate("Orvanel", "Left")
                implicitHeight: 30
                primary: Rules.num(root.binding.output) < 0
                onClicked: root.send({ output: -1 })
            }
            AppButton {
                text: qsTranslate("Orvanel", "Right")
                implicitHeight: 30
                primary: Rules.num(root.binding.output) > 0
                onClicked: root.send({ output: 1 })
            }
        }

        RowLayout {
            visible: Rules.showsPress(root.binding)
            Layout.fillWidth: true
            spacing: 8
            Label { text: qsTranslate("Orvanel", "Press threshold") }
            AppSlider {
                id: pressSlider
                objectName: "inputBindingPress"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                from: 0.001
                to: 1
                stepSize: 0.001
                value: Rules.pressShown(root.binding.press)
                onMoved: CoreHeld.slide(pressSlider, () => Rules.pressShown(root.binding.press),
                                        () => root.send(Rules.pressChange(pressSlider.value, root.binding.release)))
                onPressedChanged: if (!pressed) CoreHeld.settle(pressSlider, "value", () => Rules.pressShown(root.binding.press))
            }
            // What the slider shows, so that a press of 0 or none reads 0.50 beside a slider at 0.5.
            Label { objectName: "inputBindingPressValue"; text: Rules.pressShown(root.binding.press).toFixed(2) }
        }
    }
}
