import QtQuick
import QtQuick.Layouts
import Orvanel

// The card label row of the card contents: a caption and the label field, which shows the
// editor's label draft and writes every edit of the user back to it.
RowLayout {
    id: row

    required property var editor
    property alias fieldName: labelField.objectName

    Layout.fillWidth: true
    spacing: 16

    AppText {
        Layout.preferredWidth: 150
        text: qsTranslate("Orvanel", "Card label")
        color: Theme.textMuted
        elide: Text.ElideRight
    }

    AppTextField {
        id: labelField

        Layout.fillWidth: true
        text: row.editor.labelDraft === undefined || row.editor.labelDraft === null ? "" : String(row.editor.labelDraft)
        maximumLength: 128
        enabled: row.editor.canEdit === true
        onTextEdited: row.editor.labelDraft = text
    }
}
