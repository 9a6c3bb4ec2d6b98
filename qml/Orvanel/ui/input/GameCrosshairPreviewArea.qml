import QtQuick
import Orvanel
import "CrosshairRules.js" as CrosshairRules

// The game crosshair dialog's preview: one cell per player (or the selected player alone), each
// with its draft at the chosen zoom and its label under the centre.
Rectangle {
    id: area

    property var drafts: []
    property int playerCount: 1
    property int player: 1
    property bool allPlayers: true
    property bool light: false
    property int zoom: 2

    objectName: "gameCrosshairPreviewArea"
    radius: 8
    clip: true
    color: light ? "#eceff3" : "#253044"

    Repeater {
        model: area.allPlayers ? area.playerCount : 1

        Item {
            id: cell

            required property int index
            readonly property int cellPlayer: area.allPlayers ? index + 1 : area.player
            readonly property var geometry: CrosshairRules.previewCell(index, area.playerCount, area.allPlayers,
                                                                       area.width, area.height)

            objectName: "crosshairPreviewCell:" + cellPlayer
            x: geometry.x
            y: geometry.y
            width: geometry.width
            height: geometry.height

            CrosshairPreview {
                anchors.fill: parent
                previewScale: area.zoom
                player: cell.cellPlayer
                appearance: area.drafts[cell.cellPlayer - 1] !== undefined ? area.drafts[cell.cellPlayer - 1] : ({})
            }

            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height / 2 + 78
                text: "P" + cell.cellPlayer
                color: area.light ? "#243348" : "#dce8f4"
                font.bold: cell.cellPlayer === area.player
            }
        }
    }
}
