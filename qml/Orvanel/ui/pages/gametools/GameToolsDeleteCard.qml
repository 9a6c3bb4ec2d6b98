import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../../tools/GameToolsRules.js" as Rules

// "Delete card?": Delete waits until the card's document is open; a failure keeps the dialog
// with the client's error.
AppDialog {
    id: dialog

    required property var core
    required property Item page
    property string card
    property string label
    readonly property bool idle: !!core && core.commandBusy !== true

    objectName: "deleteCardConfirm"
    title: qsTranslate("Orvanel", "Delete card?")
    width: Math.min(480, (page.Window.window ? page.Window.window.width : 520) - 40)
    closePolicy: Popup.CloseOnEscape
    initialFocusItem: cancelButton

    contentItem: ColumnLayout {
        spacing: 20

        AppText {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            text: qsTranslate("Orvanel", "Delete “%1” and all its saved progress? This also deletes its previous version and cannot be undone.")
                  .arg(dialog.label)
        }

        AppText {
            objectName: "deleteCardError"
            visible: text !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
            text: dialog.core ? Rules.text(dialog.core.error) : ""
        }

        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight

            AppButton {
                id: cancelButton
                objectName: "cancelDeleteCard"
                text: qsTranslate("Orvanel", "Cancel")
                enabled: dialog.idle
                onClicked: dialog.close()
            }

            AppButton {
                objectName: "confirmDeleteCard"
                text: qsTranslate("Orvanel", "Delete")
                danger: true
                enabled: dialog.idle && dialog.core.ready === true && dialog.core.active !== true
                         && Rules.text(Rules.map(dialog.core.cardDocument).card) === dialog.card
                onClicked: dialog.core.deleteCard()
            }
        }
    }
}
