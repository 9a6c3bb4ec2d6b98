import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The overlay's first page: the running game's bindings, volume and window settings, and quit.
Flickable {
    id: home

    property var gameCore: null
    readonly property bool stopRequested: !!gameCore && gameCore.stopRequested === true

    signal pageRequested(string next)

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 40
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: home.contentHeight > home.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: home.width - 40
        spacing: 12

        AppButton {
            objectName: "overlayOpenBindings"
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Operation bindings")
            enabled: !!home.gameCore && home.gameCore.state === "Running"
            onClicked: home.pageRequested("input")
        }
        AppButton {
            objectName: "overlayOpenAudio"
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Game volume")
            enabled: !home.stopRequested
            onClicked: home.pageRequested("audio")
        }
        AppButton {
            objectName: "overlayOpenDisplay"
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Window settings")
            enabled: !home.stopRequested
            onClicked: home.pageRequested("display")
        }
        OverlayQuitButton {
            Layout.fillWidth: true
            gameCore: home.gameCore
        }
    }
}
