import QtQuick
import QtQuick.Layouts
import Orvanel
import "AimRules.js" as AimRules

// The calibration of an absolute aiming device: the raw values that become the edges of the aim
// area, with the device's current raw readings to find them by.
ColumnLayout {
    id: section

    required property var host
    property int xIndex: 0
    property int yIndex: 1
    readonly property var __raw: host.bindingModel ? host.bindingModel.rawLiveValues : ({})

    spacing: 8

    function setEdges(left, right, top, bottom) {
        leftField.text = String(left)
        rightField.text = String(right)
        topField.text = String(top)
        bottomField.text = String(bottom)
    }

    // Reversed edges are accepted and mirror that axis.
    function apply() {
        const calibration = AimRules.calibrationFromEdges(leftField.text, rightField.text, topField.text, bottomField.text)
        if (!calibration) {
            host.localError = qsTranslate("Orvanel", "Calibration edges must be finite and at least 0.0625 apart.")
            return false
        }
        host.draft = Object.assign({}, host.draft, { calibration: calibration })
        host.localError = ""
        host.preview()
        return true
    }

    function __reading(index) {
        const value = __raw["e:4:" + index + ":0"]
        return value === undefined || value === null ? "—" : String(value)
    }

    AppText {
        text: qsTranslate("Orvanel", "Absolute axis calibration")
        color: Theme.text
        font.bold: true
    }
    AppText {
        Layout.fillWidth: true
        text: qsTranslate("Orvanel", "Enter the raw normalized limits of the device coordinate range. Leave 0–1 for an already calibrated device.")
        color: Theme.textMuted
        wrapMode: Text.Wrap
    }
    AppText {
        objectName: "aimRawValues"
        text: qsTranslate("Orvanel", "Raw X: %1 · Y: %2").arg(section.__reading(section.xIndex)).arg(section.__reading(section.yIndex))
        color: Theme.textMuted
    }
    AppText {
        text: qsTranslate("Orvanel", "X minimum / X maximum / Y minimum / Y maximum")
        color: Theme.textMuted
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        AppTextField { id: leftField; objectName: "aimCalibrationLeft"; Layout.fillWidth: true; text: "0"; placeholderText: qsTranslate("Orvanel", "Left") }
        AppTextField { id: rightField; objectName: "aimCalibrationRight"; Layout.fillWidth: true; text: "1"; placeholderText: qsTranslate("Orvanel", "Right") }
        AppTextField { id: topField; objectName: "aimCalibrationTop"; Layout.fillWidth: true; text: "0"; placeholderText: qsTranslate("Orvanel", "Top") }
        AppTextField { id: bottomField; objectName: "aimCalibrationBottom"; Layout.fillWidth: true; text: "1"; placeholderText: qsTranslate("Orvanel", "Bottom") }
    }
    RowLayout {
        spacing: 8

        AppButton {
            objectName: "applyAimCalibration"
            text: qsTranslate("Orvanel", "Apply calibration")
            onClicked: section.apply()
        }
        AppButton {
            objectName: "resetAimCalibration"
            text: qsTranslate("Orvanel", "Reset calibration")
            onClicked: {
                section.setEdges(0, 1, 0, 1)
                section.host.draft = Object.assign({}, section.host.draft, { calibration: [1, 0, 0, 0, 1, 0] })
                section.host.localError = ""
                section.host.preview()
            }
        }
    }
}
