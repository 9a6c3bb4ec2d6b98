import QtQuick
import QtQuick.Layouts
import Orvanel

// Confirms the removal of an installed package or of the library's reference to external
// media, worded by what goes: external media stay on disk, a core's games stay installed.
AppDialog {
    id: dialog

    required property var page
    readonly property var target: page.removing || ({})

    function confirm() {
        const item = target
        close()
        if (item.kind === "external") {
            if (Backend.external)
                Backend.external.remove(item.id)
        } else if (Backend.packages) {
            Backend.packages.uninstall(item.id)
        }
    }

    objectName: "packageRemoveDialog"
    title: qsTranslate("Orvanel", "Remove %1?").arg(target.name === undefined || target.name === null ? "" : String(target.name))
    width: Math.min(440, parent ? parent.width - 40 : 440)

    contentItem: ColumnLayout {
        spacing: 16
        AppText {
            objectName: "packageRemoveExplanation"
            Layout.fillWidth: true
            text: dialog.target.kind === "external"
                  ? qsTranslate("Orvanel", "Only the library reference is removed. Your original files and saved data remain.")
                  : dialog.target.kind === "core"
                    ? qsTranslate("Orvanel", "Games stay installed. Reinstall a compatible core to play them again.")
                    : qsTranslate("Orvanel", "Game content will be removed. Your saved data will be kept.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Saves, cards, input settings and screenshots are kept when a package is removed.")
            color: Theme.textFaint
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "cancelPackageRemove"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "confirmPackageRemove"
                danger: true
                text: qsTranslate("Orvanel", "Remove")
                enabled: dialog.page.canChange
                onClicked: dialog.confirm()
            }
        }
    }
}
