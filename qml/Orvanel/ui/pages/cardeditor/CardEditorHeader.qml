import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../../cards/CardEditorRules.js" as Rules

// The card's name, its game and rank, and its level with the experience bar.
RowLayout {
    id: header

    required property var editor

    readonly property string title: {
        if (editor.specializedCard) {
            const first = Rules.list(editor.textDraft).length > 0 ? Rules.text(editor.textDraft[0]) : ""
            return editor.nameDraft !== "" ? editor.nameDraft : first !== "" ? first : editor.labelDraft
        }
        return editor.labelDraft !== "" ? editor.labelDraft : qsTranslate("Orvanel", "Edit card")
    }
    readonly property string gameTitle: {
        const library = Backend.library
        const game = library ? library.gameById(editor.gameId) : null
        const title = game && game.title ? String(game.title) : ""
        return title !== "" ? I18n.t(title) : editor.gameId
    }
    readonly property bool showRank: (editor.rf5 || editor.pm2 || editor.pm2008)
                                     && Object.prototype.hasOwnProperty.call(editor.fieldsById, "title")

    spacing: 32

    ColumnLayout {
        Layout.preferredWidth: 280
        Layout.fillWidth: !editor.hasLevel
        spacing: 5

        AppText {
            Layout.fillWidth: true
            text: header.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 25
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        AppText {
            Layout.fillWidth: true
            text: header.gameTitle
            textFormat: Text.PlainText
            color: Theme.textMuted
            elide: Text.ElideRight
        }

        AppText {
            Layout.fillWidth: true
            visible: header.showRank
            text: header.editor.rf5 ? header.editor.choiceText("player_area") + "  ·  " + header.editor.choiceText("title")
                                    : header.editor.choiceText("title")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.maximumWidth: 560
        visible: header.editor.hasLevel
        spacing: 9

        RowLayout {
            Layout.fillWidth: true

            AppText {
                Layout.fillWidth: true
                readonly property var level: header.editor.field(header.editor.headerLevel)
                text: "LV. " + (Rules.list(level.choices).length > 0 ? header.editor.choiceText(header.editor.headerLevel)
                                                                     : header.editor.value(header.editor.headerLevel))
                textFormat: Text.PlainText
                color: Theme.text
                font.weight: Font.DemiBold
            }

            AppText {
                text: "EXP " + Math.floor(header.editor.experiencePercent) + "%"
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
        }

        ProgressBar {
            id: bar
            objectName: "cardExperienceSummary"
            Layout.fillWidth: true
            implicitHeight: 8
            padding: 0
            from: 0
            to: 100
            value: header.editor.experiencePercent
            background: Rectangle {
                implicitHeight: 8
                radius: 4
                color: Theme.panelRaised
            }
            contentItem: Item {
                implicitHeight: 8
                Rectangle {
                    width: parent.width * bar.position
                    height: parent.height
                    radius: 4
                    color: Theme.accent
                }
            }
        }
    }

    Item {
        Layout.fillWidth: true
        visible: header.editor.hasLevel
    }
}
