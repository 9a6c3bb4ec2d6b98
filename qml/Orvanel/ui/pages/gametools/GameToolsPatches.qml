import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../tools/GameToolsRules.js" as Rules

// The verified patches, ticked into a draft that is saved only through the confirmation the
// page asks when the user leaves.
ColumnLayout {
    id: section

    required property Item page

    spacing: 16

    AppText {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        text: section.page.running ? qsTranslate("Orvanel", "Configure patches before starting the game.")
                                   : qsTranslate("Orvanel", "Applied at startup. Original game files are not modified.")
    }

    AppText {
        objectName: "unsavedPatches"
        visible: section.page.dirty
        color: Theme.accent
        text: qsTranslate("Orvanel", "Unsaved patch changes")
    }

    AppText {
        objectName: "patchError"
        visible: text !== ""
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
        text: Rules.text(section.page.values.patchError)
    }

    AppText {
        visible: Rules.list(section.page.values.patches).length === 0
        color: Theme.textMuted
        text: qsTranslate("Orvanel", "No verified patches for this revision.")
    }

    LayoutRepeater {
        model: section.page.patchModel

        ColumnLayout {
            id: patchRow

            required property var modelData

            spacing: 4
            Layout.fillWidth: true

            AppCheckBox {
                objectName: "realPatch:" + patchRow.modelData.id
                Layout.fillWidth: true
                text: I18n.t(patchRow.modelData.name)
                checked: section.page.patchDraft.indexOf(patchRow.modelData.id) >= 0
                enabled: section.page.configurable
                onClicked: section.page.togglePatch(patchRow.modelData, checked)
            }

            AppText {
                Layout.fillWidth: true
                Layout.leftMargin: 26
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.textMuted
                font.pixelSize: 12
                text: I18n.t(patchRow.modelData.description)
            }
        }
    }
}
