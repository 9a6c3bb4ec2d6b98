import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../tools/GameToolsRules.js" as Rules
import "../../components/CoreHeld.js" as CoreHeld

// One card reader: its card picker, the card actions before a start, and the live row with
// insert and eject while the game runs.
ColumnLayout {
    id: block

    required property Item cards
    required property int slot
    readonly property Item page: cards.page
    readonly property var core: cards.core
    readonly property var reader: Rules.map(Rules.list(cards.values.readers)[slot])
    readonly property string selected: cards.selectedCard(slot)
    readonly property bool hasCard: selected !== ""
    readonly property bool live: cards.values.cardReplaceLive === true
    readonly property bool idle: !page.commandBusy
    readonly property bool stopped: !page.running
    readonly property int selectedRow: Math.max(0, Rules.list(page.cardModel).findIndex(entry => Rules.map(entry).id === selected))

    spacing: 12

    AppText {
        text: qsTranslate("Orvanel", "Reader ") + (block.slot + 1)
        color: Theme.text
        font.pixelSize: 15
    }

    AppComboBox {
        id: cardPicker

        objectName: "realCardPicker" + block.slot
        Layout.fillWidth: true
        model: block.page.cardModel
        textRole: "label"
        valueRole: "id"
        currentIndex: block.selectedRow
        enabled: block.idle && (block.stopped || (block.cards.values.readersActive === true && block.live))
        onActivated: index => CoreHeld.ask(cardPicker, "currentIndex", () => block.selectedRow,
                                           () => block.cards.pickCard(block.slot, Rules.text(Rules.map(block.page.cardModel[index]).id)))
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8

        AppButton {
            objectName: "realCardClone" + block.slot
            visible: block.core.cardEditorSupported === true && block.stopped
            enabled: block.idle && block.hasCard
            text: qsTranslate("Orvanel", "Clone")
            onClicked: block.cards.requestCardAction("clone", block.selected)
        }

        AppButton {
            objectName: "realCardExport" + block.slot
            visible: block.core.cardRawExportSupported === true && block.stopped
            enabled: block.idle && block.hasCard
            text: qsTranslate("Orvanel", "Export BIN…")
            onClicked: block.cards.requestCardAction("export", block.selected)
        }

        AppButton {
            objectName: "realCardCreate" + block.slot
            enabled: block.idle && (block.stopped || block.live)
            text: block.stopped ? qsTranslate("Orvanel", "Create and select") : qsTranslate("Orvanel", "New card")
            onClicked: {
                block.page.clearCardMessage()
                block.core.createCard(block.slot)
            }
        }

        AppButton {
            objectName: "realCardEdit" + block.slot
            visible: block.core.cardEditorSupported === true && block.stopped
            enabled: block.idle && block.hasCard
            text: qsTranslate("Orvanel", "Edit card")
            onClicked: block.page.editCard(block.selected)
        }

        AppButton {
            objectName: "realCardDelete" + block.slot
            visible: block.core.cardDeleteSupported === true && block.stopped
            enabled: block.idle && block.hasCard
            danger: true
            text: qsTranslate("Orvanel", "Delete card")
            onClicked: block.cards.requestCardDelete(block.selected)
        }
    }

    RowLayout {
        visible: block.page.running && block.cards.values.readersActive === true
        spacing: 8
        Layout.fillWidth: true

        AppText {
            objectName: "readerStatus" + block.slot
            Layout.fillWidth: true
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textMuted
            readonly property var positions: [QT_TRANSLATE_NOOP("Orvanel", "Disconnected"),
                                              QT_TRANSLATE_NOOP("Orvanel", "No card selected"),
                                              QT_TRANSLATE_NOOP("Orvanel", "Ready to insert"),
                                              QT_TRANSLATE_NOOP("Orvanel", "Card entering"),
                                              QT_TRANSLATE_NOOP("Orvanel", "Card seated"),
                                              QT_TRANSLATE_NOOP("Orvanel", "Reader fault"),
                                              QT_TRANSLATE_NOOP("Orvanel", "Reader stopped"),
                                              QT_TRANSLATE_NOOP("Orvanel", "Connecting"),
                                              QT_TRANSLATE_NOOP("Orvanel", "Unknown state")]
            text: block.live ? (block.reader.present === true
                                ? qsTranslate("Orvanel", "Inserted: ") + Rules.text(block.reader.insertedLabel)
                                : qsTranslate("Orvanel", "No card inserted"))
                             : I18n.t(positions[Rules.positionIndex(block.reader.position)])
        }

        AppButton {
            objectName: "realCardInsert" + block.slot
            text: qsTranslate("Orvanel", "Insert card")
            enabled: block.idle && block.hasCard
                     && (block.live ? block.reader.present !== true : block.reader.position === 2)
            onClicked: block.core.insertCard(block.slot, block.selected)
        }

        AppButton {
            objectName: "realCardEject" + block.slot
            text: qsTranslate("Orvanel", "Eject card")
            enabled: block.idle && (block.live ? block.reader.present === true
                                               : block.reader.position === 3 || block.reader.position === 4)
            onClicked: block.cards.askEject(block.slot)
        }
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: 9

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.borderSubtle
        }
    }
}
