import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// One fragment card of an unlock group: the field's name and a choice box of its values, drawn
// complete when the field holds its unlock value. Built per field id, like the tiles.
Rectangle {
    id: card

    required property var editor
    required property string fieldId

    readonly property var record: editor.field(fieldId)
    readonly property var stored: editor.fieldValue(record)
    // The record without its value: a preview that brings a record differing only in its value
    // leaves the name and the choice list alone.
    readonly property var __shape: ({ entry: undefined, generation: 0 })
    readonly property int __shapeGeneration: Rules.followShape(__shape, record)
    readonly property var entry: __shapeGeneration > 0 ? __shape.entry : ({})
    readonly property bool complete: Rules.complete(stored, editor.unlockValue(entry))
    readonly property string name: I18n.t(entry.label)

    Layout.fillWidth: true
    Layout.minimumWidth: 0
    implicitHeight: 104
    radius: 6
    color: complete ? Theme.selection : Theme.panel
    border.width: 1
    border.color: complete ? Theme.accent : Theme.border

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        AppText {
            Layout.fillWidth: true
            text: card.name
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: card.complete ? Theme.accent : Theme.text
            elide: Text.ElideRight
            ToolTip.text: card.name
            ToolTip.visible: nameHover.hovered && card.name !== ""
            ToolTip.delay: 400

            HoverHandler {
                id: nameHover
            }
        }

        AppComboBox {
            id: choiceBox

            objectName: "cardEditorChoice:" + card.fieldId
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            optionLabels: false
            model: Rules.list(card.entry.choices).map(choice => I18n.t(choice))
            currentIndex: Rules.choiceIndex(card.entry.choiceValues, card.stored)
            displayText: currentIndex < 0 ? qsTranslate("Orvanel", "Unknown value (preserved)") : currentText
            enabled: card.editor.canEditValues === true && card.entry.editable === true
            onActivated: index => {
                const value = Rules.list(card.entry.choiceValues)[index]
                if (value !== undefined && value !== null)
                    card.editor.setField(card.record, String(value))
                choiceBox.currentIndex = Qt.binding(() => Rules.choiceIndex(card.entry.choiceValues, card.stored))
            }
        }
    }
}
