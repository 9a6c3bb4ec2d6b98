import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Every control of the kit in its main states, for a person to look at in both schemes.
AppWindow {
    id: gallery
    width: 980
    height: 700
    title: "Control kit"
    titleSecondary: "- gallery"
    reportButtonVisible: true
    updateButtonVisible: true
    updateKind: "core"

    property alias combo: openCombo
    property alias dialog: dialog

    GridLayout {
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        columns: 2
        columnSpacing: 40
        rowSpacing: 14

        AppText { text: "Buttons"; color: Theme.textMuted; font.pixelSize: 12; Layout.columnSpan: 2 }
        Row {
            spacing: 10
            Layout.columnSpan: 2
            AppButton { text: "Neutral" }
            AppButton { text: "Primary"; primary: true }
            AppButton { text: "Danger"; danger: true }
            AppButton { text: "Play"; primary: true; iconName: "play" }
            AppButton { text: "Install"; iconName: "install" }
            AppButton { text: "Disabled"; enabled: false }
        }
        Row {
            spacing: 6
            Layout.columnSpan: 2
            AppToolButton { iconName: "back"; tooltip: "Back" }
            AppToolButton { iconName: "favorite"; iconFilled: true; foreground: Theme.gold }
            AppToolButton { iconName: "view-grid"; tinted: true }
            AppToolButton { iconName: "close"; danger: true }
            AppToolButton { text: "Remove" }
            AppToolButton { iconName: "settings"; enabled: false }
            Repeater {
                model: ["arrow-left", "arrow-right", "arrow-up", "arrow-down", "axis-horizontal", "axis-vertical",
                        "key-enter", "disconnected", "exclamation", "warning", "check", "bug", "update",
                        "more-vertical", "package-install", "broom", "add", "view-list", "library",
                        "screenshots", "systems", "chevron-down", "chevron-left", "chevron-right",
                        "announcements", "about", "stop"]
                delegate: AppIcon { required property string modelData; name: modelData; width: 22; height: 22 }
            }
        }

        AppText { text: "Toggles"; color: Theme.textMuted; font.pixelSize: 12; Layout.columnSpan: 2 }
        Row {
            spacing: 24
            Layout.columnSpan: 2
            AppSwitch { text: "On"; checked: true }
            AppSwitch { text: "Off" }
            AppSwitch {}
            AppCheckBox { text: "Ask again next time"; checked: true }
            AppCheckBox { text: "Mute" }
            AppCheckBox { text: "Disabled"; enabled: false; checked: true }
        }

        AppText { text: "Values"; color: Theme.textMuted; font.pixelSize: 12; Layout.columnSpan: 2 }
        Row {
            spacing: 20
            Layout.columnSpan: 2
            AppSlider { value: 0.4 }
            AppSlider { value: 0.7; enabled: false }
            AppSpinBox { value: 42; editable: true }
            AppSpinBox { from: 0; to: 10; value: 10 }
            AppTextField { width: 180; placeholderText: "Search games" }
            AppTextField { width: 140; text: "Read only"; enabled: false }
        }

        AppText { text: "Progress and status"; color: Theme.textMuted; font.pixelSize: 12; Layout.columnSpan: 2 }
        ColumnLayout {
            Layout.columnSpan: 2
            Layout.maximumWidth: 420
            Layout.preferredWidth: 420
            spacing: 8
            OperationProgress { Layout.fillWidth: true; value: 0.625 }
            OperationProgress { Layout.fillWidth: true; indeterminate: true }
            Row {
                spacing: 18
                RuntimeStatus { session: ({ state: "Running" }) }
                RuntimeStatus { session: ({ state: "Starting" }) }
                RuntimeStatus { session: ({ state: "Crashed" }) }
                RuntimeStatus {}
            }
            Item {
                implicitWidth: 120
                implicitHeight: 50
                AppButton {
                    anchors.bottom: parent.bottom
                    text: "Hover hint"
                    ToolTip { visible: true; delay: 0; text: "A tool tip of the style" }
                }
            }
        }
        AppText { text: "Choices"; color: Theme.textMuted; font.pixelSize: 12; Layout.columnSpan: 2 }
        Row {
            spacing: 20
            Layout.columnSpan: 2
            AppComboBox { model: ["Silver fox", "Graphite"] }
            AppComboBox { id: openCombo; model: ["system", "english", "chinese-simplified", "auto", "vulkan"] }
            AppComboBox { model: ["fit"]; enabled: false }
            AppSlider { orientation: Qt.Vertical; value: 0.3; height: 110 }
        }
        Item { Layout.fillHeight: true; Layout.columnSpan: 2 }
    }

    AppDialog {
        id: dialog
        width: 300
        x: 640
        anchors.centerIn: undefined
        y: 460
        title: "Remove the package?"
        // Not modal here, so the backdrop does not dim the controls behind it.
        modal: false
        closePolicy: Popup.NoAutoClose
        Column {
            spacing: 14
            AppText { text: "The files are deleted."; color: Theme.text; font.pixelSize: 13 }
            Row {
                spacing: 8
                AppButton { text: "Cancel" }
                AppButton { text: "Remove"; danger: true }
            }
        }
    }
}
