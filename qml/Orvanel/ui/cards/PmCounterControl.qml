import QtQuick
import QtQuick.Layouts
import Orvanel
import "CardContentRules.js" as Rules

// The counter of a PM card's play record: a spin box, or a digits field for a counter whose
// maximum is beyond the spin box's range. It looks its record up by id, so a preview rebinds it.
Item {
    id: counter

    required property var editor
    required property string fieldId

    readonly property var entry: editor.field(fieldId)
    readonly property bool large: Rules.num(entry.maximum) > Rules.largeLimit
    readonly property bool editable: editor.canEditValues === true && entry.editable === true
    readonly property var stored: editor.value(fieldId)

    implicitWidth: 140
    implicitHeight: 35

    Loader {
        anchors.fill: parent
        active: !counter.large
        visible: active
        sourceComponent: AppSpinBox {
            id: spin

            objectName: "pmCardCounter:" + counter.fieldId
            from: 0
            to: Rules.counterLimit(counter.editor.fieldLimit(counter.entry))
            editable: true
            value: Math.min(Rules.num(counter.stored), to)
            enabled: counter.editable
            onValueModified: {
                counter.editor.setField(counter.entry, value)
                spin.value = Qt.binding(() => Math.min(Rules.num(counter.stored), spin.to))
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: counter.large
        visible: active
        sourceComponent: AppTextField {
            id: largeField

            objectName: "pmCardLargeCounter:" + counter.fieldId
            text: Rules.text(counter.stored)
            validator: RegularExpressionValidator { regularExpression: Rules.largePattern(false) }
            enabled: counter.editable
            // An empty field sends nothing and keeps showing what was typed until the value changes.
            onEditingFinished: {
                const value = Rules.largeCommit(text, false, counter.editor.fieldLimit(counter.entry))
                if (value === undefined)
                    return
                counter.editor.setField(counter.entry, value)
                largeField.text = Qt.binding(() => Rules.text(counter.stored))
            }
        }
    }
}
