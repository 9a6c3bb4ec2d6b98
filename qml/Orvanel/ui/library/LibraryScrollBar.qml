import QtQuick
import QtQuick.Controls
import Orvanel

// The slim scroll bar of the library's list and grid. It lies in the browser's wheel strip,
// outside its view, and stays shown (no fading) whenever its view can scroll.
ScrollBar {
    id: control

    // The view it scrolls: it shows only while that view's content is taller than the view.
    property Flickable view
    property bool shown: true

    x: parent ? parent.width - 12 : 0
    y: 0
    width: 12
    height: view ? view.height : 0
    padding: 0
    leftPadding: hovered || pressed ? 3 : 4
    rightPadding: hovered || pressed ? 3 : 4
    hoverEnabled: true
    policy: shown ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    visible: shown && !!view && view.contentHeight > view.height + 1
    active: visible
    minimumSize: Math.min(1, 32 / Math.max(1, height))

    contentItem: Rectangle {
        implicitWidth: 6
        radius: 2
        color: control.pressed ? Theme.accent : Theme.textFaint
    }

    background: Item {}
}
