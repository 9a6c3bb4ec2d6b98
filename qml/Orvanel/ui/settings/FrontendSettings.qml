import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The front end's own interface settings: the global start-up display of games, theme and
// language, the main window's behaviour and the statistics display. Four editors that each talk
// to the back end themselves; the host has put the settings model into its frontend view.
Flickable {
    id: panel

    // Each group shows the model's rows of its keys, in the model's order.
    readonly property var groups: [
        { title: QT_TRANSLATE_NOOP("Orvanel", "Appearance and language"), keys: ["interface.theme", "general.language"] },
        { title: QT_TRANSLATE_NOOP("Orvanel", "Window behavior"),
          keys: ["interface.minimizeOnGameEntry", "interface.closeAction"] }
    ]
    readonly property bool scrolling: contentHeight > height + 0.5

    objectName: "frontendSettings"
    contentWidth: width
    contentHeight: sections.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ScrollBar.vertical: ScrollBar {
        policy: panel.scrolling ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    ColumnLayout {
        id: sections

        width: panel.width - (panel.scrolling ? 12 : 0)
        spacing: 18

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: placement.implicitHeight + 28
            color: Theme.panel
            border.color: Theme.borderSubtle
            radius: Theme.radius

            WindowPlacementSettings {
                id: placement
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 14
            }
        }

        Repeater {
            model: panel.groups

            ColumnLayout {
                id: group

                required property var modelData

                Layout.fillWidth: true
                spacing: 8

                AppText {
                    Layout.fillWidth: true
                    text: qsTranslate("Orvanel", group.modelData.title)
                    color: Theme.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: rows.implicitHeight + 2
                    color: Theme.panel
                    border.color: Theme.borderSubtle
                    radius: Theme.radius

                    ColumnLayout {
                        id: rows

                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 1
                        spacing: 0

                        // No model while hidden: a hidden panel holds no rows. The model is reset
                        // by every change of a setting, while the page may be resized.
                        LayoutRepeater {
                            model: panel.visible ? Backend.settings : null

                            Loader {
                                id: slot

                                required property var model
                                readonly property var keys: group.modelData.keys
                                readonly property string key: model.settingKey

                                Layout.fillWidth: true
                                Layout.preferredHeight: item ? item.implicitHeight : 0
                                active: keys.indexOf(key) >= 0
                                visible: active

                                sourceComponent: SettingRow {
                                    settingKey: slot.key
                                    settingName: slot.model.settingName
                                    // The theme and language need no explanation.
                                    settingDescription: slot.keys[0] === "interface.theme" ? "" : slot.model.settingDescription
                                    settingType: slot.model.settingType
                                    settingValue: slot.model.settingValue
                                    defaultValue: slot.model.defaultValue
                                    inheritedValue: slot.model.inheritedValue
                                    settingSource: slot.model.settingSource
                                    overridden: slot.model.overridden
                                    minimumValue: slot.model.minimumValue
                                    maximumValue: slot.model.maximumValue
                                    stepValue: slot.model.stepValue
                                    enumValues: slot.model.enumValues
                                    restartRequired: slot.model.restartRequired
                                    readOnlySetting: slot.model.readOnlySetting
                                    grouped: true
                                    showInheritance: false
                                    divider: slot.key !== slot.keys[slot.keys.length - 1]
                                    onValueEdited: value => Backend.settings.setSettingValue(slot.key, value)
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: statistics.implicitHeight + 28
            color: Theme.panel
            border.color: Theme.borderSubtle
            radius: Theme.radius

            StatisticsSettings {
                id: statistics
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 14
            }
        }
    }
}
