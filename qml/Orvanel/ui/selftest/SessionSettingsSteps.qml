import QtQuick
import Orvanel

// The shell's part of the session settings scenario: a running game's input settings action
// shows the main window again and opens the game's input bindings. The window minimises itself
// at step 0 and checks that it is shown again at step 2.
QtObject {
    id: root

    required property Item shell

    readonly property string sessionGame: "igspc.pm2008-m203cn"

    function sessionSettingsSmokeStep(step) {
        switch (step) {
        case 1:
            shell.openSessionSettings("input", sessionGame)
            return true
        case 2:
            return !!shell.currentPage && shell.currentPage.objectName === "inputBindingPage"
        }
        return false
    }
}
