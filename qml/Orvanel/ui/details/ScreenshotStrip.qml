import QtQuick
import QtQuick.Layouts
import Orvanel
import "DetailsRules.js" as Rules

// The screenshots of a game's details: a heading with their number and "View all", then one
// row of thumbnails that fits the width (the viewer reaches the rest), or the key that takes a
// screenshot when there is none. Thumbnails decode off the interface thread at about twice
// their column's width, never at the screenshot's own size.
Column {
    id: strip

    // The game record's gallery map (directory, prefix, hotkey) and the gallery model over it.
    property var gallery: ({})
    property var screenshots: null
    readonly property int count: screenshots ? screenshots.count : 0
    readonly property var geometry: Rules.stripGeometry(width, count)
    readonly property alias thumbnails: thumbnails

    signal viewerRequested(int index)

    objectName: "gameGallery"
    spacing: 10

    RowLayout {
        width: strip.width
        spacing: 8

        AppText {
            text: qsTranslate("Orvanel", "Screenshots")
            color: Theme.text
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }

        AppText {
            objectName: "galleryCount"
            visible: strip.count > 0
            text: String(strip.count)
            color: Theme.textFaint
            font.pixelSize: 12
        }

        Item {
            Layout.fillWidth: true
        }

        AppToolButton {
            objectName: "galleryViewAll"
            visible: strip.count > 1
            text: qsTranslate("Orvanel", "View all")
            foreground: Theme.textMuted
            onClicked: strip.viewerRequested(0)
        }
    }

    // The hint or the thumbnails.
    Item {
        width: strip.width
        height: strip.count > 0 ? strip.geometry.height : hint.implicitHeight + 12

        AppText {
            id: hint
            objectName: "galleryHint"
            visible: strip.count === 0
            y: 4
            width: parent.width
            text: qsTranslate("Orvanel", "Press %1 to take a screenshot.")
                  .arg(Rules.text(Rules.map(strip.gallery).hotkey) || "F12")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }

        ListView {
            id: thumbnails
            objectName: "galleryThumbnails"
            visible: strip.count > 0
            anchors.fill: parent
            orientation: ListView.Horizontal
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            spacing: 8
            model: strip.screenshots

            delegate: AppButton {
                id: thumb
                required property int index
                required property url fileUrl

                objectName: "galleryThumb:" + index
                width: strip.geometry.thumbnailWidth
                height: thumbnails.height
                padding: 3
                // The strip never scrolls: a thumbnail past the last column is cut off, so Tab
                // must not land on it where no ring can be seen ("View all" reaches it).
                focusPolicy: index < strip.geometry.columns ? Qt.StrongFocus : Qt.NoFocus
                Accessible.name: qsTranslate("Orvanel", "Screenshot %1").arg(index + 1)
                onClicked: strip.viewerRequested(index)
                // The file is going: let go of it now, not when the row's removal has finished.
                ListView.onRemove: picture.source = ""

                Connections {
                    target: strip.screenshots
                    function onRowsAboutToBeRemoved(parent, first, last) {
                        if (thumb.index >= first && thumb.index <= last)
                            picture.source = ""
                    }
                }

                // Scaled to fit by hand: an image that fits by its fill mode is decoded to cover
                // its source size, not to lie within it.
                contentItem: Item {
                    Image {
                        id: picture
                        objectName: "galleryThumbImage"
                        readonly property real fit: implicitWidth > 0 && implicitHeight > 0
                                                      ? Math.min(parent.width / implicitWidth, parent.height / implicitHeight) : 0
                        anchors.centerIn: parent
                        width: implicitWidth * fit
                        height: implicitHeight * fit
                        source: thumb.fileUrl
                        asynchronous: true
                        cache: false
                        smooth: true
                        sourceSize: Qt.size(strip.geometry.decodeWidth, strip.geometry.decodeHeight)
                    }
                }
                background: Rectangle {
                    color: Theme.panel
                    radius: 4
                    border.width: thumb.keyboardFocusVisible ? 2 : 1
                    border.color: thumb.keyboardFocusVisible ? Theme.accent
                                  : thumb.hovered ? Theme.textMuted : Theme.borderSubtle
                }
            }
        }
    }
}
