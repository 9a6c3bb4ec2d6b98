import QtQuick
import QtQuick.Layouts
import Orvanel

// One free text of an SD3 card (0 player name, 1 game center, 2 team name). An edit replaces the
// editor's whole text list with a changed copy, so that bindings on the list see the change. The
// field counts characters; the hint counts the UTF-8 bytes that the card stores.
ColumnLayout {
    id: control

    required property var editor
    required property int index

    readonly property string entry: {
        const texts = editor ? editor.textDraft : undefined
        const value = texts && control.index < texts.length ? texts[control.index] : undefined
        return value === undefined || value === null ? "" : String(value)
    }
    readonly property bool tooLong: !(editor.utf8Size(entry) <= 15)

    spacing: 5

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        AppText {
            Layout.preferredWidth: 150
            text: control.index === 0 ? qsTranslate("Orvanel", "Player name")
                : control.index === 1 ? qsTranslate("Orvanel", "Game center")
                : qsTranslate("Orvanel", "Team name")
            color: Theme.textMuted
            elide: Text.ElideRight
        }

        AppTextField {
            objectName: "cardRacingText:" + control.index
            Layout.fillWidth: true
            maximumLength: 15
            text: control.entry
            enabled: control.editor.canEdit === true
            onTextEdited: {
                const texts = control.editor.textDraft
                const next = []
                const count = Math.max(texts ? texts.length : 0, control.index + 1)
                for (let i = 0; i < count; ++i) {
                    const value = texts && i < texts.length ? texts[i] : undefined
                    next.push(value === undefined || value === null ? "" : String(value))
                }
                next[control.index] = text
                control.editor.textDraft = next
            }
        }
    }

    AppText {
        objectName: "cardRacingTextHint:" + control.index
        Layout.fillWidth: true
        Layout.leftMargin: 166
        text: qsTranslate("Orvanel", "Up to 15 UTF-8 bytes (5 Chinese characters or 15 ASCII characters).")
        color: control.tooLong ? Theme.danger : Theme.textFaint
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
}
