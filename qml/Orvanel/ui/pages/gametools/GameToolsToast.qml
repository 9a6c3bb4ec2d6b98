import QtQuick
import Orvanel

// The confirmation of a card action, over the page's bottom right corner.
Rectangle {
    id: toast

    property string message

    height: label.implicitHeight + 28
    radius: Theme.radius
    color: Theme.panel
    border.width: 1
    border.color: Theme.success
    z: 10

    AppIcon {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        name: "check"
        color: Theme.success
    }

    AppText {
        id: label
        anchors.left: parent.left
        anchors.leftMargin: 46
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: toast.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: toast.message
    }
}
