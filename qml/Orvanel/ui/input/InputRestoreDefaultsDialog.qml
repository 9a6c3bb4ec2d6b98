import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Asks before the game's default bindings replace the edited ones; nothing is saved here.
AppDialog {
    id: dialog

    // The overlay layer of the window that shows the surface.
    required property Item overlayLayer
    required property var model
    property bool canRestore: false

    objectName: "restoreInputDefaultsDialog"
    parent: overlayLayer
    width: Math.max(0, Math.min(490, (parent ? parent.width : 0) - 32))
    title: qsTranslate("Orvanel", "Restore default bindings?")
    closePolicy: Popup.CloseOnEscape

    contentItem: ColumnLayout {
        spacing: 14

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Restore this game's default buttons, aiming and display assignments? Save the page to keep the changes, or discard to undo.")
            color: Theme.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            AppButton {
                objectName: "cancelRestoreInputDefaults"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "confirmRestoreInputDefaults"
                text: qsTranslate("Orvanel", "Restore defaults")
                primary: true
                enabled: dialog.canRestore
                onClicked: {
                    dialog.model.restoreDefaults()
                    dialog.close()
                }
            }
        }
    }
}
