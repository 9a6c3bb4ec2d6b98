import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// One numbered on/off tile of a card song group. It is built per field id and looks its record
// up through the editor, so a preview rebinds it instead of replacing it.
AppButton {
    id: tile

    required property var editor
    required property string fieldId
    required property string number

    readonly property var entry: editor.field(fieldId)
    readonly property bool on: Number(editor.fieldValue(entry)) > 0
    readonly property string name: I18n.t(entry.label)

    objectName: "cardEditorToggle:" + fieldId
    implicitWidth: 155
    implicitHeight: 72
    Layout.fillWidth: true
    Layout.minimumWidth: 0
    text: number + "  " + name
    enabled: editor.canEditValues === true && entry.editable === true
    ToolTip.text: name
    ToolTip.visible: hovered && name !== ""
    ToolTip.delay: 400
    onClicked: editor.setField(entry, on ? 0 : 1)

    contentItem: ColumnLayout {
        spacing: 4

        AppText {
            Layout.fillWidth: true
            text: tile.number + (tile.on ? "  \u2713" : "")
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: tile.on ? Theme.accent : Theme.text
            elide: Text.ElideRight
        }

        AppText {
            Layout.fillWidth: true
            text: tile.name
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.textMuted
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        radius: 6
        color: tile.on ? Theme.selection : tile.hovered ? Theme.hover : Theme.panel
        border.width: tile.keyboardFocusVisible ? 2 : 1
        border.color: tile.on || tile.keyboardFocusVisible ? Theme.accent : Theme.border
    }
}
