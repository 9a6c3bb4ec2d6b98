import QtQuick
import QtQuick.Layouts
import Orvanel

// Asks for consent before code without an official signature is installed. The request is
// keyed by the package manager's token: only the token on show can start the installation,
// and it is cleared before the dialog closes, so the close handler's withdrawal (which passes
// the then empty token) cannot undo a consent just given.
AppDialog {
    id: dialog

    property string requestToken
    property string packageName
    property string packageKind

    signal consentGiven(string token)
    signal withdrawn(string token)

    function confirm() {
        const token = requestToken
        requestToken = ""
        close()
        consentGiven(token)
    }

    objectName: "unofficialCoreDialog"
    title: packageKind === "resource" ? qsTranslate("Orvanel", "Install a non-official executable addon?")
                                      : qsTranslate("Orvanel", "Install a non-official core?")
    width: Math.min(460, parent ? parent.width - 40 : 460)
    initialFocusItem: cancelUnofficial

    onClosed: withdrawn(requestToken)

    contentItem: ColumnLayout {
        spacing: 16

        AppText {
            Layout.fillWidth: true
            text: dialog.packageName
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "This is a non-official build without an official signature. Installing it runs code on your computer. Install only if you trust its source.")
            textFormat: Text.PlainText
            color: Theme.warning
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item { Layout.fillWidth: true }
            AppButton {
                id: cancelUnofficial
                objectName: "cancelUnofficialCore"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "confirmUnofficialCore"
                danger: true
                text: qsTranslate("Orvanel", "Install anyway")
                onClicked: dialog.confirm()
            }
        }
    }
}
