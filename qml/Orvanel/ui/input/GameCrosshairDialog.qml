import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "CrosshairRules.js" as CrosshairRules

// The additional crosshair of every player of one light-gun game: one draft per player, shown
// side by side and written together by "Save". Templates can be saved and deleted from here at
// once; the per-game appearances reach the library only through "Save".
AppDialog {
    id: dialog

    property string gameId: ""
    property int playerCount: 1
    property int player: 1
    property var drafts: []
    readonly property var draft: drafts[player - 1] !== undefined ? drafts[player - 1] : ({})
    readonly property bool noCrosshair: draft.visibility === "off" || draft.templateId === "builtin-none"
    property string feedback: ""
    property bool light: false
    property bool allPlayers: true
    property int zoom: 2
    readonly property var __library: Backend.crosshairs
    readonly property string __error: __library ? __library.error : ""
    readonly property var copySources: {
        if (!__library)
            return []
        __library.revision
        const games = Backend.library
        const sources = []
        const saved = __library.savedPlayers()
        for (let i = 0; i < saved.length; ++i) {
            const entry = saved[i]
            if (entry.game === gameId && Number(entry.player) === player)
                continue
            const game = games ? games.gameById(entry.game) : null
            const title = game && game.title ? String(game.title) : String(entry.game)
            sources.push({ game: entry.game, player: entry.player, label: title + " · P" + entry.player })
        }
        return sources
    }
    readonly property var selectedTemplate: {
        if (!__library)
            return ({})
        __library.revision
        return __library.profile(draft.templateId ? String(draft.templateId) : "")
    }
    readonly property bool deletableTemplate: !!selectedTemplate.id && selectedTemplate.builtin !== true
    readonly property string __gameTitle: {
        const games = Backend.library
        const game = games && gameId !== "" ? games.gameById(gameId) : null
        return game && game.title ? String(game.title) : gameId
    }

    objectName: "gameCrosshairDialog"
    title: qsTranslate("Orvanel", "Crosshairs") + " · " + __gameTitle
    width: Math.max(0, Math.min(1000, parent ? parent.width - 32 : 1000))
    height: Math.max(0, Math.min(noCrosshair ? 340 : 790, parent ? parent.height - 32 : 790))
    closePolicy: Popup.CloseOnEscape

    function begin(game, count, initialPlayer) {
        gameId = game
        playerCount = Math.max(1, Math.min(4, Number(count) || 1))
        player = Math.max(1, Math.min(playerCount, Number(initialPlayer) || 1))
        feedback = ""
        const input = Backend.input
        const list = []
        for (let n = 1; n <= playerCount; ++n) {
            const appearance = __library ? Object.assign({}, __library.gameProfile(game, n)) : ({})
            if (input && input.gameId === game) {
                const staged = input.draftCrosshairSize(n)
                if (staged !== 0)
                    appearance.size = staged
            }
            list.push(appearance)
        }
        drafts = list
        if (__library)
            __library.protectDraftImages(dialog, drafts)
        open()
    }

    function edit(values) {
        const list = drafts.slice()
        list[player - 1] = Object.assign({}, draft, values)
        drafts = list
        feedback = ""
    }

    function chooseTemplate(profile) {
        edit(CrosshairRules.templateChoice(profile, draft, noCrosshair))
    }

    function save() {
        if (!__library)
            return false
        const players = []
        for (let i = 0; i < drafts.length; ++i)
            players.push(Object.assign({}, drafts[i], { player: i + 1 }))
        if (!__library.saveGame(gameId, players))
            return false
        if (Backend.input)
            Backend.input.acknowledgeCrosshairEditor(gameId, players)
        close()
        return true
    }

    onDraftsChanged: {
        if (visible && __library)
            __library.protectDraftImages(dialog, drafts)
    }
    onClosed: {
        if (__library)
            __library.releaseDraftImages(dialog)
    }

    GameCrosshairSideDialogs {
        id: side

        overlay: dialog.parent
        copySources: dialog.copySources
        onSaveRequested: name => {
            const id = dialog.__library.saveTemplate(dialog.draft, name)
            if (id === "")
                return
            dialog.edit({ templateId: id })
            side.saveDialog.close()
            dialog.feedback = qsTranslate("Orvanel", "Template saved.")
        }
        onCopyRequested: source => {
            dialog.edit(dialog.__library.gameProfile(source.game, Number(source.player)))
            side.copyDialog.close()
        }
        onDeleteRequested: {
            const target = side.deleteDialog.targetId
            if (!dialog.__library.remove(target, true))
                return
            if (dialog.draft.templateId === target)
                dialog.edit({ templateId: "" })
            side.deleteDialog.close()
            dialog.feedback = qsTranslate("Orvanel", "Crosshair profile deleted.")
        }
    }

    contentItem: ColumnLayout {
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            // A positioner of its own: buttons the repeater adds while the dialog is closed are
            // laid out when it opens, which the row layout left undone.
            Row {
                spacing: 8

                Repeater {
                    model: dialog.playerCount

                    AppButton {
                        required property int index

                        objectName: "crosshairPlayer:" + (index + 1)
                        text: "P" + (index + 1)
                        primary: dialog.player === index + 1
                        onClicked: dialog.player = index + 1
                    }
                }
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "openCopyCrosshair"
                visible: !dialog.noCrosshair
                enabled: dialog.copySources.length > 0
                text: qsTranslate("Orvanel", "Copy from another game")
                onClicked: {
                    if (dialog.copySources.length > 0)
                        side.copyDialog.open()
                }
            }
        }

        GameCrosshairColumns {
            Layout.fillWidth: true
            Layout.fillHeight: true
            host: dialog
            onDeleteTemplateRequested: {
                if (!dialog.deletableTemplate)
                    return
                side.deleteDialog.targetId = dialog.selectedTemplate.id
                side.deleteDialog.targetName = dialog.selectedTemplate.name
                side.deleteDialog.open()
            }
            onSaveTemplateRequested: side.openSave()
        }

        AppText {
            objectName: "gameCrosshairStatus"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.__error !== "" ? dialog.__error : dialog.feedback
            textFormat: Text.PlainText
            color: dialog.__error !== "" ? Theme.danger : Theme.textMuted
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            AppButton {
                objectName: "cancelGameCrosshairs"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "saveGameCrosshairs"
                primary: true
                text: qsTranslate("Orvanel", "Save")
                onClicked: dialog.save()
            }
        }
    }
}
