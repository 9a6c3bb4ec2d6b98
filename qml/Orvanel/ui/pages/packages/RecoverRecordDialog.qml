import QtQuick
import QtQuick.Layouts
import Orvanel

// Sets a damaged package record aside and starts an empty one; nothing on disk is removed.
AppDialog {
    id: dialog

    objectName: "recoverRecordDialog"
    title: qsTranslate("Orvanel", "Recover damaged library record?")
    width: Math.min(470, parent ? parent.width - 40 : 470)

    contentItem: ColumnLayout {
        spacing: 14
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "The damaged record is backed up. Installed files and saves stay on disk; packages must be registered again from their original archives.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item { Layout.fillWidth: true }
            AppButton {
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "confirmRecoverRecord"
                text: qsTranslate("Orvanel", "Preserve and reset record")
                enabled: !Backend.packages || Backend.packages.busy !== true
                onClicked: {
                    dialog.close()
                    if (Backend.packages)
                        Backend.packages.resetDamagedRegistry()
                }
            }
        }
    }
}
