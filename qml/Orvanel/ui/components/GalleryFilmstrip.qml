import QtQuick
import QtQuick.Layouts
import Orvanel

// The gallery viewer's strip of thumbnails; a click shows that screenshot. It has a model only
// while the viewer is open, so a closed viewer decodes no thumbnail.
ListView {
    id: strip

    required property var viewer

    objectName: "galleryFilmstrip"
    visible: viewer.count > 1
    Layout.alignment: Qt.AlignHCenter
    Layout.preferredWidth: Math.min(viewer.availableWidth, viewer.count * 94 - 6)
    Layout.preferredHeight: 64
    orientation: ListView.Horizontal
    spacing: 6
    clip: true
    // Thumbnails are decoded only while they show.
    cacheBuffer: 0
    boundsBehavior: Flickable.StopAtBounds
    model: viewer.visible ? viewer.screenshots : null

    delegate: AppButton {
        id: thumb
        required property int index
        required property url fileUrl

        objectName: "filmThumb"
        width: 88
        height: 64
        padding: 3
        Accessible.name: qsTranslate("Orvanel", "Screenshot %1").arg(index + 1)
        onClicked: strip.viewer.select(index)

        contentItem: Image {
            source: thumb.fileUrl
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            sourceSize: Qt.size(176, 128)
        }
        background: Rectangle {
            color: Theme.panel
            radius: 4
            border.width: thumb.index === strip.viewer.current || thumb.keyboardFocusVisible ? 2 : 1
            border.color: thumb.index === strip.viewer.current || thumb.keyboardFocusVisible ? Theme.accent
                          : thumb.hovered ? Theme.textMuted : Theme.borderSubtle
        }
    }
}
