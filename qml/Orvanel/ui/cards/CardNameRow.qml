import QtQuick
import QtQuick.Layouts
import Orvanel

// The player name row of the card contents: a caption and the name picker over the card's own
// alphabet. The picked name goes to the editor's name draft; its validity goes there too unless
// the host keeps it out (`reportsValidity`).
RowLayout {
    id: row

    required property var editor
    property alias pickerName: picker.objectName
    property bool reportsValidity: true

    readonly property var document: editor.document || ({})

    Layout.fillWidth: true
    spacing: 16

    AppText {
        Layout.preferredWidth: 150
        Layout.alignment: Qt.AlignTop
        text: qsTranslate("Orvanel", "Player name")
        color: Theme.textMuted
        elide: Text.ElideRight
    }

    CardNamePicker {
        id: picker

        Layout.fillWidth: true
        alphabet: row.document.nameAlphabet || []
        original: row.document.nameIndices || []
        resetGeneration: row.editor.editGeneration || 0
        enabled: row.editor.canEdit === true
        onEdited: value => row.editor.nameDraft = value
        onValidity: valid => {
            if (row.reportsValidity)
                row.editor.nameInputValid = valid
        }
    }
}
