import QtQuick
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// A collapsible group of a racing card's fields. Its content (the group actions and one control
// per field) exists only while it is expanded; the controls are built from the field ids and look
// their record up through the editor, so a preview rebinds them in place. A large group takes
// longer to build than a frame lasts, so the content is built in the background over the next
// frames and shows once it is complete (`built`).
ColumnLayout {
    id: group

    required property var editor
    required property string title
    property var entries: []
    property bool expanded: false
    property bool allowUnlock: false
    property var fieldIds: []
    property var timeFieldIds: [] // the fields shown by a time control

    readonly property var toggles: Rules.toggles(entries)
    readonly property var states: Rules.states(entries)
    // What the group actions show, as flags: a preview brings new lists of the same fields, and
    // a flag that keeps its value leaves the buttons alone.
    readonly property bool hasStates: states.length > 0
    readonly property bool flagsOnly: Rules.allFlags(entries)
    readonly property bool someLocked: Rules.anyNotEditable(entries)
    // Whether what the group shows is complete: collapsed, or expanded with its content built.
    readonly property bool built: !expanded || content.status === Loader.Ready

    // The lists are replaced only when their ids change, so a preview keeps every cell and the
    // control chosen for it.
    function followEntries() {
        const next = Rules.fieldIds(fieldIds, entries)
        if (next !== fieldIds)
            fieldIds = next
        const times = Rules.keepList(timeFieldIds, Rules.timeFieldIds(entries))
        if (times !== timeFieldIds)
            timeFieldIds = times
    }

    onEntriesChanged: followEntries()
    Component.onCompleted: followEntries()

    Layout.fillWidth: true
    spacing: 12

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.borderSubtle
    }

    // Found by its name; the group is its parent.
    AppButton {
        id: header

        objectName: "cardRacingGroup:" + group.title
        Layout.fillWidth: true
        text: (group.expanded ? "\u25be " : "\u25b8 ") + I18n.t(group.title)
        onClicked: group.expanded = !group.expanded

        contentItem: AppText {
            text: header.text
            textFormat: Text.PlainText
            font: header.font
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
        }
    }

    Loader {
        id: content

        objectName: "cardRacingContent:" + group.title
        active: group.expanded
        asynchronous: true
        visible: active
        Layout.fillWidth: true
        sourceComponent: ColumnLayout {
            spacing: 14

            RowLayout {
                visible: group.allowUnlock && group.hasStates
                Layout.fillWidth: true
                spacing: 10

                AppButton {
                    objectName: "cardRacingUnlock:" + group.title
                    text: group.flagsOnly ? qsTranslate("Orvanel", "Select all in group")
                                                       : qsTranslate("Orvanel", "Unlock available items")
                    enabled: group.editor.canEditValues === true
                    onClicked: group.editor.unlockGroup(group.states)
                }
                AppButton {
                    visible: group.flagsOnly
                    text: group.someLocked ? qsTranslate("Orvanel", "Clear unequipped items")
                                                             : qsTranslate("Orvanel", "Clear group")
                    enabled: group.editor.canEditValues === true
                    onClicked: group.editor.setGroup(group.toggles, 0)
                }
                Item {
                    Layout.fillWidth: true
                }
            }

            GridLayout {
                objectName: "cardRacingGrid:" + group.title
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                columns: Rules.fieldColumns(width)
                columnSpacing: 28
                rowSpacing: 18

                LayoutRepeater {
                    model: group.fieldIds

                    Loader {
                        id: cell

                        required property string modelData
                        // The id as a script value: every read of a text property makes a new
                        // string, and a preview looks the record up again in every cell.
                        readonly property var fieldKey: modelData

                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.alignment: Qt.AlignTop
                        sourceComponent: group.timeFieldIds.indexOf(modelData) >= 0 ? timeControl : valueControl

                        Component {
                            id: timeControl
                            CardTimeControl {
                                editor: group.editor
                                field: group.editor.field(cell.fieldKey)
                            }
                        }
                        Component {
                            id: valueControl
                            CardValueControl {
                                editor: group.editor
                                field: group.editor.field(cell.fieldKey)
                            }
                        }
                    }
                }
            }
        }
    }
}
