import QtQuick
import QtQuick.Templates as T
import Orvanel

// The whole-number entry: a centred text field between a decrease and an increase button.
// Pages that need fractions scale the value and supply their own text conversions.
T.SpinBox {
    id: control

    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !hovered
                                                 && !up.pressed && !down.pressed

    implicitWidth: 140
    implicitHeight: 35
    leftPadding: 36
    rightPadding: 36
    topPadding: 1
    bottomPadding: 1
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    // The bounds are ordered here, so a reversed range still accepts the values between them.
    validator: IntValidator {
        locale: control.locale.name
        bottom: Math.min(control.from, control.to)
        top: Math.max(control.from, control.to)
    }

    contentItem: TextInput {
        text: control.displayText
        clip: true
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: control.enabled ? Theme.text : Theme.textFaint
        selectionColor: Theme.accent
        selectedTextColor: Theme.primaryText
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: control.inputMethodHints
        selectByMouse: true
    }

    up.indicator: Rectangle {
        objectName: control.objectName + ":increase"
        x: control.mirrored ? 2 : control.width - width - 2
        y: 2
        implicitWidth: 30
        height: control.height - 4
        radius: 4
        color: control.up.pressed ? Theme.selection : control.up.hovered ? Theme.hover : "transparent"

        Rectangle {
            anchors.centerIn: parent
            width: 10
            height: 1
            color: parent.enabled ? Theme.text : Theme.textFaint
        }
        Rectangle {
            anchors.centerIn: parent
            width: 1
            height: 10
            color: parent.enabled ? Theme.text : Theme.textFaint
        }
    }

    down.indicator: Rectangle {
        objectName: control.objectName + ":decrease"
        x: control.mirrored ? control.width - width - 2 : 2
        y: 2
        implicitWidth: 30
        height: control.height - 4
        radius: 4
        color: control.down.pressed ? Theme.selection : control.down.hovered ? Theme.hover : "transparent"

        Rectangle {
            anchors.centerIn: parent
            width: 10
            height: 1
            color: parent.enabled ? Theme.text : Theme.textFaint
        }
    }

    background: Rectangle {
        radius: 6
        color: control.enabled ? Theme.panel : Theme.panelRaised
        border.color: control.keyboardFocusVisible ? Theme.accent : Theme.border
        border.width: control.keyboardFocusVisible ? 2 : 1
    }
}
