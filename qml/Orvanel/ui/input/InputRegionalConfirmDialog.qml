import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Asks before the saved configuration is copied to the game's other regions.
AppDialog {
    id: dialog

    // The overlay layer of the window that shows the surface.
    required property Item overlayLayer
    required property var model

    objectName: "regionalBindingsConfirm"
    parent: overlayLayer
    width: Math.max(0, Math.min(540, (parent ? parent.width : 0) - 32))
    title: qsTranslate("Orvanel", "Apply bindings to all regions?")
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: 14

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Copy this configuration to the other installed regions of this game? Existing bindings will be replaced. Regions with different cabinet controls are skipped. This does not link future changes or copy saves and other game settings.")
            color: Theme.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            AppButton {
                objectName: "cancelRegionalBindings"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "confirmRegionalBindings"
                text: qsTranslate("Orvanel", "Apply")
                primary: true
                enabled: dialog.model.canCopyRegions === true
                // Closed first: the copy runs on its own and reports through the result dialog.
                onClicked: {
                    dialog.close()
                    dialog.model.applyAllRegions()
                }
            }
        }
    }
}
