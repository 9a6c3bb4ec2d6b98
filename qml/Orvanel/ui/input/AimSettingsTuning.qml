import QtQuick
import QtQuick.Layouts
import Orvanel
import "AimRules.js" as AimRules

// The aim's response rows: sensitivity, speed, deadzone, curve, inversion, "Advanced" and the
// default-button removal. A value the user neither changed nor took from the aim test is sent as
// the draft holds it, so a stored value beyond a spin box's range is not cut to the range.
ColumnLayout {
    id: tuning

    required property var host
    // The tuning keys the user changed, or took from the aim test, since opening.
    property var __edited: ({})

    spacing: 12

    function load(draft) {
        __edited = ({})
        sensitivityX.value = AimRules.spinValue(draft.sensitivityX, 0.0025, 100 / 0.0025)
        sensitivityY.value = AimRules.spinValue(draft.sensitivityY, 0.0025, 100 / 0.0025)
        speedX.value = AimRules.spinValue(draft.speedX, 1, 100)
        speedY.value = AimRules.spinValue(draft.speedY, 1, 100)
        deadzone.value = AimRules.spinValue(draft.deadzone, 0.12, 100)
        exponent.value = AimRules.spinValue(draft.exponent, 1, 100)
        reverseX.checked = draft.reverseX === true
        reverseY.checked = draft.reverseY === true
    }

    function __value(key, spin, scale, fallback) {
        if (__edited[key] === true)
            return spin.value * scale
        const number = Number(host.draft[key])
        return host.draft[key] === undefined || !isFinite(number) ? fallback : number
    }

    function values() {
        return {
            sensitivityX: __value("sensitivityX", sensitivityX, 0.0025 / 100, 0.0025),
            sensitivityY: __value("sensitivityY", sensitivityY, 0.0025 / 100, 0.0025),
            speedX: __value("speedX", speedX, 1 / 100, 1),
            speedY: __value("speedY", speedY, 1 / 100, 1),
            deadzone: __value("deadzone", deadzone, 1 / 100, 0.12),
            exponent: __value("exponent", exponent, 1 / 100, 1),
            reverseX: reverseX.checked,
            reverseY: reverseY.checked
        }
    }

    // The boxes show the values the test changed from now on, so once the exact ones give way (a
    // box changed, another device) those boxes are what is sent, not the draft beneath them. A
    // value the test passed through as it was sent (`sent`) stays as it was: a stored value beyond
    // its box's range is not cut to the range by a test that did not touch it.
    function takeTested(values, sent) {
        const boxes = [["sensitivityX", sensitivityX, 0.0025, 100 / 0.0025], ["sensitivityY", sensitivityY, 0.0025, 100 / 0.0025],
                       ["speedX", speedX, 1, 100], ["speedY", speedY, 1, 100]]
        const edited = Object.assign({}, __edited)
        for (const [key, box, fallback, scale] of boxes) {
            if (sent && Number(values[key]) === Number(sent[key]))
                continue
            box.value = AimRules.spinValue(values[key], fallback, scale)
            edited[key] = true
        }
        __edited = edited
    }

    function __tuned(key, tested) {
        const edited = Object.assign({}, __edited)
        edited[key] = true
        __edited = edited
        if (tested)
            host.testedAimValues = null
        host.preview()
    }

    component Caption: AppText {
        color: Theme.text
        wrapMode: Text.Wrap
    }
    component Percent: AppSpinBox {
        editable: true
    }

    RowLayout {
        visible: tuning.host.aimMode === 1
        spacing: 8

        Caption { text: qsTranslate("Orvanel", "Mouse sensitivity X / Y (%)") }
        Percent { id: sensitivityX; objectName: "aimSensitivityX"; from: 1; to: 1000; onValueModified: tuning.__tuned("sensitivityX", true) }
        Percent { id: sensitivityY; objectName: "aimSensitivityY"; from: 1; to: 1000; onValueModified: tuning.__tuned("sensitivityY", true) }
    }
    RowLayout {
        visible: tuning.host.aimMode === 3
        spacing: 8

        Caption { text: qsTranslate("Orvanel", "Movement speed X / Y (%)") }
        Percent { id: speedX; objectName: "aimSpeedX"; from: 1; to: 1000; onValueModified: tuning.__tuned("speedX", true) }
        Percent { id: speedY; objectName: "aimSpeedY"; from: 1; to: 1000; onValueModified: tuning.__tuned("speedY", true) }
    }
    Flow {
        Layout.fillWidth: true
        visible: tuning.host.aimMode === 2 || tuning.host.aimMode === 3
        spacing: 8

        Caption { text: qsTranslate("Orvanel", "Deadzone (%)"); height: 35; verticalAlignment: Text.AlignVCenter }
        Percent { id: deadzone; objectName: "aimDeadzone"; from: 0; to: 95; onValueModified: tuning.__tuned("deadzone", false) }
        Caption { text: qsTranslate("Orvanel", "Response curve (%)"); height: 35; verticalAlignment: Text.AlignVCenter }
        Percent { id: exponent; objectName: "aimExponent"; from: 10; to: 500; onValueModified: tuning.__tuned("exponent", false) }
    }
    RowLayout {
        visible: tuning.host.advanced
        spacing: 12

        AppCheckBox { id: reverseX; text: qsTranslate("Orvanel", "Invert X"); onClicked: tuning.host.preview() }
        AppCheckBox { id: reverseY; text: qsTranslate("Orvanel", "Invert Y"); onClicked: tuning.host.preview() }
    }
    AppCheckBox {
        objectName: "aimAdvanced"
        text: qsTranslate("Orvanel", "Advanced")
        checked: tuning.host.advanced
        onToggled: tuning.host.advanced = checked
    }
    AppButton {
        objectName: "removeDefaultAimButtons"
        visible: tuning.host.advanced && tuning.host.draft.configured === true && tuning.host.draft.systemCursor !== true
                 && Number(tuning.host.draft.defaultPointerButtons) > 0
        enabled: !tuning.host.removeDefaultButtons
        text: qsTranslate("Orvanel", "Remove default mouse buttons")
        onClicked: tuning.host.removeDefaultButtons = true
    }
}
