import QtQuick
import QtQuick.Templates as T

// Every tool tip of the program: dark, rounded, centred above its parent, the same in both
// colour schemes (so this module uses no Theme colour).
T.ToolTip {
    id: control

    implicitWidth: Math.min(360, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    // Whole pixels, halves upwards, so the text is not blurred by a half-pixel offset.
    x: parent ? Math.floor((parent.width - width) / 2 + 0.5) : 0
    y: -implicitHeight - 6
    padding: 8
    leftPadding: 10
    rightPadding: 10
    delay: 550
    // The family is the window's, which the tip inherits; the text takes it from here.
    font.pixelSize: 12
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        font: control.font
        color: "#FFFFFF"
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
    }

    background: Rectangle {
        radius: 5
        color: "#E6222630"
    }
}
