import QtQuick
import QtQuick.Layouts
import Orvanel

// Asks before the download cache is emptied; only "Clear downloads" clears anything.
AppDialog {
    id: dialog

    signal clearRequested()

    objectName: "clearDownloadsDialog"
    title: qsTranslate("Orvanel", "Clear downloaded packages?")

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 14

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Only the download cache will be removed. Installed packages, original media, screenshots, cards and saves remain.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: 12
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            AppButton {
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }

            AppButton {
                objectName: "confirmClearDownloads"
                danger: true
                text: qsTranslate("Orvanel", "Clear downloads")
                onClicked: {
                    dialog.close()
                    dialog.clearRequested()
                }
            }
        }
    }
}
