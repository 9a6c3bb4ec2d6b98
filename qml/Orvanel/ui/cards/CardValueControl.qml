import QtQuick
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// One card field: a caption, the sub-editors its record calls for, and its help line. It keeps no
// value of its own: it shows the editor's current value and reports every edit with setField.
// Each sub-editor sits in a loader that is active only while its rule holds.
ColumnLayout {
    id: control

    required property var editor
    property var field: ({})
    property string label: ""

    // The record as given: the editor hands every control a record object (an empty one for a
    // field it does not have).
    readonly property alias record: control.field
    // The value as text ("" for none): a new record holding the same value changes nothing here.
    readonly property string stored: Rules.text(editor ? editor.fieldValue(record) : undefined)
    // The record without its value. Bindings that read it, not `record`, stay put when a preview
    // brings a record that differs only in its value; what the value decides is kept apart, so that
    // a new value reaches only the bindings that show it.
    readonly property var __shape: ({ entry: undefined, generation: 0 })
    readonly property int __shapeGeneration: Rules.followShape(__shape, record)
    readonly property var entry: __shapeGeneration > 0 ? __shape.entry : ({})
    readonly property string fieldId: Rules.text(entry.id)
    readonly property var shape: Rules.valueKind(entry)
    // Only the slider, the large value and the read-only text show more of the value than its
    // number; the other controls leave `kind` alone when the value changes.
    readonly property var kind: shape.showSlider || shape.showLarge || shape.showReadOnlyText
                                ? Rules.valueKind(entry, stored) : shape
    readonly property var enables: Rules.valueEnabled(entry, shape, editor ? editor.canEditValues : false)

    readonly property bool percentage: shape.percentage
    readonly property bool allocation: shape.allocation
    readonly property bool progress: shape.progress
    readonly property bool balance: shape.balance
    readonly property bool readOnly: shape.readOnly
    readonly property bool choices: shape.choices
    readonly property bool distance: shape.distance
    readonly property bool large: shape.large
    readonly property bool maximumProgress: kind.maximumProgress

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        AppText {
            objectName: "cardValueCaption"
            Layout.preferredWidth: 150
            Layout.alignment: Qt.AlignVCenter
            text: Rules.caption(control.entry, control.label, control.distance, I18n.t,
                                qsTranslate("Orvanel", "Distance (km)"))
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }

        Loader {
            active: control.shape.showChoice
            visible: active
            Layout.fillWidth: true
            Layout.maximumWidth: 450
            sourceComponent: AppComboBox {
                id: choiceBox

                objectName: "cardEditorChoice:" + control.fieldId
                optionLabels: false
                model: Rules.list(control.entry.choices).map(choice => I18n.t(choice))
                currentIndex: Rules.choiceIndex(control.entry.choiceValues, control.stored)
                displayText: currentIndex < 0 ? qsTranslate("Orvanel", "Unknown value (preserved)") : currentText
                enabled: control.enables.choice
                onActivated: index => {
                    const value = Rules.list(control.record.choiceValues)[index]
                    if (value !== undefined && value !== null)
                        control.editor.setField(control.record, String(value))
                    // The box shows what the editor holds, also when it refuses the pick.
                    choiceBox.currentIndex = Qt.binding(() => Rules.choiceIndex(control.entry.choiceValues,
                                                                                control.stored))
                }
            }
        }

        Loader {
            active: control.shape.showToggle
            visible: active
            sourceComponent: AppCheckBox {
                id: toggleBox

                objectName: "cardEditorToggle:" + control.fieldId
                checked: Rules.num(control.stored) !== 0
                enabled: control.enables.toggle
                onClicked: {
                    control.editor.setField(control.record, checked ? 1 : 0)
                    toggleBox.checked = Qt.binding(() => Rules.num(control.stored) !== 0)
                }
            }
        }

        Loader {
            active: control.shape.showSlider
            visible: active
            Layout.fillWidth: true
            Layout.maximumWidth: 400
            sourceComponent: AppSlider {
                id: slider

                readonly property var range: Rules.sliderRange(control.entry)

                objectName: control.progress ? "cardExperienceProgress" : "cardBalance:" + control.fieldId
                from: range.from
                to: range.to
                stepSize: 1
                value: Rules.sliderValue(control.kind)
                enabled: control.enables.slider

                function report() {
                    control.editor.setField(control.record, Rules.roundHalfUp(value))
                    slider.value = Qt.binding(() => Rules.sliderValue(control.kind))
                }
                // A drag reports once, on release; a key step reports at once.
                onPressedChanged: if (!pressed) report()
                onMoved: if (!pressed) report()
            }
        }

        Loader {
            active: control.shape.showSpin
            visible: active
            Layout.preferredWidth: 140
            sourceComponent: AppSpinBox {
                id: spin

                readonly property var range: Rules.spinRange(control.entry, control.shape,
                                                             control.shape.progress ? 0 : control.editor.fieldLimit(control.entry))

                objectName: "cardEditorField:" + control.fieldId
                editable: true
                from: range.from
                to: range.to
                value: Rules.spinValue(Rules.num(control.stored), range)
                enabled: control.enables.spin
                onValueModified: {
                    control.editor.setField(control.record, value)
                    spin.value = Qt.binding(() => Rules.spinValue(Rules.num(control.stored), spin.range))
                }
            }
        }

        Loader {
            active: control.shape.showLarge
            visible: active
            Layout.preferredWidth: 160
            sourceComponent: AppTextField {
                id: largeField

                objectName: "cardLargeValue:" + control.fieldId
                text: Rules.largeText(control.kind, control.stored)
                validator: RegularExpressionValidator { regularExpression: Rules.largePattern(control.distance) }
                enabled: control.enables.large
                onEditingFinished: {
                    const value = Rules.largeCommit(text, control.distance, control.record.maximum)
                    if (value !== undefined)
                        control.editor.setField(control.record, value)
                    largeField.text = Qt.binding(() => Rules.largeText(control.kind, control.stored))
                }
                // Text that never became acceptable reports nothing and gives way to the value.
                onActiveFocusChanged: if (!activeFocus)
                    largeField.text = Qt.binding(() => Rules.largeText(control.kind, control.stored))
            }
        }

        AppText {
            objectName: "cardValueText"
            visible: control.shape.showReadOnlyText
            Layout.fillWidth: !control.progress
            text: visible ? Rules.readOnlyText(control.kind, control.stored,
                                               control.shape.choices ? control.editor.choiceText(control.fieldId) : "",
                                               I18n.t)
                          : ""
            textFormat: Text.PlainText
            color: Theme.text
            wrapMode: Text.Wrap
        }

        AppText {
            objectName: "cardValueSuffix"
            visible: control.kind.showSuffix
            text: visible ? Rules.suffixText(control.entry, control.kind) : ""
            textFormat: Text.PlainText
            color: Theme.textMuted
        }
    }

    AppText {
        objectName: "cardValueHelp"
        visible: Rules.text(control.entry.help) !== ""
        Layout.fillWidth: true
        text: visible ? I18n.t(control.entry.help) : ""
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
