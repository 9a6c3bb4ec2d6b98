import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../tools/GameToolsRules.js" as Rules

// The game's title and, except for the cabinet configuration, the section's under it.
ColumnLayout {
    id: header

    required property Item page

    spacing: 2

    AppText {
        objectName: "gameToolsTitle"
        Layout.fillWidth: true
        text: {
            const record = Backend.library && header.page.gameId !== "" ? Backend.library.gameById(header.page.gameId) : null
            const title = record ? Rules.text(record.title) : ""
            return I18n.t(title !== "" ? title : header.page.gameId)
        }
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font.pixelSize: 24
        font.weight: Font.DemiBold
    }

    AppText {
        objectName: "gameToolsSubtitle"
        visible: header.page.settingsSection !== "native"
        text: header.page.pageTitle
        color: Theme.textMuted
        font.pixelSize: 12
    }
}
