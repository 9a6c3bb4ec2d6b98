import QtQuick
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// One time record of a card in minutes, seconds and milliseconds. Every change composes a new
// total from the changed box and the other two parts of the editor's current value (not from the
// other boxes, which may hold a typed value not yet taken), held to the record's limits.
ColumnLayout {
    id: control

    required property var editor
    required property var field

    // The record as given: the editor hands every control a record object (an empty one for a
    // field it does not have).
    readonly property alias record: control.field
    readonly property real timeValue: Rules.num(editor ? editor.fieldValue(record) : undefined)
    // The record without its value: a preview that brings a record differing only in its value
    // rebinds none of the bindings that read it.
    readonly property var __shape: ({ entry: undefined, generation: 0 })
    readonly property int __shapeGeneration: Rules.followShape(__shape, record)
    readonly property var entry: __shapeGeneration > 0 ? __shape.entry : ({})
    readonly property string fieldId: Rules.text(entry.id)
    readonly property real emptyValue: Rules.timeEmptyValue(entry, editor && editor.document ? editor.document.format : "")
    readonly property bool empty: timeValue === emptyValue
    readonly property var parts: Rules.timeParts(timeValue)
    readonly property bool canEditValues: editor ? editor.canEditValues === true : false

    function commit(minutes, seconds, milliseconds) {
        editor.setField(record, Rules.composeTime(record, minutes, seconds, milliseconds))
    }

    spacing: 7

    AppText {
        objectName: "cardTimeCaption"
        Layout.fillWidth: true
        text: I18n.t(control.entry.label)
        textFormat: Text.PlainText
        color: Theme.textMuted
        wrapMode: Text.Wrap
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        AppSpinBox {
            id: minutesBox

            objectName: "cardTimeMinutes:" + control.fieldId
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            editable: true
            from: 0
            to: Rules.minutesRange(control.entry)
            value: control.parts.minutes
            enabled: control.canEditValues
            onValueModified: {
                control.commit(value, control.parts.seconds, control.parts.milliseconds)
                minutesBox.value = Qt.binding(() => control.parts.minutes)
            }
        }

        AppText {
            text: ":"
            color: Theme.text
        }

        AppSpinBox {
            id: secondsBox

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            editable: true
            from: 0
            to: 59
            value: control.parts.seconds
            enabled: control.canEditValues
            onValueModified: {
                control.commit(control.parts.minutes, value, control.parts.milliseconds)
                secondsBox.value = Qt.binding(() => control.parts.seconds)
            }
        }

        AppText {
            text: "."
            color: Theme.text
        }

        AppSpinBox {
            id: millisecondsBox

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            editable: true
            from: 0
            to: 999
            stepSize: Rules.millisecondStep(control.entry)
            value: control.parts.milliseconds
            enabled: control.canEditValues
            onValueModified: {
                control.commit(control.parts.minutes, control.parts.seconds, value)
                millisecondsBox.value = Qt.binding(() => control.parts.milliseconds)
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true

        AppText {
            objectName: "cardTimeEmpty"
            visible: control.empty
            text: qsTranslate("Orvanel", "No record")
            color: Theme.textMuted
        }

        Item {
            Layout.fillWidth: true
        }

        AppButton {
            text: qsTranslate("Orvanel", "Clear record")
            enabled: control.canEditValues && !control.empty
            // The empty value itself, outside the limits of a composed time.
            onClicked: control.editor.setField(control.record, control.emptyValue)
        }
    }

    AppText {
        objectName: "cardTimeHelp"
        Layout.fillWidth: true
        text: Rules.text(control.entry.help) !== "" ? I18n.t(control.entry.help)
                                                     : qsTranslate("Orvanel", "Minutes / seconds / milliseconds")
        textFormat: Text.PlainText
        color: Theme.textFaint
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
}
