import QtQuick
import Orvanel

// Holds the overlay's "input" page until the binding page arrives, with the members the panel
// uses of it: it approves every leave at once.
Item {
    id: page

    property bool overlayMode: false
    property string gameId

    signal leaveApproved(var route)

    function requestLeave(route) {
        leaveApproved(route)
    }

    function activateEditor() {
        forceActiveFocus()
    }

    AppText {
        anchors.centerIn: parent
        text: qsTranslate("Orvanel", "Operation bindings")
        color: Theme.textMuted
        font.pixelSize: 13
    }
}
