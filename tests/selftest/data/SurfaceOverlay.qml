import QtQuick

// A stand-in for the in-game overlay in the surface check's tests: what the check and the
// controller use of the real one, over the binding model in the context property "bindings".
// "surfaceFaults" lists what this scene gets wrong:
// - "close-when-tiny": a close request in a window too small for the page drops the draft;
// - "no-save": the Save button does nothing;
// - "stay-home": the binding page never replaces the compact home panel;
// - "deaf": Escape does nothing.
Rectangle {
    id: root
    objectName: "gameOverlay"

    property string page: "home"
    property int viewportWidth: 640
    property int viewportHeight: 480
    readonly property bool tooSmall: viewportWidth < 480 || viewportHeight < 320

    function faulty(name) {
        return surfaceFaults.indexOf(name) >= 0
    }

    function open(next) {
        if (next === "input" && !overlayHost.openBindings())
            return
        if (!faulty("stay-home"))
            page = next
    }

    function requestClose() {
        if (tooSmall && bindings.dirty && !faulty("close-when-tiny"))
            return
        Qt.callLater(overlayHost.close)
    }

    color: Qt.rgba(0.1, 0.2, 0.3, 0.8)
    focus: true
    Keys.onEscapePressed: {
        if (!faulty("deaf"))
            requestClose()
    }

    Rectangle {
        objectName: "overlaySaveBindings"
        x: 20
        y: 20
        width: 80
        height: 30
        visible: !root.tooSmall
        color: "white"

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (!root.faulty("no-save"))
                    bindings.savePreview()
            }
        }
    }
}
