import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../../tools/GameToolsRules.js" as Rules
import "../../components/CoreHeld.js" as CoreHeld

// The card readers and player cards: configured before a start, picked, inserted and ejected
// live while the game runs. The card actions follow the client's command outcomes.
ColumnLayout {
    id: section

    required property Item page
    readonly property var values: page.values
    readonly property var core: page.gameCore
    readonly property bool readersEnabled: values.readersEnabled === true
    readonly property alias deleteConfirmation: deleteDialog

    // The card a reader holds: while the game runs the one last picked or created for it.
    function selectedCard(slot) {
        const reader = Rules.map(Rules.list(values.readers)[slot])
        if (page.running && Object.prototype.hasOwnProperty.call(page.liveCards, String(slot)))
            return Rules.text(page.liveCards[String(slot)])
        return Rules.text(reader.selected)
    }

    function rememberLive(slot, card) {
        const cards = Object.assign({}, page.liveCards)
        cards[String(slot)] = card
        page.liveCards = cards
    }

    function pickCard(slot, card) {
        if (card === selectedCard(slot))
            return
        rememberLive(slot, card)
        if (!page.running)
            core.setReaders(readersEnabled, Rules.pickIds(values.readers, slot, card))
    }

    function requestCardAction(action, id) {
        if (page.running || page.commandBusy || id === "")
            return
        page.cardAction = action
        page.actionCard = id
        if (!core.openCard(id))
            page.cardAction = ""
    }

    function requestCardDelete(id) {
        if (core.cardDeleteSupported !== true || page.running || page.commandBusy)
            return
        deleteDialog.card = id
        deleteDialog.label = Rules.cardLabel(page.cardModel, id)
        if (core.openCard(id))
            deleteDialog.open()
    }

    function documentHolds(id) {
        return Rules.text(Rules.map(core.cardDocument).card) === id
    }

    function commandFinished(operation, success) {
        if (operation === 19 && page.cardAction !== "") {
            const action = page.cardAction
            page.cardAction = ""
            if (!success || !documentHolds(page.actionCard))
                return
            const document = Rules.map(core.cardDocument)
            if (action === "clone") {
                page.cardAction = "cloning"
                if (!core.cloneCardAutomatically())
                    page.cardAction = ""
            } else if (action === "export" && document.canExportBin === true) {
                exportPicker.card = page.actionCard
                exportPicker.view = Rules.text(document.view)
                exportPicker.active = true
                // Without the program's element types (a tool or test build) there is no picker.
                if (exportPicker.item)
                    exportPicker.item.open()
            }
        } else if (operation === 21 && page.cardAction === "cloning") {
            page.cardAction = ""
            if (success)
                page.showCardMessage(qsTranslate("Orvanel", "Cloned “%1”.").arg(Rules.text(Rules.map(core.cardDocument).label)))
        } else if (operation === 29 && success && deleteDialog.visible) {
            deleteDialog.close()
        }
    }

    function cardCreated(slot, id) {
        rememberLive(slot, id)
        if (!page.visible || page.settingsSection !== "cards")
            return
        const row = Rules.list(page.cardModel).find(entry => Rules.map(entry).id === id)
        const label = row ? Rules.text(row.label) : ""
        page.showCardMessage(label !== "" ? qsTranslate("Orvanel", "Created “%1”.").arg(label)
                                          : qsTranslate("Orvanel", "Card created."))
    }

    function exportAccepted(url, card, view) {
        if (core.exportCardBin(url, card, view))
            page.showCardMessage(qsTranslate("Orvanel", "Card exported."))
    }

    spacing: 16

    AppText {
        visible: section.page.gameId === "igspc.pm1plus-m302nc"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        text: qsTranslate("Orvanel", "PM1+ uses cards in China and Taiwan. Select one of those game regions before playing with a card.")
    }

    AppCheckBox {
        id: readersBox

        objectName: "realReadersEnabled"
        text: qsTranslate("Orvanel", "Enable card readers")
        checked: section.readersEnabled
        enabled: section.page.configurable
        onClicked: CoreHeld.ask(readersBox, "checked", () => section.readersEnabled,
                                () => section.core.setReaders(readersBox.checked, Rules.readerIds(section.values.readers)))
    }

    AppText {
        visible: section.page.running && section.values.readersActive !== true
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        text: qsTranslate("Orvanel", "Readers are disabled this session. Stop the game to configure them.")
    }

    AppText {
        visible: section.page.running && section.values.cardReplaceLive !== true
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        text: qsTranslate("Orvanel", "SD3 can only use the card selected at startup this session.")
    }

    // Repeated over the number of readers, not the list, so a status snapshot keeps the blocks.
    LayoutRepeater {
        model: Rules.list(section.values.readers).length

        GameToolsReader {
            required property int index

            Layout.fillWidth: true
            cards: section
            slot: index
        }
    }

    Loader {
        id: exportPicker

        property string card
        property string view

        active: false
        source: "GameToolsExportPicker.qml"
        onLoaded: item.accepted.connect(() => section.exportAccepted(item.selectedFile, card, view))
    }

    GameToolsDeleteCard {
        id: deleteDialog
        core: section.core
        page: section.page
    }

    Dialog {
        id: ejectConfirm

        property int slot: 0

        objectName: "ejectConfirm"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTranslate("Orvanel", "Eject this card?")

        ColumnLayout {
            spacing: 12

            AppText {
                text: qsTranslate("Orvanel", "Make sure the game has finished saving.")
                color: Theme.text
            }

            RowLayout {
                spacing: 8
                Layout.alignment: Qt.AlignRight

                AppButton {
                    objectName: "cancelEject"
                    text: qsTranslate("Orvanel", "Cancel")
                    onClicked: ejectConfirm.close()
                }

                AppButton {
                    objectName: "confirmEject"
                    text: qsTranslate("Orvanel", "Eject card")
                    onClicked: {
                        section.core.ejectCard(ejectConfirm.slot)
                        ejectConfirm.close()
                    }
                }
            }
        }
    }

    function askEject(slot) {
        ejectConfirm.slot = slot
        ejectConfirm.open()
    }
}
