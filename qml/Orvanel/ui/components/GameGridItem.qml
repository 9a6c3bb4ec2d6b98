import QtQuick
import QtQuick.Templates as T
import Orvanel

// One card of the game grid: a picture area over the title and, unless the browser shows one
// system, the system's name. Titles and names are plain text and elide in the card.
T.ItemDelegate {
    id: control

    required property string gameId
    required property string title
    required property string systemName
    required property bool favorite
    required property bool placeholder
    property bool selected: false
    property bool showSystemName: true

    signal openRequested(string gameId)

    objectName: "gameCard:" + gameId
    hoverEnabled: true
    padding: 0

    Accessible.name: title

    onClicked: openRequested(gameId)

    contentItem: Item {
        Rectangle {
            id: picture
            x: 6
            y: 6
            width: parent.width - 12
            height: Math.max(0, parent.height - caption.height - 22)
            radius: 6
            color: Theme.panelRaised

            // Most cards are no favourite: the star is made only for those that are.
            Loader {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                width: 16
                height: 16
                active: control.favorite
                sourceComponent: AppIcon {
                    name: "favorite"
                    filled: true
                    color: Theme.gold
                }
            }
        }

        Column {
            id: caption
            x: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            width: parent.width - 24
            spacing: 2

            AppText {
                width: parent.width
                text: control.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: control.placeholder ? Theme.textMuted : Theme.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }

            AppText {
                width: parent.width
                visible: control.showSystemName
                text: control.systemName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textFaint
                font.pixelSize: 11
            }
        }
    }

    background: Rectangle {
        radius: 8
        color: control.hovered ? Theme.hover : Theme.panel
        border.width: control.selected ? 2 : 1
        border.color: control.selected ? Theme.accent : Theme.borderSubtle
    }
}
