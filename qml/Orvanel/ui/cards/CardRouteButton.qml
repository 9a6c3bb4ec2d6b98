import QtQuick
import QtQuick.Templates as T
import Orvanel

// A round choice button whose checked state its host binds to a stored value: a click reports
// `chosen` and leaves the state to that value. It belongs to no exclusive group.
T.RadioButton {
    id: control

    property bool selected: false
    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !hovered && !down

    signal chosen()

    checked: selected
    autoExclusive: false
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 28
    leftPadding: 27
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    onClicked: {
        chosen()
        checked = Qt.binding(() => control.selected)
    }

    indicator: Rectangle {
        objectName: "routeRing"
        x: 0
        y: (control.height - height) / 2
        width: 17
        height: 17
        radius: 9
        color: "transparent"
        border.width: control.keyboardFocusVisible ? 2 : 1
        border.color: Theme.accent

        Rectangle {
            objectName: "routeDot"
            anchors.centerIn: parent
            width: 9
            height: 9
            radius: 5
            color: Theme.accent
            visible: control.checked
        }
    }

    contentItem: AppText {
        text: control.text
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
    }
}
