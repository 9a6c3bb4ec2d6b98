import QtQuick
import QtQuick.Controls
import Orvanel

// The frame of every dialog: modal, centred over a dimmed window, titled by a header with a
// close button. It hands keyboard focus in when it opens and back when it closes, with the
// Tab reason only while the user navigates by keyboard, so mouse users see no focus frame.
Dialog {
    id: dialog

    property var returnFocusItem: null
    property Item initialFocusItem: closeButton
    property bool showCloseButton: true

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 22
    standardButtons: Dialog.NoButton
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function __focusReason() {
        return Theme.keyboardNavigation ? Qt.TabFocusReason : Qt.OtherFocusReason
    }

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: 1
        border.color: Theme.border
    }

    Overlay.modal: Rectangle {
        color: "#88000000"
    }

    header: Item {
        implicitHeight: 52

        AppText {
            anchors.left: parent.left
            anchors.leftMargin: 22
            anchors.right: closeButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.title
            color: Theme.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        // Hidden, it keeps its place: the title still ends 12 pixels before it.
        AppToolButton {
            id: closeButton
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            tooltip: qsTranslate("Orvanel", "Close")
            visible: dialog.showCloseButton
            onClicked: dialog.close()
        }
    }

    footer: Item {
        implicitHeight: 0
    }

    onAboutToShow: {
        const window = dialog.parent ? dialog.parent.Window.window : null
        dialog.returnFocusItem = window ? window.activeFocusItem : null
        // Deferred until the dialog and its content are in place.
        Qt.callLater(function() {
            const target = dialog.initialFocusItem ? dialog.initialFocusItem : closeButton
            target.forceActiveFocus(dialog.__focusReason())
        })
    }

    onClosed: {
        const target = dialog.returnFocusItem
        if (!target || !target.visible || !target.enabled)
            return
        const reason = dialog.__focusReason()
        target.forceActiveFocus(reason)
        // The popup has already handed focus back to its scope with the popup reason; a
        // control that got it that way must still learn the reason that decides its frame.
        if (target.activeFocus && target.focusReason !== undefined)
            target.focusReason = reason
    }
}
