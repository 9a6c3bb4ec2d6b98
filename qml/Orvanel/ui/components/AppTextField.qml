import QtQuick
import QtQuick.Controls
import Orvanel

// The one-line text entry. It derives from the styled text field, so the cursor, the
// placeholder item and the implicit width come from the fallback style.
TextField {
    id: control

    implicitHeight: 35
    leftPadding: 10
    rightPadding: 10
    font.pixelSize: 12
    selectByMouse: true
    color: enabled ? Theme.text : Theme.textFaint
    placeholderTextColor: Theme.textFaint
    selectionColor: Theme.accent
    selectedTextColor: Theme.primaryText

    background: Rectangle {
        radius: 7
        color: control.enabled ? Theme.panel : Theme.panelRaised
        // Whatever the focus reason, also while hovered: the field shows where typing goes.
        border.color: Theme.keyboardNavigation && control.activeFocus ? Theme.accent : Theme.border
        border.width: 1
    }
}
