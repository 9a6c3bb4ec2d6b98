import QtQuick
import QtQuick.Layouts
import Orvanel

// A coloured dot and the translated state of a game session.
RowLayout {
    id: root

    property var session: ({ "state": "Stopped" })
    readonly property var __state: session ? session.state : undefined
    readonly property color __color: Theme.statusColor(__state)

    spacing: 8

    Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: root.__color
    }

    AppText {
        objectName: "runtimeStatusLabel"
        text: I18n.t(root.__state)
        color: root.__color
        font.pixelSize: 12
    }
}
