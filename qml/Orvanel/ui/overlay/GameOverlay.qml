import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvanel

// The panel a player opens over a running game. The overlay controller ("overlayHost") builds it
// in an off-screen window for each opening, sizes the root item from `page` and the game
// window before every frame, renders it for the core and feeds the player's input back.
// Every page change leaves the embedded page through its own leave request, so unsaved bindings
// or a patch draft are asked about first; the change itself always runs on a later turn.
Rectangle {
    id: root
    objectName: "gameOverlay"

    property string page: "home"
    property int viewportWidth: 640
    property int viewportHeight: 480
    readonly property bool compact: viewportWidth < 900 || viewportHeight < 600
    readonly property bool tooSmall: viewportWidth < 480 || viewportHeight < 320

    readonly property var gameCore: overlayHost.gameCore ?? null
    readonly property var bindings: Backend.input
    readonly property bool dirtyBindings: !!bindings && bindings.dirty === true
    // The page in the body (home, binding or tools page); read by tests.
    readonly property Item pageItem: body.item
    // The client was asked for a tools session that no leave of the tools page has ended yet.
    property bool __toolsHeld: false

    function requestClose() {
        navigate("close")
    }

    function navigate(next) {
        // The notice asks for a larger window first: hidden unsaved bindings are never left.
        if (tooSmall && page === "input" && dirtyBindings)
            return
        const item = body.item
        if (item && typeof item.requestLeave === "function") {
            item.requestLeave({ kind: next })
            return
        }
        complete(next)
    }

    // Never inside the caller: the page that approved a leave must not be swapped out, nor the
    // scene destroyed, within its own signal handler.
    function complete(next) {
        Qt.callLater(root.__finish, next)
    }

    function __finish(next) {
        if (next === "close")
            overlayHost.close()
        else
            page = next
    }

    function open(next) {
        if (next === "input" && !overlayHost.openBindings())
            return
        if ((next === "audio" || next === "display") && gameCore) {
            gameCore.openTools(overlayHost.gameId)
            __toolsHeld = true
        }
        page = next
    }

    // Called by the host just before it destroys the scene. Leaving the tools page ends the
    // client's tools session; a scene torn down on that page (the game ended or was stopped, the
    // core withdrew the overlay) never left it, and the session would keep the core up.
    function teardown() {
        if (__toolsHeld && gameCore)
            gameCore.leaveTools()
        __toolsHeld = false
    }

    function __activatePage() {
        const item = body.item
        if (!tooSmall && item && typeof item.activateEditor === "function")
            item.activateEditor()
    }

    color: "transparent"
    focus: true
    Keys.onEscapePressed: requestClose()

    onTooSmallChanged: {
        if (tooSmall) {
            if (bindings)
                bindings.cancelLearning()
        } else {
            Qt.callLater(root.__activatePage)
        }
    }

    Rectangle {
        id: panel
        objectName: "overlayPanel"
        anchors.fill: parent
        color: Theme.window
        border.color: Theme.border
        radius: root.compact && root.page !== "home" ? 0 : Theme.radius

        // The scene's window is not the main window, so the controls inside take the
        // interface's font family from here rather than from their window.
        T.Control {
            anchors.fill: parent
            font.family: Theme.fontFamily
            padding: 0

            contentItem: ColumnLayout {
                spacing: 0

                OverlayHeader {
                    Layout.fillWidth: true
                    page: root.page
                    dirty: root.dirtyBindings
                    onBackRequested: root.navigate("home")
                    onCloseRequested: root.requestClose()
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.border
                }

                // Texts of the back end (and of the core), shown as they are.
                AppText {
                    objectName: "overlayError"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 6
                    visible: text !== ""
                    text: overlayHost.error ?? ""
                    textFormat: Text.PlainText
                    color: Theme.danger
                    font.pixelSize: 12
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }

                // Loaded whatever the window's size: the page keeps its state under the notice.
                Loader {
                    id: body
                    objectName: "overlayBody"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 0
                    visible: !root.tooSmall
                    sourceComponent: root.page === "home" ? homePage : root.page === "input" ? bindingPage : toolsPage
                    onLoaded: {
                        if (typeof item.activateEditor === "function")
                            item.activateEditor()
                        else
                            item.forceActiveFocus()
                    }
                }

                Loader {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 0
                    visible: active
                    active: root.tooSmall
                    sourceComponent: OverlayNotice {
                        dirty: root.dirtyBindings
                        onFullscreenRequested: {
                            if (root.gameCore)
                                root.gameCore.setFullscreen(true)
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: body.item
        ignoreUnknownSignals: true
        function onLeaveApproved(route) {
            // The tools page has ended the tools session itself before approving.
            if (root.page === "audio" || root.page === "display")
                root.__toolsHeld = false
            root.complete(route && route.kind ? String(route.kind) : "home")
        }
        function onReturnToGameRequested() {
            root.requestClose()
        }
    }

    Component {
        id: homePage
        OverlayHome {
            gameCore: root.gameCore
            onPageRequested: function(next) { root.open(next) }
        }
    }

    Component {
        id: bindingPage
        InputBindingSurface {
            overlayMode: true
            gameId: overlayHost.gameId ?? ""
        }
    }

    Component {
        id: toolsPage
        GameToolsPage {
            overlayMode: true
            gameId: overlayHost.gameId ?? ""
            settingsSection: root.page
        }
    }
}
