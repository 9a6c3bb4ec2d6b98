import QtQuick
import QtQuick.Layouts
import Orvanel

// The three secondary dialogs of the game crosshair dialog: save as template, copy from another
// game and delete template. They open over it in the same overlay; the host decides what each
// confirmation does.
QtObject {
    id: side

    required property Item overlay
    property var copySources: []
    readonly property var __library: Backend.crosshairs
    readonly property string __error: __library ? __library.error : ""
    readonly property alias templateName: nameField.text

    signal saveRequested(string name)
    signal copyRequested(var source)
    signal deleteRequested()

    function openSave() {
        nameField.text = ""
        saveDialog.open()
    }

    property AppDialog saveDialog: AppDialog {
        objectName: "saveCrosshairTemplateDialog"
        parent: side.overlay
        title: qsTranslate("Orvanel", "Save as template")
        width: Math.max(0, Math.min(420, side.overlay ? side.overlay.width - 32 : 420))
        initialFocusItem: nameField

        contentItem: ColumnLayout {
            spacing: 12

            AppTextField {
                id: nameField

                objectName: "crosshairTemplateName"
                Layout.fillWidth: true
                maximumLength: 80
                placeholderText: qsTranslate("Orvanel", "Profile name")
            }
            AppButton {
                objectName: "confirmSaveCrosshairTemplate"
                primary: true
                text: qsTranslate("Orvanel", "Save")
                onClicked: side.saveRequested(nameField.text)
            }
            AppText {
                Layout.fillWidth: true
                visible: side.__error !== ""
                text: side.__error
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
        }
    }

    property AppDialog copyDialog: AppDialog {
        objectName: "copyCrosshairDialog"
        parent: side.overlay
        title: qsTranslate("Orvanel", "Copy from another game")
        width: Math.max(0, Math.min(620, side.overlay ? side.overlay.width - 32 : 620))

        contentItem: ColumnLayout {
            spacing: 12

            AppComboBox {
                id: sourceChoice

                objectName: "copyCrosshairSource"
                Layout.fillWidth: true
                enabled: side.copySources.length > 0
                model: side.copySources
                textRole: "label"
            }
            AppText {
                Layout.fillWidth: true
                visible: side.copySources.length === 0
                text: qsTranslate("Orvanel", "No saved appearances are available to copy.")
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "confirmCopyCrosshair"
                enabled: sourceChoice.currentIndex >= 0 && sourceChoice.currentIndex < side.copySources.length
                text: qsTranslate("Orvanel", "Copy")
                onClicked: side.copyRequested(side.copySources[sourceChoice.currentIndex])
            }
        }
    }

    property AppDialog deleteDialog: AppDialog {
        property string targetId: ""
        property string targetName: ""

        objectName: "deleteCrosshairTemplateDialog"
        parent: side.overlay
        title: qsTranslate("Orvanel", "Delete crosshair profile?")
        width: Math.max(0, Math.min(480, side.overlay ? side.overlay.width - 32 : 480))

        contentItem: ColumnLayout {
            spacing: 14

            AppText {
                Layout.fillWidth: true
                text: side.deleteDialog.targetName
                textFormat: Text.PlainText
                color: Theme.text
                wrapMode: Text.Wrap
            }
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Delete this template? Current edits and saved game appearances will be kept.")
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            AppText {
                Layout.fillWidth: true
                visible: side.__error !== ""
                text: side.__error
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                AppButton {
                    objectName: "cancelDeleteCrosshairTemplate"
                    text: qsTranslate("Orvanel", "Cancel")
                    onClicked: side.deleteDialog.close()
                }
                AppButton {
                    objectName: "confirmDeleteCrosshairTemplate"
                    danger: true
                    text: qsTranslate("Orvanel", "Delete")
                    onClicked: side.deleteRequested()
                }
            }
        }
    }
}
