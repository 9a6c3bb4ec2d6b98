import QtQuick
import QtQuick.Templates as T
import Orvanel

// The check box: a 16-pixel box left of its label. Its colours do not depend on the enabled
// state; a disabled check box only fades its label.
T.CheckBox {
    id: control

    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !hovered && !down

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 28
    padding: 2
    spacing: 8
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    // The box has a face for each state and the mark, and shows them by opacity: a rounded box
    // that changes colour is drawn anew, as is a text that changes, and a card page checks dozens
    // of boxes at once.
    indicator: Item {
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: (control.height - height) / 2

        Rectangle {
            objectName: "checkBoxFace"
            anchors.fill: parent
            opacity: control.checked ? 0 : 1
            radius: 3
            color: control.hovered ? Theme.hover : Theme.panel
            border.width: 1
            border.color: Theme.border
        }

        Rectangle {
            objectName: "checkBoxCheckedFace"
            anchors.fill: parent
            opacity: control.checked ? 1 : 0
            radius: 3
            color: Theme.accent
            border.width: 1
            border.color: Theme.accent
        }

        AppText {
            objectName: "checkMark"
            anchors.centerIn: parent
            opacity: control.checked ? 1 : 0
            text: "\u2713"
            color: Theme.primaryText
            font.pixelSize: 12
        }

        Rectangle {
            objectName: "keyboardFocusFrame"
            anchors.fill: parent
            anchors.margins: -3
            radius: 5
            color: "transparent"
            border.width: 1
            border.color: Theme.accent
            visible: control.keyboardFocusVisible
        }
    }

    contentItem: AppText {
        text: control.text
        // Labels come from cores and packages too (patch names): never markup.
        textFormat: Text.PlainText
        color: control.enabled ? Theme.text : Theme.textFaint
        font.pixelSize: 12
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
    }
}
