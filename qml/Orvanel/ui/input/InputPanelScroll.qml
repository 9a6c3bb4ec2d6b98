import QtQuick
import QtQuick.Controls
import Orvanel

// The vertical scroll container of the binding editor's panes, with a slim bar of its own. Its
// user turns scrolling off while the panes take their content's full height; it then only clips.
Flickable {
    id: root

    property bool scrollEnabled: true
    // The 16 pixels kept free hold the 12-pixel bar and a 4-pixel gap before it.
    readonly property real availableWidth: Math.max(0, width - 16)

    clip: true
    interactive: scrollEnabled
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: availableWidth

    ScrollBar.vertical: ScrollBar {
        id: panelBar

        readonly property bool __wide: hovered || pressed

        objectName: root.objectName + "ScrollBar"
        parent: root
        x: root.width - width
        y: 0
        height: root.height
        width: 12
        // Overflow of a pixel or less is rounding, not content to scroll to.
        visible: root.scrollEnabled && root.contentHeight - root.height > 1
        policy: root.scrollEnabled ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        active: true
        hoverEnabled: true
        padding: 0
        leftPadding: __wide ? 3 : 4
        rightPadding: leftPadding
        minimumSize: Math.min(1, 32 / Math.max(1, height))

        contentItem: Rectangle {
            objectName: root.objectName + "ScrollThumb"
            radius: 2
            color: panelBar.pressed ? Theme.accent : Theme.textFaint
        }
        background: Rectangle {
            color: "transparent"
        }
    }
}
