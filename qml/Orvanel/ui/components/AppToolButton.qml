import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvanel

// The compact square button: a line icon or, without one, a short text, with a tool tip and
// an accessible name from `tooltip`. Flat at rest unless tinted; only tinted buttons animate.
T.ToolButton {
    id: control

    property string iconName
    property int iconSize: 20
    property bool iconFilled: false
    property color foreground: Theme.text
    property bool danger: false
    property bool tinted: false
    property string tooltip
    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !down
    readonly property bool dangerEmphasized: enabled && danger && (hovered || down)
    readonly property color ink: !enabled ? Theme.textFaint
                               : dangerEmphasized ? Theme.dangerOnFill
                               : danger ? Theme.danger
                               : foreground

    implicitWidth: Math.max(32, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 32
    padding: 6
    leftInset: 0
    rightInset: 0
    topInset: 0
    bottomInset: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font.pixelSize: 12

    Accessible.name: tooltip !== "" ? tooltip : text
    ToolTip.text: tooltip
    ToolTip.visible: hovered && !down && tooltip !== ""
    ToolTip.delay: 600

    contentItem: Item {
        implicitWidth: control.iconName !== "" ? control.iconSize : label.implicitWidth
        implicitHeight: control.iconName !== "" ? control.iconSize : label.implicitHeight

        AppIcon {
            anchors.centerIn: parent
            width: control.iconSize
            height: control.iconSize
            visible: control.iconName !== ""
            name: control.iconName
            color: control.ink
            filled: control.iconFilled
        }

        Text {
            id: label
            anchors.fill: parent
            visible: control.iconName === ""
            text: control.text
            color: control.ink
            font: control.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideNone
        }
    }

    background: Rectangle {
        radius: 6
        color: !control.enabled ? "transparent"
             : control.dangerEmphasized && control.down ? Theme.dangerPressed
             : control.dangerEmphasized ? Theme.dangerHover
             : control.tinted && control.down ? Theme.titleButtonPressed
             : control.tinted && control.hovered ? Theme.hover
             : control.tinted ? Theme.panelRaised
             : control.down ? Theme.selection
             : control.hovered ? Theme.hover
             : "transparent"
        border.width: control.keyboardFocusVisible ? 2 : 0
        border.color: control.danger ? Theme.dangerHover : Theme.accent

        Behavior on color {
            enabled: control.tinted
            ColorAnimation { duration: 110; easing.type: Easing.OutQuad }
        }
    }
}
