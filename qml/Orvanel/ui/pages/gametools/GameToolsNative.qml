import QtQuick
import QtQuick.Layouts
import Orvanel

// The cabinet configuration the core keeps for the game, applied at its next start.
ColumnLayout {
    id: section

    required property Item page

    spacing: 14

    BackendOptions {
        Layout.fillWidth: true
        options: section.page.nativeOptions
        enabled: section.page.configurable
        onChangeRequested: values => section.page.gameCore.setNativeOptions(values)
    }

    LinkedCabinetOptions {
        Layout.fillWidth: true
        visible: section.page.hasLinkedCabinetOptions
        options: section.page.nativeOptions
        enabled: section.page.configurable
        onChangeRequested: values => section.page.gameCore.setNativeOptions(values)
    }

    C09CentreOptions {
        Layout.fillWidth: true
        options: section.page.nativeOptions
        enabled: section.page.configurable
        onChangeRequested: values => section.page.gameCore.setNativeOptions(values)
    }

    AppText {
        visible: section.page.hasNativeSettings
        color: Theme.textMuted
        text: qsTranslate("Orvanel", "Changes apply at the next start.")
    }
}
