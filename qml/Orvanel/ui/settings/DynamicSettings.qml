import QtQuick
import QtQuick.Controls
import Orvanel

// The rows of the settings model as setting cards. The model decides what is listed (scope,
// category, advanced rows); the list only turns the cards' signals into calls on the model.
ListView {
    id: list

    property bool showInheritance: true
    readonly property bool scrolling: contentHeight > height + 0.5

    model: Backend.settings
    spacing: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ScrollBar.vertical: ScrollBar {
        policy: list.scrolling ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    // Whatever `model` holds, the writes go to the one settings model.
    delegate: SettingRow {
        width: list.width - (list.scrolling ? 10 : 0)
        showInheritance: list.showInheritance
        onValueEdited: value => Backend.settings.setSettingValue(settingKey, value)
        onResetRequested: Backend.settings.clearOverride(settingKey)
        onActionRequested: Backend.settings.triggerAction(settingKey)
    }

    AppText {
        objectName: "dynamicSettingsEmpty"
        // On the list itself, not its scrolling content.
        parent: list
        anchors.centerIn: parent
        width: Math.min(implicitWidth, list.width)
        visible: list.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: !!Backend.settings && Backend.settings.showAdvanced === true
              ? qsTranslate("Orvanel", "No settings in this category")
              : qsTranslate("Orvanel", "No basic settings here. Enable Advanced to inspect more.")
        color: Theme.textFaint
        font.pixelSize: 12
    }
}
