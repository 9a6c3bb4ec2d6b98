import QtQuick
import QtQuick.Layouts
import Orvanel

// A game's synopsis and the people who dumped it. Both come from catalogues and packages, so
// they are plain text; a block with nothing to show is hidden, and an empty record is nothing.
ColumnLayout {
    id: panel

    property var information: ({})
    // Only a list counts, and of it only maps with a text name.
    readonly property var credits: {
        const list = information && typeof information === "object" ? information.dumpCredits : undefined
        if (!Array.isArray(list))
            return []
        return list.filter(entry => entry !== null && typeof entry === "object" && !Array.isArray(entry)
                                    && typeof entry.name === "string")
    }
    readonly property string __summary: information && typeof information === "object"
                                        && typeof information.summary === "string" ? information.summary : ""

    spacing: 14

    AppText {
        objectName: "gameSynopsis"
        Layout.fillWidth: true
        visible: panel.__summary !== ""
        text: panel.__summary
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 13
        wrapMode: Text.Wrap
        lineHeight: 1.3
        lineHeightMode: Text.ProportionalHeight
    }

    ColumnLayout {
        objectName: "gameCredits"
        Layout.fillWidth: true
        visible: panel.credits.length > 0
        spacing: 4

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Dump contributors")
            color: Theme.textFaint
            font.pixelSize: 11
        }

        LayoutRepeater {
            model: panel.credits

            AppText {
                required property var modelData

                objectName: "gameCredit"
                Layout.fillWidth: true
                text: typeof modelData.note === "string" && modelData.note !== ""
                      ? modelData.name + " · " + modelData.note : modelData.name
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
}
