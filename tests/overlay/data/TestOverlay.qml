import QtQuick

// A scene for the overlay controller's tests: the members the controller uses, a fill colour the
// tests read back from the frames, and counters of what reached it.
Rectangle {
    id: root
    objectName: "gameOverlay"

    property string page: "home"
    property int viewportWidth: 640
    property int viewportHeight: 480
    property int closeRequests: 0
    property color fill: Qt.rgba(1, 0, 0, 0.5)

    function requestClose() {
        closeRequests += 1
    }

    color: fill

    Rectangle {
        objectName: "overlayOpenBindings"
        property bool pressed: false
        width: 20
        height: 10
        color: "blue"
    }
}
