import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../cards/CardEditorRules.js" as Rules

// The label, player name and free texts of a card without a content of its own.
ColumnLayout {
    id: basic

    required property var editor
    readonly property var alphabet: Rules.list(editor.document.nameAlphabet)

    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        AppText {
            Layout.preferredWidth: 140
            text: qsTranslate("Orvanel", "Card label")
            color: Theme.text
            elide: Text.ElideRight
        }

        AppTextField {
            objectName: "cardEditorLabel"
            Layout.fillWidth: true
            text: basic.editor.labelDraft
            maximumLength: 128
            enabled: basic.editor.canEdit
            onTextEdited: basic.editor.labelDraft = text
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: basic.editor.document.nameSupported === true
        spacing: 12

        AppText {
            Layout.preferredWidth: 140
            Layout.alignment: Qt.AlignTop
            text: qsTranslate("Orvanel", "Player name")
            color: Theme.text
            elide: Text.ElideRight
        }

        CardNamePicker {
            objectName: "genericCardNamePicker"
            Layout.fillWidth: true
            Layout.maximumWidth: 540
            visible: basic.alphabet.length > 0
            resetGeneration: basic.editor.editGeneration
            alphabet: basic.alphabet
            original: Rules.list(basic.editor.document.nameIndices)
            enabled: basic.editor.canEdit
            onEdited: value => basic.editor.nameDraft = value
            onValidity: valid => basic.editor.nameInputValid = valid
        }

        AppTextField {
            objectName: "cardEditorName"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            visible: basic.alphabet.length === 0
            text: basic.editor.nameDraft
            maximumLength: 32
            enabled: basic.editor.canEdit
            placeholderText: basic.editor.document.nameKnown === false
                             ? qsTranslate("Orvanel", "Unknown name is preserved unless edited") : ""
            onTextEdited: basic.editor.nameDraft = text
        }
    }

    LayoutRepeater {
        model: basic.editor.textDraft.length

        RowLayout {
            required property int index

            Layout.fillWidth: true
            spacing: 12

            AppText {
                Layout.preferredWidth: 140
                text: index === 0 ? qsTranslate("Orvanel", "Player name")
                    : index === 1 ? qsTranslate("Orvanel", "Game center")
                    : index === 2 ? qsTranslate("Orvanel", "Team name") : ""
                color: Theme.text
                elide: Text.ElideRight
            }

            AppTextField {
                objectName: "cardEditorText:" + index
                Layout.fillWidth: true
                text: Rules.text(basic.editor.textDraft[index])
                maximumLength: 15
                enabled: basic.editor.canEdit
                onTextEdited: {
                    const next = Rules.list(basic.editor.textDraft).slice()
                    next[index] = text
                    basic.editor.textDraft = next
                }
            }
        }
    }
}
