import QtQuick
import QtQuick.Controls
import Orvanel
import Orvanel.Models

// The discard and restore confirmations and the BIN export picker of the card editor. The two
// confirmations are made on their first opening, not with every page.
Item {
    id: dialogs

    required property var editor
    readonly property var core: editor.gameCore
    readonly property bool idle: !!core && core.commandBusy !== true
    // The confirmations once made (null before).
    readonly property var discard: discardLoader.item
    readonly property var restore: restoreLoader.item
    readonly property bool discardShown: !!discard && discard.visible
    readonly property alias exportPicker: picker

    function openDiscard() {
        discardLoader.active = true
        discardLoader.item.open()
    }

    function closeDiscard() {
        if (discard)
            discard.close()
    }

    function openRestore() {
        restoreLoader.active = true
        restoreLoader.item.open()
    }

    // "Save card changes?" closes only through its buttons and the editor's own rules.
    Loader {
        id: discardLoader
        active: false
        sourceComponent: discardComponent
    }

    Loader {
        id: restoreLoader
        active: false
        sourceComponent: restoreComponent
    }

    Component {
        id: discardComponent

        AppDialog {
            id: discardDialog
            objectName: "cardEditorDiscardDialog"
            title: qsTranslate("Orvanel", "Save card changes?")
            width: Math.min(480, (dialogs.editor.Window.window ? dialogs.editor.Window.window.width : 512) - 32)
            closePolicy: Popup.NoAutoClose
            showCloseButton: false
            initialFocusItem: keepButton

            contentItem: Grid {
                id: grid
                columns: width < 360 ? 1 : 3
                rowSpacing: 8
                columnSpacing: 8
                readonly property real cellWidth: columns === 1 ? width : (width - 2 * columnSpacing) / 3

                AppButton {
                    width: grid.cellWidth
                    text: qsTranslate("Orvanel", "Save")
                    primary: true
                    enabled: dialogs.idle && dialogs.core.ready === true
                    onClicked: dialogs.editor.saveAndClose()
                }

                AppButton {
                    objectName: "cardEditorDiscard"
                    width: grid.cellWidth
                    text: qsTranslate("Orvanel", "Don't save")
                    danger: true
                    enabled: dialogs.idle
                    onClicked: dialogs.editor.finishClose()
                }

                AppButton {
                    id: keepButton
                    objectName: "cardEditorKeep"
                    width: grid.cellWidth
                    text: qsTranslate("Orvanel", "Keep editing")
                    enabled: dialogs.idle
                    onClicked: dialogs.editor.keepEditing()
                }
            }
        }

    }

    Component {
        id: restoreComponent

        AppDialog {
            id: restoreDialog
            objectName: "cardEditorRestoreDialog"
            title: qsTranslate("Orvanel", "Restore previous version?")
            width: Math.min(440, (dialogs.editor.Window.window ? dialogs.editor.Window.window.width : 472) - 32)
            initialFocusItem: cancelButton

            contentItem: Row {
                spacing: 8
                layoutDirection: Qt.RightToLeft

                AppButton {
                    objectName: "cardEditorRestoreConfirm"
                    text: qsTranslate("Orvanel", "Restore")
                    primary: true
                    enabled: dialogs.idle
                    onClicked: {
                        dialogs.core.restoreCard()
                        restoreDialog.close()
                    }
                }

                AppButton {
                    id: cancelButton
                    objectName: "cardEditorRestoreCancel"
                    text: qsTranslate("Orvanel", "Cancel")
                    onClicked: restoreDialog.close()
                }
            }
        }

    }

    FilePicker {
        id: picker
        objectName: "cardEditorExportPicker"

        property string card
        property string view

        fileMode: FilePicker.SaveFile
        title: qsTranslate("Orvanel", "Export SLE4442 BIN")
        nameFilters: ["BIN (*.bin)"]
        defaultSuffix: "bin"
        onAccepted: {
            if (dialogs.core && dialogs.core.exportCardBin(selectedFile, card, view))
                dialogs.editor.actionFeedback = qsTranslate("Orvanel", "Card exported.")
        }
    }
}
