import QtQuick
import QtQuick.Layouts
import Orvanel

// The draft's status and the card commands. Clone, export and restore work on the saved card
// only, so they wait for a clean draft.
RowLayout {
    id: footer

    required property var editor
    readonly property var core: editor.gameCore

    signal exportRequested()
    signal restoreRequested()

    spacing: 12

    AppText {
        Layout.fillWidth: true
        text: footer.editor.loading ? qsTranslate("Orvanel", "Loading card…")
            : footer.editor.dirty ? qsTranslate("Orvanel", "Unsaved changes")
            : qsTranslate("Orvanel", "Saved")
        color: footer.editor.loading || !footer.editor.dirty ? Theme.textMuted : Theme.accent
        wrapMode: Text.Wrap
    }

    Flow {
        id: buttons
        // As wide as the buttons in one row, narrower when the page is: then they wrap.
        readonly property real naturalWidth: {
            let total = 0
            let count = 0
            for (let i = 0; i < children.length; ++i) {
                if (children[i].visible) {
                    total += children[i].implicitWidth
                    ++count
                }
            }
            return total + Math.max(0, count - 1) * spacing
        }

        Layout.fillWidth: true
        Layout.maximumWidth: naturalWidth
        spacing: 8

        AppButton {
            objectName: "cardEditorClone"
            text: qsTranslate("Orvanel", "Clone")
            enabled: footer.editor.canSubmit && !footer.editor.dirty
            onClicked: footer.core.cloneCardAutomatically()
        }

        AppButton {
            objectName: "cardEditorExport"
            text: qsTranslate("Orvanel", "Export BIN…")
            visible: !!footer.core && footer.core.cardRawExportSupported === true
            enabled: footer.editor.canSubmit && !footer.editor.dirty && footer.editor.document.canExportBin === true
            onClicked: footer.exportRequested()
        }

        AppButton {
            objectName: "cardEditorRestore"
            text: qsTranslate("Orvanel", "Restore previous version")
            enabled: footer.editor.canSubmit && footer.editor.document.hasPrevious === true && !footer.editor.dirty
            onClicked: footer.restoreRequested()
        }

        AppButton {
            objectName: "cardEditorReset"
            text: qsTranslate("Orvanel", "Discard changes")
            danger: true
            enabled: footer.editor.canSubmit && footer.editor.dirty
            onClicked: footer.editor.discardDraft()
        }

        AppButton {
            objectName: "cardEditorSave"
            text: qsTranslate("Orvanel", "Save")
            primary: true
            enabled: footer.editor.dirty && footer.editor.canSubmit && footer.editor.nameValid
            onClicked: footer.editor.save()
        }
    }
}
