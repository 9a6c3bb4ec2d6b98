import QtQuick
import QtQuick.Layouts
import Orvanel

// The player name picker's interface, for the card contents that host it: the card's alphabet
// and stored name in, the edited name and its validity out. It shows the stored name's glyphs.
ColumnLayout {
    id: picker

    property var alphabet: []
    property var original: []
    property int resetGeneration: 0

    signal edited(string value)
    signal validity(bool valid)

    function reset() {
        validity(true)
    }

    onOriginalChanged: reset()
    onResetGenerationChanged: reset()

    AppText {
        Layout.fillWidth: true
        text: {
            const glyphs = []
            const indices = picker.original || []
            for (let i = 0; i < indices.length && Number(indices[i]) !== 255; ++i) {
                const glyph = picker.alphabet ? picker.alphabet[Number(indices[i])] : undefined
                glyphs.push(glyph === undefined ? "?" : String(glyph))
            }
            return glyphs.join("")
        }
        textFormat: Text.PlainText
        color: Theme.text
    }
}
