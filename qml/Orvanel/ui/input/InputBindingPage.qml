import QtQuick
import QtQuick.Controls
import Orvanel

// The main window's page for one game's bindings. It holds one binding surface and, on request,
// shows that same surface in a floating window that stays on top: there is never a second editor
// or editing session. Leaves go to the surface; an approval brings the surface home first.
// A focus scope: the stack gives the page the focus after activating it, and the editor keeps
// its own within.
FocusScope {
    id: root

    property alias gameId: surface.gameId
    property alias sectionId: surface.sectionId
    property alias editor: surface.editor
    property alias pendingRoute: surface.pendingRoute
    property alias closingCore: surface.closingCore
    property alias waitingSave: surface.waitingSave
    readonly property alias positionDialog: surface.positionDialog
    readonly property alias aimingDialog: surface.aimingDialog
    readonly property alias pageTitle: surface.pageTitle
    readonly property bool isInputPage: true
    readonly property alias confirmationVisible: surface.confirmationVisible
    readonly property alias groups: surface.groups
    property bool floating: false
    readonly property alias editorWindow: window
    readonly property alias surface: surface

    signal leaveApproved(var route)

    objectName: "inputBindingPage"
    enabled: !(Backend.overlay && Backend.overlay.active === true)

    function requestLeave(route) {
        surface.requestLeave(route)
    }

    function resolvePreview(action) {
        surface.resolvePreview(action)
    }

    function setFloating(value) {
        surface.deactivateEditor()
        floating = value === true
        // Once the surface has its new parent and window.
        Qt.callLater(root.__activateAfterMove)
    }

    function __activateAfterMove() {
        if (floating)
            window.requestActivate()
        else if (root.Window.window)
            root.Window.window.requestActivate()
        surface.activateEditor()
    }

    StackView.onActivated: surface.activateEditor()
    StackView.onDeactivated: surface.deactivateEditor()

    InputBindingSurface {
        id: surface
        parent: root.floating ? window.contentItem : root
        anchors.fill: parent
        floating: root.floating
        onFloatingRequested: root.setFloating(!root.floating)
        onLeaveApproved: route => {
            // Home first: the floating window is gone before the shell removes the page.
            root.floating = false
            root.leaveApproved(route)
        }
    }

    AppWindow {
        id: window

        // The application attaches its keyboard capture to a focused window that says so.
        property bool inputEditorHost: true
        property bool captureAttached: false

        objectName: "inputEditorOverlayWindow"
        title: qsTranslate("Orvanel", "Operation bindings")
        width: 1100
        height: 720
        minimumWidth: 900
        minimumHeight: 620
        flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
        visible: root.floating

        // Whether this is the focus window. `active` would not do: it also holds while the main
        // window, this one's transient parent, has the focus.
        readonly property bool focused: activeFocusItem !== null

        // A lost focus ends the capture at once; the editor is activated once the focus change
        // is complete, since activating it moves the focus again, which would re-enter this binding.
        onFocusedChanged: {
            if (!root.floating)
                return
            if (focused)
                Qt.callLater(window.__activateIfFocused)
            else
                surface.deactivateEditor()
        }

        function __activateIfFocused() {
            if (root.floating && focused)
                surface.activateEditor()
        }
        // Closing the window docks the editor; the page and its unsaved changes stay.
        onClosing: close => {
            close.accepted = false
            root.setFloating(false)
        }
    }
}
