import QtQuick
import QtQuick.Layouts
import Orvanel
import "../tools/GameToolsRules.js" as Rules

// Mahjong play for a core that offers a centre server: the one action switches the game to
// local play against the computer. Shown only when the core says so with exactly true.
ColumnLayout {
    id: root

    property var options: ({})

    readonly property var __options: Rules.map(options)

    signal changeRequested(var values)
    signal interacted()

    spacing: 8
    visible: __options.c09NetworkSupported === true

    AppText {
        text: qsTranslate("Orvanel", "Mahjong play")
        color: Theme.text
    }

    AppText {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        text: qsTranslate("Orvanel", "Local CPU play works without a server. Changes apply at the next start.")
    }

    AppButton {
        objectName: "localC09Play"
        text: qsTranslate("Orvanel", "Local CPU play")
        primary: Rules.text(root.__options.c09Server) === ""
        onPressed: root.interacted()
        onClicked: root.changeRequested({ c09Server: "" })
    }
}
