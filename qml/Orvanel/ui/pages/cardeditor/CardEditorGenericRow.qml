import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../../cards/CardEditorRules.js" as Rules

// One field of a card without a content of its own: its group heading where the group changes,
// its label, the control its record asks for and its help line. Keyed by the field's id. The row
// takes its record and value from the editor's fieldsRefreshed and changes only what differs, so
// that a preview redraws the fields whose value or record changed and no other.
ColumnLayout {
    id: row

    required property var editor
    required property string fieldId
    property string previousId
    property bool first: false
    property var entry: Rules.noEntry
    property var current
    property string shown
    property string previousGroup
    readonly property string group: Rules.text(entry.group)
    readonly property bool editable: entry.editable === true
    readonly property bool toggle: entry.toggle === true
    readonly property var choiceValues: Rules.list(entry.choiceValues).map(Rules.text)
    readonly property bool hasChoices: !toggle && Rules.list(entry.choices).length > 0
    readonly property bool experience: fieldId.endsWith("experience_percent")
    readonly property bool aboveZero: Rules.num(entry.maximum) > 0

    function refresh(s) {
        const next = Rules.has(s.fieldsById, fieldId) ? s.fieldsById[fieldId] : Rules.noEntry
        if (next !== entry)
            entry = next
        const value = Rules.fieldValue(s, entry)
        if (value !== current)
            current = value
        const text = Rules.text(Rules.shownValue(entry, value))
        if (text !== shown)
            shown = text
        const heading = Rules.text(Rules.field(s, previousId).group)
        if (heading !== previousGroup)
            previousGroup = heading
    }

    spacing: 6
    onFieldIdChanged: if (editor) refresh(editor.__state())
    onPreviousIdChanged: if (editor) refresh(editor.__state())
    Component.onCompleted: refresh(editor.__state())

    Connections {
        target: row.editor
        function onFieldsRefreshed(s) {
            row.refresh(s)
        }
    }

    AppText {
        Layout.fillWidth: true
        Layout.topMargin: row.first ? 0 : 12
        visible: row.first || row.group !== row.previousGroup
        text: I18n.t(row.group)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.accent
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        AppText {
            Layout.fillWidth: true
            text: I18n.t(Rules.text(row.entry.label))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
        }

        // A card may have thousands of rows: the controls a row does not show are not made.
        Loader {
            active: row.toggle
            visible: active
            sourceComponent: AppCheckBox {
                objectName: "cardEditorToggle:" + row.fieldId
                checked: Rules.num(row.current) !== 0
                enabled: row.editor.canEdit && row.editable
                onClicked: row.editor.setField(row.entry, checked ? 1 : 0)
            }
        }

        Loader {
            active: row.hasChoices
            visible: active
            Layout.preferredWidth: 240
            sourceComponent: AppComboBox {
                enabled: row.editor.canEdit && row.editable
                optionLabels: false
                model: Rules.list(row.entry.choices).map(choice => I18n.t(Rules.text(choice)))
                currentIndex: row.choiceValues.indexOf(Rules.text(row.current))
                displayText: currentIndex >= 0 ? currentText : qsTranslate("Orvanel", "Unknown value (preserved)")
                onActivated: index => row.editor.setField(row.entry, row.choiceValues[index])
            }
        }

        Loader {
            active: row.experience && !row.toggle
            visible: active
            Layout.preferredWidth: 200
            sourceComponent: AppSlider {
                from: 0
                to: 100
                stepSize: 1
                value: Rules.num(row.current)
                enabled: row.editor.canEdit && row.aboveZero
                onMoved: row.editor.setField(row.entry, Math.round(value))
            }
        }

        AppTextField {
            id: number
            objectName: "cardEditorField:" + row.fieldId
            Layout.preferredWidth: 140
            visible: !row.toggle && !row.hasChoices
            enabled: row.editor.canEdit && row.editable && row.aboveZero
            text: visible ? row.shown : ""
            validator: RegularExpressionValidator {
                regularExpression: row.entry.format === "duration-ms" ? /^[0-9]+:[0-5][0-9]\.[0-9]{3}$/ : /^[0-9]{1,10}$/
            }
            ToolTip.visible: hovered
            ToolTip.text: "0 – " + Rules.text(row.entry.maximum)
            onTextEdited: row.editor.editValue(row.entry, text)
            onEditingFinished: row.editor.restartPreview()
        }
    }

    AppText {
        Layout.fillWidth: true
        visible: Rules.text(row.entry.help) !== ""
        text: I18n.t(Rules.text(row.entry.help))
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textMuted
        font.pixelSize: 12
    }
}
