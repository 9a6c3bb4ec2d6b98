import QtQuick
import Orvanel
import "DetailsRules.js" as Rules

// The play control of a game's details: "Play", or while the game's session is under way the
// way out of it ("Cancel" while it starts, "Stop" while it runs, a disabled "Stopping…").
// What a click does is the page's: it knows the hints and the switch question.
AppButton {
    id: control

    property var session: ({})
    property var game: ({})
    property var runtimeCore: null
    readonly property var playState: Rules.playState(session, game, runtimeCore)

    objectName: "playButton"
    primary: true
    implicitWidth: 144
    implicitHeight: 44
    font.pixelSize: 15
    text: I18n.t(playState.text)
    iconName: playState.icon
    enabled: playState.enabled
}
