import QtQuick
import QtQuick.Templates as T
import Orvanel

// Quit, then Kill: an orderly stop first; once the core has had a second to stop and still
// runs, the same button kills it.
T.Button {
    id: control
    objectName: "overlayStop"

    property var gameCore: null
    readonly property bool forceReady: !!gameCore && gameCore.forceStopAvailable === true
    readonly property bool stopping: !!gameCore && gameCore.stopRequested === true

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 38
    padding: 10
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    enabled: !!gameCore && gameCore.active === true && (!stopping || forceReady)
    text: forceReady ? qsTranslate("Orvanel", "Kill")
        : stopping ? qsTranslate("Orvanel", "Quitting…")
        : qsTranslate("Orvanel", "Quit")
    Accessible.name: text

    onClicked: overlayHost.stopGame()

    contentItem: AppText {
        text: control.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.quitButtonText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 7
        color: control.forceReady ? (control.down ? Theme.dangerPressed : Theme.dangerHover)
             : !control.stopping && control.hovered && control.enabled ? Theme.quitButtonHover
             : Theme.quitButton
        border.width: Theme.keyboardNavigation && control.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}
