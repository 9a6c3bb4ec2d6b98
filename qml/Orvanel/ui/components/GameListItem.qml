import QtQuick
import QtQuick.Templates as T
import Orvanel

// One row of the game list: the title over the system's name, a star for favourites. Titles
// and names come from cores and packages, so both are plain text and elide in the row.
T.ItemDelegate {
    id: control

    required property string gameId
    required property string title
    required property string systemName
    required property bool favorite
    required property bool placeholder
    property bool selected: false

    signal openRequested(string gameId)

    objectName: "gameItem:" + gameId
    implicitHeight: 52
    padding: 10
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.name: title

    onClicked: openRequested(gameId)

    contentItem: Item {
        AppText {
            id: titleText
            anchors.left: parent.left
            anchors.right: star.left
            anchors.rightMargin: 6
            y: 0
            text: control.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: control.placeholder ? Theme.textMuted : Theme.text
            font.pixelSize: 13
            font.weight: control.selected ? Font.DemiBold : Font.Normal
        }

        AppText {
            anchors.left: parent.left
            anchors.right: star.left
            anchors.rightMargin: 6
            anchors.top: titleText.bottom
            anchors.topMargin: 2
            text: control.systemName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textFaint
            font.pixelSize: 11
        }

        // Made only for favourites, which most rows are not.
        Loader {
            id: star
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: control.favorite ? 14 : 0
            height: 14
            active: control.favorite
            sourceComponent: AppIcon {
                name: "favorite"
                filled: true
                color: Theme.gold
            }
        }
    }

    background: Rectangle {
        radius: 7
        color: control.selected ? Theme.selection : control.hovered ? Theme.hover : "transparent"
        border.width: Theme.keyboardNavigation && control.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}
