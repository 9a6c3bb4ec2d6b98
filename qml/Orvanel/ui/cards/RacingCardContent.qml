import QtQuick
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// The body of the card editor page for racing cards ("SD1", "SD2", "SD3"): the basic form, or a
// column of collapsible field groups for the other sections. It keeps no card data; its only
// state is whether an SD3 card's team block is open. The groups and rows are built from lists of
// names and ids that are replaced only when the names change, so a preview keeps every group
// object, its open state and the controls in it. A section's groups are built in the background
// over the frames after it is chosen, and show once all of them are there (`built`).
ColumnLayout {
    id: content

    required property var editor
    readonly property var document: editor.document || ({})
    readonly property string section: editor.selectedSection === undefined ? "" : String(editor.selectedSection)
    readonly property bool sd1: document.format === "SD1"
    readonly property bool sd2: document.format === "SD2"
    readonly property bool sd3: document.format === "SD3"
    property bool teamExpanded: false
    readonly property var teamIds: Rules.teamIds
    readonly property var sectionFields: Rules.sectionFields(editor.fieldsModel, section)
    readonly property var sectionGroups: Rules.sectionGroups(sectionFields, section)
    readonly property var groups: sectionGroups.names
    readonly property bool basic: section === Rules.basicSection

    readonly property var partnerValue: editor.value("18_Partner")
    readonly property var shownGroups: basic ? [] : groups
    readonly property var shownBasicIds: basic ? Rules.basicIds(sectionFields, document.format, partnerValue) : []
    readonly property var formFieldIds: basic ? Rules.formIds(sectionFields, document.format) : []
    readonly property var shownTeamIds: basic && sd3 ? Rules.teamFieldIds(sectionFields) : []

    // What the repeaters are built from: replaced only when the names change, and the groups
    // also when the section changes, which builds them again in their starting states.
    property var groupNames: []
    property string groupSection: ""
    property var formRowIds: [] // every row of the form, shown or held back by the partner rule
    property var teamFieldIds: []
    readonly property bool built: groupList.status === Loader.Ready

    function groupFor(f) {
        return Rules.groupFor(f, section)
    }

    function visibleBasic(f) {
        return Rules.visibleBasic(f, document.format, partnerValue)
    }

    function followGroups() {
        if (groupList.active && groupSection === section) {
            groupNames = Rules.keepList(groupNames, shownGroups)
            return
        }
        // Another section: its groups are built anew.
        groupList.active = false
        groupNames = shownGroups.slice()
        groupSection = section
        groupList.active = true
    }

    onShownGroupsChanged: followGroups()
    onFormFieldIdsChanged: formRowIds = Rules.keepList(formRowIds, formFieldIds)
    onShownTeamIdsChanged: teamFieldIds = Rules.keepList(teamFieldIds, shownTeamIds)
    Component.onCompleted: {
        followGroups()
        formRowIds = formFieldIds
        teamFieldIds = shownTeamIds
    }

    spacing: 20

    ColumnLayout {
        objectName: "racingBasicForm"
        visible: content.basic
        Layout.fillWidth: true
        Layout.maximumWidth: 760
        spacing: 20

        CardLabelRow {
            editor: content.editor
            fieldName: "cardEditorLabel"
        }

        // The picker shows on SD1 and SD2 cards only; an SD3 card's player name is its text 0.
        CardNameRow {
            visible: content.document.nameSupported === true && (content.sd1 || content.sd2)
            editor: content.editor
            pickerName: "racingNamePicker"
            reportsValidity: content.sd1 || content.sd2
        }

        RacingTextControl {
            visible: content.sd3
            Layout.fillWidth: true
            editor: content.editor
            index: 0
        }

        // One slot per row of the form; the partner rule only builds or drops the slot's control,
        // so choosing a partner keeps every other row and the focus in it.
        LayoutRepeater {
            model: content.formRowIds

            Loader {
                id: basicRow

                required property string modelData

                active: content.shownBasicIds.indexOf(modelData) >= 0
                visible: active
                Layout.fillWidth: true
                sourceComponent: CardValueControl {
                    editor: content.editor
                    field: content.editor.field(basicRow.modelData)
                }
            }
        }

        ColumnLayout {
            visible: content.sd3
            Layout.fillWidth: true
            spacing: 16

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.borderSubtle
            }

            AppButton {
                id: teamButton

                objectName: "racingTeamToggle"
                Layout.fillWidth: true
                text: (content.teamExpanded ? "\u25be " : "\u25b8 ") + qsTranslate("Orvanel", "Team and location")
                onClicked: content.teamExpanded = !content.teamExpanded

                contentItem: AppText {
                    text: teamButton.text
                    textFormat: Text.PlainText
                    font.pixelSize: teamButton.font.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Loader {
                objectName: "racingTeamBlock"
                active: content.sd3 && content.teamExpanded
                visible: active
                Layout.fillWidth: true
                sourceComponent: ColumnLayout {
                    spacing: 18

                    RacingTextControl {
                        Layout.fillWidth: true
                        editor: content.editor
                        index: 1
                    }
                    RacingTextControl {
                        Layout.fillWidth: true
                        editor: content.editor
                        index: 2
                    }
                    LayoutRepeater {
                        model: content.teamFieldIds

                        CardValueControl {
                            required property string modelData
                            Layout.fillWidth: true
                            editor: content.editor
                            field: content.editor.field(modelData)
                        }
                    }
                }
            }
        }
    }

    Loader {
        id: groupList

        objectName: "racingGroups"
        active: false
        asynchronous: true
        visible: content.groupNames.length > 0
        Layout.fillWidth: true
        sourceComponent: ColumnLayout {
            spacing: 20

            LayoutRepeater {
                model: content.groupNames

                CardFieldGroup {
                    required property string modelData
                    editor: content.editor
                    title: modelData
                    entries: content.sectionGroups.entries[modelData] || []
                    expanded: Rules.groupExpanded(modelData)
                    allowUnlock: Rules.groupAllowUnlock(content.section, modelData)
                }
            }
        }
    }
}
