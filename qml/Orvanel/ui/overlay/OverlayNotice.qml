import QtQuick
import QtQuick.Layouts
import Orvanel

// Shown instead of the page while the game window is too small for it. It never asks for room
// of its own, so the panel does not grow past the small window.
Flickable {
    id: notice
    objectName: "overlayNotice"

    property bool dirty: false

    signal fullscreenRequested()

    implicitWidth: 0
    implicitHeight: 0
    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 24
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: notice.width - 24
        spacing: 12

        AppText {
            objectName: "overlayNoticeText"
            Layout.fillWidth: true
            text: notice.dirty ? qsTranslate("Orvanel", "Enlarge the window to save or discard your changes.")
                               : qsTranslate("Orvanel", "Enlarge the game window to edit settings comfortably.")
            color: Theme.text
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        AppButton {
            objectName: "overlayFullscreen"
            text: qsTranslate("Orvanel", "Fullscreen")
            onClicked: notice.fullscreenRequested()
        }
    }
}
