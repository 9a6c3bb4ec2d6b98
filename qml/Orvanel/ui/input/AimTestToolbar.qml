import QtQuick
import QtQuick.Layouts
import Orvanel

// The aim test's tuning controls, shown while Control is held: sight size, sensitivity or speed
// and its step. The buttons never take the focus, so the test canvas keeps it.
Flow {
    id: toolbar

    required property var host

    objectName: "aimTestToolbar"
    spacing: 8

    component ToolbarButton: AppButton {
        implicitWidth: 42
        width: 42
        leftPadding: 0
        rightPadding: 0
        focusPolicy: Qt.NoFocus
    }

    AppText {
        height: 38
        verticalAlignment: Text.AlignVCenter
        text: qsTranslate("Orvanel", "Overall size: %1 px").arg(toolbar.host.sightSize)
        color: Theme.text
    }
    ToolbarButton {
        objectName: "testSizeMinus"
        text: "−"
        onClicked: toolbar.host.resizeSight(-1)
    }
    ToolbarButton {
        objectName: "testSizePlus"
        text: "+"
        onClicked: toolbar.host.resizeSight(1)
    }
    AppText {
        objectName: "testSensitivityText"
        visible: toolbar.host.canAdjustSensitivity
        height: 38
        verticalAlignment: Text.AlignVCenter
        text: (Number(toolbar.host.workingAim.mode) === 1 ? qsTranslate("Orvanel", "Sensitivity X / Y: %1% / %2%")
                                                           : qsTranslate("Orvanel", "Speed X / Y: %1% / %2%"))
              .arg(toolbar.host.sensitivityX.toFixed(1)).arg(toolbar.host.sensitivityY.toFixed(1))
        color: Theme.text
    }
    ToolbarButton {
        objectName: "testSensitivityMinus"
        visible: toolbar.host.canAdjustSensitivity
        text: "−"
        onClicked: toolbar.host.adjustSensitivity(-1)
    }
    ToolbarButton {
        objectName: "testSensitivityPlus"
        visible: toolbar.host.canAdjustSensitivity
        text: "+"
        onClicked: toolbar.host.adjustSensitivity(1)
    }
    AppText {
        visible: toolbar.host.canAdjustSensitivity
        height: 38
        verticalAlignment: Text.AlignVCenter
        text: qsTranslate("Orvanel", "Step:")
        color: Theme.textMuted
    }
    Repeater {
        model: toolbar.host.canAdjustSensitivity ? [1, 5, 10] : []

        ToolbarButton {
            required property int modelData

            objectName: "testSensitivityStep" + modelData
            text: String(modelData)
            primary: toolbar.host.sensitivityStep === modelData
            onClicked: toolbar.host.sensitivityStep = modelData
        }
    }
    AppText {
        height: 38
        verticalAlignment: Text.AlignVCenter
        text: toolbar.host.canAdjustSensitivity
              ? qsTranslate("Orvanel", "Ctrl + W / S: enlarge / shrink · Ctrl + ↑ / ↓: sensitivity or speed")
              : qsTranslate("Orvanel", "Ctrl + W / S: enlarge / shrink")
        color: Theme.textMuted
    }
}
