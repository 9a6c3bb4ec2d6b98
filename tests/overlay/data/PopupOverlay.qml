import QtQuick
import QtQuick.Controls

// A scene for the overlay's keyboard: a popup with a second one opened over it, both closed by
// Escape, each taking the keyboard as it opens.
Item {
    id: root
    objectName: "gameOverlay"

    property string page: "home"
    property int viewportWidth: 640
    property int viewportHeight: 480

    function requestClose() {
    }

    Popup {
        objectName: "lowerPopup"
        width: 200
        height: 150
        focus: true
    }

    Popup {
        objectName: "upperPopup"
        x: 40
        y: 40
        width: 100
        height: 80
        focus: true
    }
}
