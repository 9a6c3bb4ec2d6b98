import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Asks before one player's bindings are cleared. It clears only the group it was opened for:
// once the editor shows another group, the confirmation is refused.
AppDialog {
    id: dialog

    // The overlay layer of the window that shows the surface.
    required property Item overlayLayer
    required property var model
    property string targetGroup
    readonly property bool canClear: model.available === true && model.busy !== true
                                     && String(model.group) === targetGroup

    objectName: "clearPlayerBindingsDialog"
    parent: overlayLayer
    width: Math.max(0, Math.min(490, (parent ? parent.width : 0) - 32))
    title: qsTranslate("Orvanel", "Clear P%1 bindings?").arg(targetGroup.substring(1))
    closePolicy: Popup.CloseOnEscape

    contentItem: ColumnLayout {
        spacing: 14

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Clear all buttons and aiming bindings for this player? Other players, cabinet controls and crosshairs are kept. Save to keep the changes, or discard to undo.")
            color: Theme.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            AppButton {
                objectName: "cancelClearPlayerBindings"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "confirmClearPlayerBindings"
                text: qsTranslate("Orvanel", "Clear bindings")
                danger: true
                enabled: dialog.canClear
                onClicked: {
                    if (dialog.model.clearPlayerBindings(dialog.targetGroup) === true)
                        dialog.close()
                }
            }
        }
    }
}
