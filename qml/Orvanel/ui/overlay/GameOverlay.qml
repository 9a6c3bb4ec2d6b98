import QtQuick
import QtQuick.Layouts
import Orvanel

// The in-game overlay's scene, rendered off screen by the overlay controller ("overlayHost") and
// shown by the core over its game. A small stand-in until the full panel arrives: the game's
// name, the host's error, the way into the game's key bindings, quitting, and back to the game.
// The controller sizes it from the viewport and reads `page` ("home" is the compact panel).
Rectangle {
    id: root
    objectName: "gameOverlay"

    property string page: "home"
    property int viewportWidth: 640
    property int viewportHeight: 480
    readonly property var gameCore: overlayHost.gameCore ?? null
    readonly property bool forceReady: gameCore !== null && gameCore.forceStopAvailable === true
    readonly property bool stopping: gameCore !== null && gameCore.stopRequested === true && !forceReady

    // Leaves the overlay; the controller ends it at its next tick.
    function requestClose() {
        overlayHost.close()
    }

    color: Theme.panel
    radius: Theme.radius
    border.color: Theme.border
    focus: true
    Keys.onEscapePressed: requestClose()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        AppText {
            Layout.fillWidth: true
            text: overlayHost.gameId ?? ""
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        // Texts of the back end, shown as they are.
        AppText {
            objectName: "overlayError"
            Layout.fillWidth: true
            visible: text !== ""
            text: I18n.t(overlayHost.error ?? "")
            textFormat: Text.PlainText
            color: Theme.danger
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }

        AppButton {
            objectName: "overlayOpenBindings"
            visible: root.page === "home"
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Operation bindings")
            enabled: root.gameCore !== null && root.gameCore.state === "Running"
            onClicked: {
                if (overlayHost.openBindings())
                    root.page = "input"
            }
        }

        AppText {
            objectName: "overlayInputPage"
            visible: root.page === "input"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: qsTranslate("Orvanel", "Operation bindings")
            color: Theme.textMuted
            font.pixelSize: 13
        }

        Item { Layout.fillHeight: true; visible: root.page === "home" }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            AppButton {
                objectName: "overlayBack"
                visible: root.page !== "home"
                text: qsTranslate("Orvanel", "Back")
                onClicked: root.page = "home"
            }
            AppButton {
                objectName: "overlayReturn"
                text: qsTranslate("Orvanel", "Return to game")
                primary: true
                onClicked: root.requestClose()
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "overlayQuit"
                danger: true
                enabled: !root.stopping
                text: root.forceReady ? qsTranslate("Orvanel", "Kill")
                    : root.stopping ? qsTranslate("Orvanel", "Quitting…")
                    : qsTranslate("Orvanel", "Quit")
                onClicked: overlayHost.stopGame()
            }
        }
    }
}
