import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// One screenshot of the library's grid: the picture decoded at twice its shown size, the
// game's title and the capture time. Every data text shows as plain text.
AppButton {
    id: tile

    required property int index
    required property url fileUrl
    required property string fileName
    required property string gameTitle
    required property string capturedAt

    objectName: "screenshotLibraryTile:" + index
    topPadding: 8
    bottomPadding: 8
    Accessible.name: [gameTitle, capturedAt, fileName].join(", ")
    ToolTip.text: fileName
    ToolTip.visible: hovered
    ToolTip.delay: 600

    background: Rectangle {
        color: tile.hovered ? Theme.hover : Theme.panel
        radius: Theme.radius
        border.width: tile.keyboardFocusVisible ? 2 : 1
        border.color: tile.keyboardFocusVisible ? Theme.accent : Theme.borderSubtle
    }

    contentItem: ColumnLayout {
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.panelRaised
            radius: 5

            Image {
                id: picture
                objectName: "screenshotLibraryImage"
                anchors.fill: parent
                anchors.margins: 2
                source: width > 0 ? tile.fileUrl : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                sourceSize: Qt.size(Math.ceil(2 * width), Math.ceil(2 * height))
            }
            AppText {
                anchors.centerIn: parent
                visible: picture.status === Image.Error
                text: qsTranslate("Orvanel", "Image unavailable")
                color: Theme.textFaint
                font.pixelSize: 12
            }
        }
        AppText {
            Layout.fillWidth: true
            text: tile.gameTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        AppText {
            Layout.fillWidth: true
            text: tile.capturedAt
            textFormat: Text.PlainText
            color: Theme.textFaint
            font.pixelSize: 11
        }
    }
}
