import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The close prompt of the main window, shown for the notification-area controller: its buttons
// only tell the controller what the user chose. The window makes it when it first opens.
Dialog {
    id: closeDialog

    // The main window, over whose content the prompt shows.
    property Window host: null

    objectName: "closeWindowDialog"
    // Centred below the title bar, over the content.
    parent: host ? host.contentItem : null
    anchors.centerIn: parent
    width: Math.min(440, (host ? host.width : 488) - 48)
    modal: true
    focus: true
    standardButtons: Dialog.NoButton
    closePolicy: Popup.CloseOnEscape
    padding: 18
    topPadding: 8
    title: qsTranslate("Orvanel", "Close Orvanel?")

    background: Rectangle {
        color: Theme.panel
        border.color: Theme.border
        radius: Theme.radius
    }

    // The same dimming as every other dialog of the interface.
    Overlay.modal: Rectangle {
        color: "#88000000"
    }

    header: Label {
        objectName: "closeWindowTitle"
        text: closeDialog.title
        color: Theme.text
        font.pixelSize: 18
        font.weight: Font.DemiBold
        leftPadding: 18
        rightPadding: 18
        topPadding: 18
        bottomPadding: 12
    }

    onOpened: askAgain.checked = true
    onRejected: {
        if (Backend.tray)
            Backend.tray.resolveClose("cancel")
    }

    contentItem: ColumnLayout {
        spacing: 16

        Label {
            objectName: "closeWindowMessage"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.text
            text: Backend.tray && Backend.tray.available
                  ? qsTranslate("Orvanel", "Keep games running in the tray, or quit and stop all games?")
                  : qsTranslate("Orvanel", "No system tray is available. Quitting will stop all games.")
        }

        AppCheckBox {
            id: askAgain
            objectName: "askBeforeCloseCheckBox"
            text: qsTranslate("Orvanel", "Ask again next time")
            checked: true
        }

        Label {
            objectName: "closeWindowError"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            color: Theme.danger
            text: Backend.tray && Backend.tray.closeError ? String(Backend.tray.closeError) : ""
            visible: text !== ""
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            AppButton {
                objectName: "cancelCloseButton"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: {
                    if (Backend.tray)
                        Backend.tray.resolveClose("cancel")
                }
            }

            AppButton {
                objectName: "closeToTrayButton"
                text: qsTranslate("Orvanel", "Minimize to tray")
                enabled: !!Backend.tray && Backend.tray.available === true
                onClicked: Backend.tray.resolveClose("tray", askAgain.checked)
            }

            AppButton {
                id: quitButton
                objectName: "quitApplicationButton"
                text: qsTranslate("Orvanel", "Quit Orvanel")
                danger: true
                onClicked: {
                    if (Backend.tray)
                        Backend.tray.resolveClose("quit", askAgain.checked)
                }
            }
        }
    }
}
