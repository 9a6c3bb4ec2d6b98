import QtQuick
import QtQuick.Layouts
import Orvanel

// The overlay panel's header: back (off the home page), the page's title with the unsaved
// bindings mark, and the way back to the game.
Item {
    id: header

    property string page: "home"
    property bool dirty: false

    signal backRequested()
    signal closeRequested()

    implicitHeight: row.implicitHeight + 12

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 8

        AppToolButton {
            objectName: "overlayBack"
            visible: header.page !== "home"
            iconName: "back"
            tooltip: qsTranslate("Orvanel", "Back")
            onClicked: header.backRequested()
        }

        Item {
            id: titleArea
            Layout.fillWidth: true
            implicitHeight: Math.max(title.implicitHeight, mark.implicitHeight)

            AppText {
                id: title
                objectName: "overlayTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, titleArea.width - (mark.visible ? mark.implicitWidth + 6 : 0)))
                text: {
                    switch (header.page) {
                    case "input":
                        return qsTranslate("Orvanel", "Operation bindings")
                    case "audio":
                        return qsTranslate("Orvanel", "Game volume")
                    case "display":
                        return qsTranslate("Orvanel", "Window settings")
                    default:
                        return "Orvanel"
                    }
                }
                color: Theme.text
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
            }

            AppText {
                id: mark
                objectName: "overlayUnsavedMark"
                anchors.left: title.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                visible: header.page === "input" && header.dirty
                text: "*"
                color: Theme.warning
                font.pixelSize: 16
                font.bold: true
                Accessible.name: qsTranslate("Orvanel", "Unsaved changes")
            }
        }

        AppToolButton {
            objectName: "overlayClose"
            iconName: "close"
            tooltip: qsTranslate("Orvanel", "Return to game")
            onClicked: header.closeRequested()
        }
    }
}
