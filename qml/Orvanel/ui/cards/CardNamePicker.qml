import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "CardEditorRules.js" as Rules

// The player name of a card stored as a row of slots, each the index of one glyph of the card's
// own alphabet (255 ends the name). The user selects a slot and presses a glyph; the picker
// knows nothing of the card editor and reports only the name text and whether it can be saved.
ColumnLayout {
    id: picker

    property var alphabet: []
    property var original: []
    property var indices: []
    property int position: 0
    property int resetGeneration: 0
    readonly property int end: Rules.nameEnd(indices)
    readonly property bool known: Rules.nameKnown(indices, Rules.list(alphabet).length)
    readonly property var __glyphs: Rules.list(alphabet)
    property bool __started: false

    signal validity(bool valid)
    signal edited(string value)

    function reset() {
        indices = Rules.list(original).slice()
        position = 0
        __started = true
        validity(true)
    }

    function publish() {
        validity(known && end > 0)
        if (known)
            edited(Rules.nameText(indices, alphabet))
    }

    function choose(index) {
        const next = Rules.chooseGlyph(indices, position, index)
        if (next === null)
            return
        indices = next.indices
        position = next.position
        publish()
    }

    function erase() {
        const next = Rules.eraseGlyph(indices, position)
        if (next === null)
            return
        indices = next.indices
        position = next.position
        publish()
    }

    function __slotText(slot) {
        const v = Number(indices[slot])
        if (v === 255)
            return "—"
        return Number.isInteger(v) && v >= 0 && v < __glyphs.length ? String(__glyphs[v]) : "?"
    }

    spacing: 10
    onResetGenerationChanged: reset()
    onOriginalChanged: reset()
    // A host may bind `original` before the change handler is connected.
    Component.onCompleted: {
        if (!__started)
            reset()
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        LayoutRepeater {
            model: picker.indices.length

            AppButton {
                required property int index

                objectName: "cardNameSlot:" + index
                Layout.fillWidth: true
                Layout.minimumWidth: 26
                implicitWidth: 40
                leftPadding: 3
                rightPadding: 3
                text: picker.__slotText(index)
                primary: picker.position === index
                enabled: picker.enabled && index <= picker.end
                onClicked: picker.position = index
            }
        }

        AppButton {
            objectName: "cardNameDelete"
            implicitWidth: 40
            leftPadding: 3
            rightPadding: 3
            text: "⌫"
            enabled: picker.enabled && picker.end > 0
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTranslate("Orvanel", "Delete character")
            onClicked: picker.erase()
        }
    }

    AppText {
        Layout.fillWidth: true
        text: qsTranslate("Orvanel", "Select a position, then choose a character below.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 9
        rowSpacing: 6
        columnSpacing: 6

        LayoutRepeater {
            model: picker.__glyphs

            AppButton {
                required property int index
                required property var modelData

                objectName: "cardNameGlyph:" + index
                Layout.fillWidth: true
                Layout.minimumWidth: 26
                implicitWidth: 42
                leftPadding: 3
                rightPadding: 3
                text: String(modelData)
                enabled: picker.enabled
                onClicked: picker.choose(index)
            }
        }
    }

    AppText {
        Layout.fillWidth: true
        visible: !picker.known
        text: qsTranslate("Orvanel", "Unknown name is preserved unless edited")
        color: Theme.warning
        wrapMode: Text.Wrap
    }

    AppText {
        Layout.fillWidth: true
        visible: picker.end === 0
        text: qsTranslate("Orvanel", "Choose at least one character.")
        color: Theme.danger
        wrapMode: Text.Wrap
    }
}
