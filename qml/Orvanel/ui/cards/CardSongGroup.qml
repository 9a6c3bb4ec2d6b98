import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// A collapsible group of a rhythm card's hidden content, unlocks or song records: a header with
// the count of set fields, the group buttons, an optional summary, and the fields as fragment
// cards, option rows or numbered tiles. The body is built with the group and only hidden while
// collapsed; its controls are built from the field ids, so a preview rebinds them in place.
ColumnLayout {
    id: group

    required property var editor
    property string title: ""
    property string groupId: ""
    property string allText: qsTranslate("Orvanel", "Select all in group")
    property string clearText: qsTranslate("Orvanel", "Clear group")
    property var entries: []
    property bool unlocks: false
    property string summary: ""
    property bool options: false
    property bool expanded: false
    property var fieldIds: []

    readonly property bool fragments: Rules.fragments(unlocks, entries)
    readonly property int selectedCount: Rules.selectedCount(entries, unlocks, entry => editor.fieldValue(entry),
                                                             entry => editor.unlockValue(entry))
    readonly property bool actionsEnabled: editor.canEditValues === true && Rules.anyEditable(entries)
    // The option buttons per row; from the ids, so that a preview keeps them.
    readonly property var optionIds: options ? [0, 1, 2].map(row => Rules.optionRow(fieldIds.map(id => ({ id: id })), row)
                                                                       .map(entry => entry.id))
                                             : [[], [], []]

    function followEntries() {
        const next = Rules.fieldIds(fieldIds, entries)
        if (next !== fieldIds)
            fieldIds = next
    }

    onEntriesChanged: followEntries()
    Component.onCompleted: followEntries()

    Layout.fillWidth: true
    Layout.minimumWidth: 0
    spacing: 12

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.borderSubtle
    }

    AppButton {
        id: header

        objectName: "cardGroup:" + group.groupId
        Layout.fillWidth: true
        text: (group.expanded ? "\u25be  " : "\u25b8  ") + group.title + "  \u00b7  " + group.selectedCount
              + " / " + Rules.list(group.entries).length
        onClicked: group.expanded = !group.expanded

        contentItem: AppText {
            text: header.text
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
        }
        background: Rectangle {
            radius: 6
            color: header.hovered ? Theme.hover : "transparent"
            border.width: header.keyboardFocusVisible ? 2 : 0
            border.color: Theme.accent
        }
    }

    ColumnLayout {
        objectName: "cardGroupBody:" + group.groupId
        visible: group.expanded
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            AppButton {
                objectName: "cardGroupAll:" + group.groupId
                Layout.fillWidth: true
                Layout.maximumWidth: Math.ceil(implicitWidth)
                text: group.allText
                enabled: group.actionsEnabled
                onClicked: group.unlocks ? group.editor.setUnlocks(group.entries, true)
                                         : group.editor.setGroup(group.entries, 1)
            }
            AppButton {
                objectName: "cardGroupClear:" + group.groupId
                Layout.fillWidth: true
                Layout.maximumWidth: Math.ceil(implicitWidth)
                text: group.clearText
                enabled: group.actionsEnabled
                onClicked: group.unlocks ? group.editor.setUnlocks(group.entries, false)
                                         : group.editor.setGroup(group.entries, 0)
            }
            Item {
                Layout.fillWidth: true
            }
        }

        AppText {
            objectName: "cardGroupSummary:" + group.groupId
            visible: group.summary !== ""
            Layout.fillWidth: true
            text: group.summary
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        GridLayout {
            id: fragmentGrid

            objectName: "cardGroupFragments:" + group.groupId
            visible: group.fragments
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            columns: Rules.fragmentColumns(width)
            rowSpacing: 8
            columnSpacing: 8

            LayoutRepeater {
                model: group.fragments ? group.fieldIds : []

                CardFragmentCard {
                    required property string modelData
                    editor: group.editor
                    fieldId: modelData
                }
            }
        }

        ColumnLayout {
            visible: group.options
            Layout.fillWidth: true
            spacing: 8

            LayoutRepeater {
                model: group.options ? 3 : 0

                RowLayout {
                    id: optionRow

                    required property int index

                    Layout.fillWidth: true
                    spacing: 8

                    AppText {
                        Layout.preferredWidth: 64
                        text: optionRow.index === 0 ? qsTranslate("Orvanel", "Acceleration")
                            : optionRow.index === 1 ? qsTranslate("Orvanel", "Hidden")
                            : qsTranslate("Orvanel", "Sudden")
                        color: Theme.text
                        elide: Text.ElideRight
                    }

                    LayoutRepeater {
                        model: group.optionIds[optionRow.index]

                        AppButton {
                            id: optionButton

                            required property string modelData
                            readonly property var entry: group.editor.field(modelData)
                            readonly property bool on: Rules.num(group.editor.fieldValue(entry)) !== 0
                            readonly property var slot: Rules.optionSlot(modelData)

                            objectName: "cardEditorToggle:" + modelData
                            Layout.preferredWidth: 60
                            Layout.minimumWidth: 36
                            implicitWidth: 60
                            text: slot ? slot.digit : ""
                            primary: on
                            enabled: group.editor.canEdit === true && entry.editable === true
                            ToolTip.text: I18n.t(entry.label)
                            ToolTip.visible: hovered && ToolTip.text !== ""
                            ToolTip.delay: 400
                            onClicked: group.editor.setField(entry, on ? 0 : 1)
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                    }
                }
            }
        }

        GridLayout {
            id: tileGrid

            objectName: "cardGroupTiles:" + group.groupId
            visible: !group.options && !group.fragments
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            columns: Rules.tileColumns(width)
            rowSpacing: 8
            columnSpacing: 8

            LayoutRepeater {
                model: !group.options && !group.fragments ? group.fieldIds : []

                CardSongTile {
                    required property string modelData
                    required property int index
                    editor: group.editor
                    fieldId: modelData
                    number: Rules.tileNumber(group.groupId, index)
                }
            }
        }
    }
}
