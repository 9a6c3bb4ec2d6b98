import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputEditorRules.js" as Rules

// The calibration section of the tuning panel: record the released, center and full positions
// of an analog axis into the panel's draft, then apply or reset.
ColumnLayout {
    id: root

    required property Item tuning
    readonly property var draft: tuning.calibrationDraft

    spacing: 8

    AppText {
        Layout.fillWidth: true
        text: qsTranslate("Orvanel", "Select the binding's device, then record its released, center and full positions.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }

    AppCheckBox {
        objectName: "inputBindingUnipolar"
        text: qsTranslate("Orvanel", "Pedal or trigger")
        checked: root.draft.unipolar === true
        onClicked: {
            root.tuning.calibrationDraft = Object.assign({}, root.draft, { unipolar: checked })
            root.tuning.positionsPending = true
            checked = Qt.binding(() => root.draft.unipolar === true)
        }
    }

    RowLayout {
        objectName: "inputBindingRecordRow"
        Layout.fillWidth: true
        spacing: 6
        enabled: Rules.hasReading(root.tuning.rawSample)

        component RecordButton: AppButton {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: 1
            implicitHeight: 30
            leftPadding: 8
            rightPadding: 8
            font.pixelSize: 12
        }

        RecordButton {
            objectName: "inputRecordMinimum"
            text: qsTranslate("Orvanel", "Record minimum")
            onClicked: root.tuning.record("minimum")
        }
        RecordButton {
            objectName: "inputRecordCenter"
            visible: root.draft.unipolar !== true
            text: qsTranslate("Orvanel", "Record center")
            onClicked: root.tuning.record("center")
        }
        RecordButton {
            objectName: "inputRecordMaximum"
            text: qsTranslate("Orvanel", "Record maximum")
            onClicked: root.tuning.record("maximum")
        }
    }

    AppText {
        objectName: "inputBindingPositions"
        text: Rules.positionsText(root.draft)
        color: Theme.textMuted
        font.pixelSize: 12
    }

    RowLayout {
        spacing: 6
        AppButton {
            objectName: "inputApplyCalibration"
            text: qsTranslate("Orvanel", "Apply calibration")
            implicitHeight: 30
            enabled: root.tuning.positionsPending
            onClicked: root.tuning.apply()
        }
        AppButton {
            objectName: "inputResetCalibration"
            text: qsTranslate("Orvanel", "Reset calibration")
            implicitHeight: 30
            onClicked: root.tuning.resetCalibration()
        }
    }
}
