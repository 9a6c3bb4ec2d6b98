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

    readonly property var record: field || ({})
    readonly property string fieldId: Rules.text(record.id)
    readonly property var stored: editor ? editor.fieldValue(record) : undefined
    // What the record alone decides (which sub-editors, their switches) is kept apart from what the
    // value decides, so that a new value reaches only the bindings that show it.
    readonly property var shape: Rules.valueKind(record)
    readonly property var kind: Rules.valueKind(record, stored)
    readonly property var enables: Rules.valueEnabled(record, shape, editor ? editor.canEditValues : false)

    readonly property bool percentage: shape.percentage
    readonly property bool allocation: shape.allocation
    readonly property bool progress: shape.progress
    readonly property bool balance: shape.balance
    readonly property bool readOnly: shape.readOnly
    readonly property bool choices: shape.choices
    readonly property bool distance: shape.distance
    readonly property bool large: shape.large
    readonly property bool maximumProgress: kind.maximumProgress
    readonly property real current: kind.current

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        AppText {
            objectName: "cardValueCaption"
            Layout.preferredWidth: 150
            Layout.alignment: Qt.AlignVCenter
            text: Rules.caption(control.record, control.label, control.distance, I18n.t,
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
                model: Rules.list(control.record.choices).map(choice => I18n.t(choice))
                currentIndex: Rules.choiceIndex(control.record.choiceValues, control.stored)
                displayText: currentIndex < 0 ? qsTranslate("Orvanel", "Unknown value (preserved)") : currentText
                enabled: control.enables.choice
                onActivated: index => {
                    const value = Rules.list(control.record.choiceValues)[index]
                    if (value !== undefined && value !== null)
                        control.editor.setField(control.record, String(value))
                    // The box shows what the editor holds, also when it refuses the pick.
                    choiceBox.currentIndex = Qt.binding(() => Rules.choiceIndex(control.record.choiceValues,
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
                checked: control.current !== 0
                enabled: control.enables.toggle
                onClicked: {
                    control.editor.setField(control.record, checked ? 1 : 0)
                    toggleBox.checked = Qt.binding(() => control.current !== 0)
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

                readonly property var range: Rules.sliderRange(control.record)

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

                readonly property var range: Rules.spinRange(control.record, control.shape,
                                                             control.shape.progress ? 0 : control.editor.fieldLimit(control.record))

                objectName: "cardEditorField:" + control.fieldId
                editable: true
                from: range.from
                to: range.to
                value: Rules.spinValue(control.current, range)
                enabled: control.enables.spin
                onValueModified: {
                    control.editor.setField(control.record, value)
                    spin.value = Qt.binding(() => Rules.spinValue(control.current, spin.range))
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
                                               control.shape.choices ? control.editor.choiceText(control.fieldId) : "")
                          : ""
            textFormat: Text.PlainText
            color: Theme.text
            wrapMode: Text.Wrap
        }

        AppText {
            objectName: "cardValueSuffix"
            visible: control.kind.showSuffix
            text: visible ? Rules.suffixText(control.record, control.kind) : ""
            textFormat: Text.PlainText
            color: Theme.textMuted
        }
    }

    AppText {
        objectName: "cardValueHelp"
        visible: Rules.text(control.record.help) !== ""
        Layout.fillWidth: true
        text: visible ? I18n.t(control.record.help) : ""
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
