import QtQuick
import QtQuick.Layouts
import Orvanel

// The text of a setting row: its translated name with the "NEXT LAUNCH" badge, its description,
// and where its value comes from, with the button that drops the current scope's override.
ColumnLayout {
    id: block

    required property Item setting

    spacing: 5

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        // As wide as its text when that fits, so the badge follows it; wraps otherwise.
        AppText {
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth)
            text: I18n.t(block.setting.settingName)
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        AppText {
            id: badge
            visible: block.setting.restartRequired
            text: qsTranslate("Orvanel", "NEXT LAUNCH")
            color: Theme.warning
            font.pixelSize: 9
            font.bold: true
        }

        Item { Layout.fillWidth: true }
    }

    AppText {
        readonly property string shown: I18n.t(block.setting.settingDescription)
        Layout.fillWidth: true
        visible: shown !== ""
        text: shown
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }

    RowLayout {
        Layout.fillWidth: true
        visible: block.setting.showInheritance
        spacing: 8

        AppText {
            text: qsTranslate("Orvanel", "Source: %1").arg(I18n.t(block.setting.settingSource))
            textFormat: Text.PlainText
            color: block.setting.overridden ? Theme.accent : Theme.textFaint
            font.pixelSize: 10
        }

        AppText {
            visible: block.setting.overridden
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: qsTranslate("Orvanel", "Inherited: %1").arg(I18n.value(block.setting.inheritedValue))
            textFormat: Text.PlainText
            color: Theme.textFaint
            font.pixelSize: 10
            elide: Text.ElideRight
        }

        AppToolButton {
            objectName: "settingReset:" + block.setting.settingKey
            visible: block.setting.overridden
            implicitHeight: 24
            text: qsTranslate("Orvanel", "Use inherited")
            font.pixelSize: 10
            foreground: Theme.textMuted
            onClicked: block.setting.resetRequested()
        }

        Item {
            visible: !block.setting.overridden
            Layout.fillWidth: true
        }
    }
}
