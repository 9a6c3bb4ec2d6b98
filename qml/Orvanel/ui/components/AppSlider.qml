import QtQuick
import QtQuick.Templates as T
import Orvanel

// The continuous value control: a thin groove, an accent fill up to a circular handle, and a
// focus ring only during keyboard navigation. Horizontal by default, vertical as well.
T.Slider {
    id: control

    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !hovered && !pressed

    implicitWidth: horizontal ? 160 : 32
    implicitHeight: horizontal ? 32 : 160
    padding: 8
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        x: control.leftPadding + (control.horizontal ? 0 : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : 0)
        width: control.horizontal ? control.availableWidth : 4
        height: control.horizontal ? 4 : control.availableHeight
        radius: 2
        color: Theme.border

        Rectangle {
            objectName: "sliderFill"
            // Runs from the start of the range to the handle: from the left (the right when
            // mirrored) or from the bottom up.
            x: control.horizontal && control.mirrored ? parent.width - width : 0
            y: control.horizontal ? 0 : control.visualPosition * parent.height
            width: control.horizontal ? control.position * parent.width : 4
            height: control.horizontal ? 4 : control.position * parent.height
            radius: 2
            color: control.enabled ? Theme.accent : Theme.textFaint
        }
    }

    handle: Rectangle {
        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - width)
                                                     : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2
                                                    : control.visualPosition * (control.availableHeight - height))
        implicitWidth: 16
        implicitHeight: 16
        radius: 8
        color: control.pressed ? Theme.selection : control.hovered ? Theme.hover : Theme.panel
        border.width: 2
        border.color: control.enabled ? Theme.accent : Theme.border

        Rectangle {
            objectName: "keyboardFocusFrame"
            anchors.fill: parent
            anchors.margins: -4
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Theme.accent
            visible: control.keyboardFocusVisible
        }
    }
}
