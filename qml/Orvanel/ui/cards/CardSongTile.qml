import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// One numbered on/off tile of a card song group. It is built per field id and looks its record
// up through the editor, so a preview rebinds it instead of replacing it.
AppButton {
    id: tile

    required property var editor
    required property string fieldId
    required property string number

    // The id as a script value: every read of a text property makes a new string, and a preview
    // looks the record up again in every tile.
    readonly property var fieldKey: fieldId
    readonly property var record: editor.field(fieldKey)
    readonly property bool on: Number(editor.fieldValue(record)) > 0
    // The record without its value: a preview that brings a record differing only in its value
    // changes only `on`.
    readonly property var __shape: ({ entry: undefined, generation: 0 })
    readonly property int __shapeGeneration: Rules.followShape(__shape, record)
    readonly property var entry: __shapeGeneration > 0 ? __shape.entry : ({})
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
    onClicked: editor.setField(record, on ? 0 : 1)

    contentItem: ColumnLayout {
        spacing: 4

        // The number in each state's colour, one of them opaque, as the faces; the tick follows the
        // number outside the layout. Ticking a tile changes no colour and resizes nothing.
        Item {
            Layout.fillWidth: true
            implicitHeight: offNumber.implicitHeight

            AppText {
                id: offNumber

                width: parent.width
                opacity: tile.on ? 0 : 1
                text: tile.number
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
                elide: Text.ElideRight
            }

            AppText {
                id: onNumber

                width: parent.width
                opacity: tile.on ? 1 : 0
                text: tile.number
                textFormat: Text.PlainText
                font: offNumber.font
                color: Theme.accent
                elide: Text.ElideRight

                AppText {
                    objectName: "cardTileTick"
                    x: onNumber.contentWidth + 7
                    visible: tile.on
                    text: "\u2713"
                    font: onNumber.font
                    color: Theme.accent
                }
            }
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

    // One face for each state, only one of them opaque: a rounded face that changes colour is
    // drawn anew, and showing or hiding an item takes its siblings' nodes out of the scene and
    // back, so a preview that ticks every tile only turns one face transparent and the other not.
    background: Item {
        readonly property color color: tile.on ? onFace.color : offFace.color

        Rectangle {
            id: offFace

            anchors.fill: parent
            opacity: tile.on ? 0 : 1
            radius: 6
            color: tile.hovered ? Theme.hover : Theme.panel
            border.width: tile.keyboardFocusVisible ? 2 : 1
            border.color: tile.keyboardFocusVisible ? Theme.accent : Theme.border
        }

        Rectangle {
            id: onFace

            anchors.fill: parent
            opacity: tile.on ? 1 : 0
            radius: 6
            color: Theme.selection
            border.width: tile.keyboardFocusVisible ? 2 : 1
            border.color: Theme.accent
        }
    }
}
