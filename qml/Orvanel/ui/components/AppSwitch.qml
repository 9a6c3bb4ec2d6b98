import QtQuick
import QtQuick.Templates as T
import Orvanel

// The on-off switch: a pill track with a round knob at the right edge and an optional label
// right-aligned before it.
T.Switch {
    id: control

    // Unlike the buttons, the frame also hides while the pointer is over the switch.
    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !hovered && !down

    implicitWidth: Math.max(implicitIndicatorWidth, implicitContentWidth)
    implicitHeight: 32
    spacing: 9
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    indicator: Rectangle {
        implicitWidth: 36
        implicitHeight: 20
        x: control.width - control.rightPadding - width
        y: (control.height - height) / 2
        radius: 10
        color: control.checked && control.hovered ? Theme.accentHover
             : control.checked ? Theme.accent
             : Theme.border

        Rectangle {
            objectName: "knob"
            width: 14
            height: 14
            radius: 7
            y: 3
            // Follows `checked` only, never the template's drag position.
            x: control.checked ? 19 : 3
            color: control.checked ? Theme.primaryText : Theme.panel

            Behavior on x {
                NumberAnimation { duration: 90; easing.type: Easing.Linear }
            }
        }

        Rectangle {
            objectName: "keyboardFocusFrame"
            anchors.fill: parent
            anchors.margins: -3
            radius: 13
            color: "transparent"
            border.width: 1
            border.color: Theme.accent
            visible: control.keyboardFocusVisible
        }
    }

    contentItem: AppText {
        text: control.text
        color: Theme.textMuted
        font.pixelSize: 12
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        rightPadding: control.text !== "" ? control.indicator.width + control.spacing : 0
    }
}
