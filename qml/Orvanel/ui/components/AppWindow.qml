import QtQuick
import QtQuick.Controls
import Orvanel

// The top-level window: frameless, with its own title bar, window buttons, resize edges and
// outline in the colours of Theme. Deriving windows set their size, title and content.
ApplicationWindow {
    id: window

    property string titlePrimary: title
    property string titleSecondary
    property bool reportButtonVisible: false
    property bool updateButtonVisible: false
    property string updateKind: "app"
    property string updateHint

    signal reportRequested()
    signal updateRequested()

    // A frameless window that still asks the window system for its system menu and its
    // minimise, maximise and close functions.
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowSystemMenuHint | Qt.WindowMinimizeButtonHint
           | Qt.WindowMaximizeButtonHint | Qt.WindowCloseButtonHint
    color: Theme.window
    font.family: Theme.fontFamily

    // Controls drawn by the style rather than the kit (the progress bar, scroll bars, text
    // fields) take their colours from here.
    palette.window: Theme.window
    palette.windowText: Theme.text
    palette.base: Theme.panel
    palette.alternateBase: Theme.panelRaised
    palette.text: Theme.text
    palette.button: Theme.panelRaised
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.primaryText
    palette.placeholderText: Theme.textFaint
    palette.light: Theme.panel
    palette.mid: Theme.border
    palette.dark: Theme.border

    header: WindowTitleBar {
        targetWindow: window
        primaryText: window.titlePrimary
        secondaryText: window.titleSecondary
        reportButtonVisible: window.reportButtonVisible
        updateButtonVisible: window.updateButtonVisible
        updateKind: window.updateKind
        updateHint: window.updateHint
        onReportRequested: window.reportRequested()
        onUpdateRequested: window.updateRequested()
    }

    // Over the whole window, title bar included: the content item holds the header above its
    // own top edge, so the layer goes into its parent, the window's root item, above the
    // content (but below the popup overlay, so a modal dialog dims it too). Gone while
    // maximised or full screen.
    Item {
        id: frameLayer
        objectName: "windowFrameLayer"
        parent: window.contentItem.parent
        anchors.fill: parent
        z: 1000
        visible: window.visibility !== Window.Maximized && window.visibility !== Window.FullScreen

        Repeater {
            // The four 5-by-5 corners first, then the edges that run between them.
            model: [
                { edges: Qt.LeftEdge | Qt.TopEdge, cursor: Qt.SizeFDiagCursor, name: "topLeft" },
                { edges: Qt.RightEdge | Qt.TopEdge, cursor: Qt.SizeBDiagCursor, name: "topRight" },
                { edges: Qt.LeftEdge | Qt.BottomEdge, cursor: Qt.SizeBDiagCursor, name: "bottomLeft" },
                { edges: Qt.RightEdge | Qt.BottomEdge, cursor: Qt.SizeFDiagCursor, name: "bottomRight" },
                { edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor, name: "left" },
                { edges: Qt.RightEdge, cursor: Qt.SizeHorCursor, name: "right" },
                { edges: Qt.TopEdge, cursor: Qt.SizeVerCursor, name: "top" },
                { edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor, name: "bottom" }
            ]

            delegate: MouseArea {
                required property var modelData
                readonly property int edges: modelData.edges
                readonly property bool horizontalOnly: edges === Qt.LeftEdge || edges === Qt.RightEdge
                readonly property bool verticalOnly: edges === Qt.TopEdge || edges === Qt.BottomEdge

                objectName: "resize:" + modelData.name
                x: (edges & Qt.RightEdge) ? frameLayer.width - 5 : (verticalOnly ? 5 : 0)
                y: (edges & Qt.BottomEdge) ? frameLayer.height - 5 : (horizontalOnly ? 5 : 0)
                width: verticalOnly ? frameLayer.width - 10 : 5
                height: horizontalOnly ? frameLayer.height - 10 : 5
                acceptedButtons: Qt.LeftButton
                cursorShape: modelData.cursor
                onPressed: window.startSystemResize(edges)
            }
        }

        Rectangle {
            objectName: "windowOutline"
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: window.active ? Theme.border : Theme.borderSubtle
        }
    }
}
