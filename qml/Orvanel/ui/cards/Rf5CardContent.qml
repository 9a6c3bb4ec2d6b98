import QtQuick
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// The body of the card editor page for RF5 cards: one column per section, all built with the
// content and shown one at a time, so the groups and the name picker keep their state across
// section changes. It keeps no card data: it reads through the editor and writes with setField.
ColumnLayout {
    id: content

    required property var editor
    readonly property string section: editor.selectedSection === undefined ? "" : String(editor.selectedSection)
    readonly property var abilityIds: Rules.abilityIds
    readonly property var abilityNames: [qsTranslate("Orvanel", "Concentration"), qsTranslate("Orvanel", "Stability"),
                                         qsTranslate("Orvanel", "Precision"), qsTranslate("Orvanel", "Burst"),
                                         qsTranslate("Orvanel", "Courage")]
    readonly property var abilityValues: abilityIds.map(id => Rules.abilityValue(editor.value(id)))
    readonly property var summaries: editor.summaries || ({})

    function setAbility(index, value) {
        editor.setField(editor.field(abilityIds[index]), Rules.clamp(Rules.roundHalfUp(Rules.num(value)), 0, 100))
    }

    spacing: 20

    // Basic details
    ColumnLayout {
        objectName: "rf5Section:Basic details"
        visible: content.section === "Basic details"
        Layout.fillWidth: true
        Layout.maximumWidth: 700
        spacing: 20

        CardLabelRow {
            editor: content.editor
            fieldName: "cardEditorLabel"
        }

        CardNameRow {
            editor: content.editor
            pickerName: "rf5NamePicker"
        }

        Repeater {
            model: ["player_area", "title", "level", "experience_percent"]

            CardValueControl {
                required property string modelData
                Layout.fillWidth: true
                editor: content.editor
                field: content.editor.field(modelData)
            }
        }

        AppText {
            objectName: "rf5NextLevel"
            visible: Rules.hasSummary(content.summaries, "level_xp_required")
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Next level: experience %1 / %2 · games played %3 / %4")
                  .arg(Rules.summaryFigure(content.summaries, "level_xp_current"))
                  .arg(Rules.summaryFigure(content.summaries, "level_xp_required"))
                  .arg(Rules.num(content.editor.value("plays")))
                  .arg(Rules.summaryFigure(content.summaries, "level_games_required"))
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }
    }

    // Abilities
    ColumnLayout {
        objectName: "rf5Section:Abilities"
        visible: content.section === "Abilities"
        Layout.fillWidth: true
        spacing: 18

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Drag a chart point or adjust a value. Select a circle to choose the growth route.")
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }

        GridLayout {
            objectName: "rf5AbilityGrid"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            columns: Rules.columnsFrom(width, 760, 2, 1)
            columnSpacing: 28
            rowSpacing: 20

            CardAbilityChart {
                objectName: "rf5AbilityChart"
                Layout.fillWidth: true
                Layout.preferredWidth: 360
                Layout.preferredHeight: 360
                values: content.abilityValues
                labels: content.abilityNames
                enabled: content.editor.canEdit === true
                onEdited: (index, value) => content.setAbility(index, value)
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 380
                spacing: 15

                Repeater {
                    model: 5

                    RowLayout {
                        id: abilityRow

                        required property int index
                        readonly property int ability: content.abilityValues[index]

                        Layout.fillWidth: true
                        spacing: 12

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            CardRouteButton {
                                objectName: "rf5GrowthRoute:" + abilityRow.index
                                text: content.abilityNames[abilityRow.index]
                                selected: Rules.routeChecked(content.editor.fieldValue(content.editor.field("growth_route")),
                                                             abilityRow.index)
                                enabled: content.editor.canEdit === true
                                onChosen: content.editor.setField(content.editor.field("growth_route"), abilityRow.index)
                            }

                            AppSlider {
                                id: slider

                                objectName: "rf5Ability:" + abilityRow.index
                                Layout.fillWidth: true
                                from: 0
                                to: 100
                                stepSize: 1
                                value: abilityRow.ability
                                enabled: content.editor.canEdit === true
                                onMoved: {
                                    content.setAbility(abilityRow.index, value)
                                    // While the handle is held it follows the pointer; the stored
                                    // value takes over again on release.
                                    if (!pressed)
                                        slider.value = Qt.binding(() => abilityRow.ability)
                                }
                                onPressedChanged: if (!pressed) slider.value = Qt.binding(() => abilityRow.ability)
                            }
                        }

                        AppSpinBox {
                            id: spin

                            Layout.preferredWidth: 114
                            from: 0
                            to: 100
                            editable: true
                            value: abilityRow.ability
                            enabled: content.editor.canEdit === true
                            onValueModified: {
                                content.setAbility(abilityRow.index, value)
                                spin.value = Qt.binding(() => abilityRow.ability)
                            }
                        }
                    }
                }
            }
        }

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "The growth route affects level-up rewards. Selecting one preserves all ability values.")
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }
    }

    // Stages and unlocks
    ColumnLayout {
        objectName: "rf5Section:Stages and unlocks"
        visible: content.section === "Stages and unlocks"
        Layout.fillWidth: true
        spacing: 12

        Repeater {
            model: Rules.rf5UnlockGroups

            CardSongGroup {
                required property var modelData
                editor: content.editor
                title: modelData.groupId === "options" ? qsTranslate("Orvanel", "Hidden options")
                     : modelData.groupId === "secret_normal" ? qsTranslate("Orvanel", "Hidden songs")
                     : modelData.groupId === "secret_fv1" ? qsTranslate("Orvanel", "FV charts")
                     : qsTranslate("Orvanel", "PRO FV charts")
                groupId: modelData.groupId
                options: modelData.options
                entries: content.editor.matching(modelData.prefix)
            }
        }
    }

    // Play records
    ColumnLayout {
        objectName: "rf5Section:Play records"
        visible: content.section === "Play records"
        Layout.fillWidth: true
        spacing: 18

        GridLayout {
            objectName: "rf5RecordGrid"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            columns: Rules.columnsFrom(width, 680, 3, 2)
            columnSpacing: 12
            rowSpacing: 12

            Repeater {
                model: ["max_combo", "battles", "victories", "plays"]

                CardCounterCard {
                    id: counter

                    required property string modelData
                    readonly property var entry: content.editor.field(modelData)

                    caption: modelData === "max_combo" ? "MAX COMBO"
                           : modelData === "battles" ? qsTranslate("Orvanel", "Battles played")
                           : modelData === "victories" ? qsTranslate("Orvanel", "Battles won")
                           : qsTranslate("Orvanel", "Games played")

                    AppSpinBox {
                        id: counterSpin

                        objectName: "cardEditorField:" + counter.modelData
                        Layout.fillWidth: true
                        from: 0
                        to: Rules.counterLimit(content.editor.fieldLimit(counter.entry))
                        editable: true
                        value: Math.min(Rules.num(content.editor.value(counter.modelData)), to)
                        enabled: content.editor.canEdit === true
                        onValueModified: {
                            content.editor.setField(counter.entry, value)
                            counterSpin.value = Qt.binding(() => Math.min(Rules.num(content.editor.value(counter.modelData)),
                                                                          counterSpin.to))
                        }
                    }
                }
            }

            CardCounterCard {
                caption: qsTranslate("Orvanel", "Win rate")

                AppText {
                    objectName: "rf5WinRate"
                    Layout.fillWidth: true
                    text: Rules.winRate(content.editor.value("victories"), content.editor.value("battles"), 1)
                    color: Theme.text
                    font.pixelSize: 24
                }
            }

            CardCounterCard {
                caption: qsTranslate("Orvanel", "Card saves remaining")

                AppText {
                    objectName: "rf5RemainingSaves"
                    Layout.fillWidth: true
                    text: Rules.savesFigure(content.summaries)
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 24
                    elide: Text.ElideRight
                }
            }
        }

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Counters range from 0 to 65535. Wins cannot exceed battles.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        CardSongGroup {
            editor: content.editor
            title: qsTranslate("Orvanel", "Normal song records")
            groupId: "played_normal"
            entries: content.editor.matching("played_normal.")
        }
    }
}
