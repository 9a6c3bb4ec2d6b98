import QtQuick
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// The body of the card editor page for the PM cards ("PM1+", "PM2", "PM2008"): the part of the
// selected section and nothing else. It keeps no card data; every list it builds controls from
// is kept while it names the same fields, so a preview rebinds values in place.
ColumnLayout {
    id: content

    required property var editor
    readonly property string section: editor.selectedSection === undefined ? "" : String(editor.selectedSection)
    readonly property bool pm1plus: editor.pm1plus === true
    readonly property bool pm2: editor.pm2 === true
    readonly property bool pm2008: editor.pm2008 === true
    readonly property string format: pm2 ? "PM2" : pm1plus ? "PM1+" : pm2008 ? "PM2008" : ""
    readonly property var counters: Rules.pmCounters(pm2008).filter(row => Rules.hasField(editor.field(row.id)))

    readonly property var shownBasicIds: Rules.pmBasicIds.filter(id => Rules.hasField(editor.field(id)))

    // What the repeaters are built from: the same list while it names the same fields.
    property var basicIds: []
    property var counterIds: []

    function counterLabel(id) {
        const row = counters.find(r => r.id === id)
        return !row ? "" : row.translated ? I18n.t(row.label) : row.label
    }

    onShownBasicIdsChanged: basicIds = Rules.keepList(basicIds, shownBasicIds)
    onCountersChanged: counterIds = Rules.keepList(counterIds, counters.map(row => row.id))
    Component.onCompleted: {
        basicIds = shownBasicIds
        counterIds = counters.map(row => row.id)
    }

    spacing: 20

    // Basic details
    ColumnLayout {
        objectName: "pmSection:Basic details"
        visible: content.section === "Basic details"
        Layout.fillWidth: true
        Layout.maximumWidth: 700
        spacing: 20

        CardLabelRow {
            editor: content.editor
            fieldName: "pmCardLabel"
        }

        CardNameRow {
            editor: content.editor
            pickerName: "pm2008NamePicker"
        }

        LayoutRepeater {
            model: content.basicIds

            CardValueControl {
                required property string modelData
                Layout.fillWidth: true
                editor: content.editor
                field: content.editor.field(modelData)
            }
        }
    }

    // Stages and unlocks
    ColumnLayout {
        id: unlocks

        readonly property var entries: Rules.sectionFields(content.editor.fieldsModel, "Stages and unlocks")

        objectName: "pmSection:Stages and unlocks"
        visible: (content.pm1plus || content.pm2) && content.section === "Stages and unlocks"
        Layout.fillWidth: true
        spacing: 12

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "These controls unlock availability. Select active play options inside the game.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        AppText {
            visible: content.pm2
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Each item needs all three fragments. HIDDEN and SPEED require earlier tiers to be complete.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            AppButton {
                objectName: "pmCardUnlockAll"
                text: qsTranslate("Orvanel", "Unlock all")
                enabled: content.editor.canEditValues === true
                onClicked: content.editor.setUnlocks(unlocks.entries, true)
            }
            AppButton {
                objectName: "pmCardClearAll"
                text: qsTranslate("Orvanel", "Clear unlocks")
                enabled: content.editor.canEditValues === true
                onClicked: content.editor.setUnlocks(unlocks.entries, false)
            }
            Item {
                Layout.fillWidth: true
            }
        }

        LayoutRepeater {
            model: Rules.pmUnlockGroups(content.format)

            CardSongGroup {
                required property var modelData
                readonly property var total: modelData.total === "" ? ({}) : content.editor.field(modelData.total)

                visible: Rules.list(entries).length > 0
                editor: content.editor
                title: I18n.t(modelData.title)
                groupId: modelData.groupId
                unlocks: true
                entries: content.editor.matching(modelData.groupId + ".")
                allText: qsTranslate("Orvanel", "Unlock group")
                clearText: qsTranslate("Orvanel", "Clear group")
                summary: Rules.groupSummary(total, I18n.t(total.label), content.editor.value(modelData.total))
            }
        }
    }

    // Chart records
    ColumnLayout {
        objectName: "pmSection:Chart records"
        visible: content.section === "Chart records"
        Layout.fillWidth: true
        spacing: 12

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "SPECIAL / MASTER song records, not difficulty unlocks. Bon Bon 200 has no card record.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        Repeater {
            model: ["special_1", "master_1"]

            CardSongGroup {
                required property string modelData
                editor: content.editor
                title: modelData === "special_1" ? qsTranslate("Orvanel", "SPECIAL records")
                                                 : qsTranslate("Orvanel", "MASTER records")
                groupId: modelData
                entries: content.editor.matching(modelData + ".")
                allText: qsTranslate("Orvanel", "Mark all records")
                clearText: qsTranslate("Orvanel", "Clear play records")
            }
        }
    }

    // Play records
    ColumnLayout {
        objectName: "pmSection:Play records"
        visible: content.section === "Play records"
        Layout.fillWidth: true
        spacing: 18

        GridLayout {
            objectName: "pmCounterGrid"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            columns: Rules.columnsFrom(width, 680, 3, 2)
            columnSpacing: 12
            rowSpacing: 12

            LayoutRepeater {
                model: content.counterIds

                CardCounterCard {
                    id: counterCard

                    required property string modelData
                    caption: content.counterLabel(modelData)

                    PmCounterControl {
                        Layout.fillWidth: true
                        editor: content.editor
                        fieldId: counterCard.modelData
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            AppText {
                text: qsTranslate("Orvanel", "Win rate")
                color: Theme.textMuted
            }
            AppText {
                objectName: "pmWinRate"
                text: Rules.wholeWinRate(content.editor.value("victories"), content.editor.value("battles"))
                color: Theme.text
                font.pixelSize: 22
            }
        }

        AppText {
            Layout.fillWidth: true
            text: content.pm2008 ? qsTranslate("Orvanel", "Counters range from 0 to 65535. Wins cannot exceed battles.")
                                 : qsTranslate("Orvanel", "Wins cannot exceed battles.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
