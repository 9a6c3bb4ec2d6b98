import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "CrosshairRules.js" as CrosshairRules

// The two columns of the game crosshair dialog: the selected player's template, parameters and
// visibility on the left, the preview and its options on the right. "No crosshair" leaves only
// the template choice and its notice.
RowLayout {
    id: columns

    required property var host
    readonly property var __library: Backend.crosshairs
    readonly property var __profiles: __library ? __library.profiles : []

    signal deleteTemplateRequested()
    signal saveTemplateRequested()

    spacing: 20

    ScrollView {
        id: left

        Layout.preferredWidth: columns.host.noCrosshair ? columns.width : Math.max(300, 0.46 * columns.host.availableWidth)
        Layout.fillWidth: columns.host.noCrosshair
        Layout.fillHeight: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        contentWidth: availableWidth
        rightPadding: ScrollBar.vertical.width + 8

        ColumnLayout {
            width: left.availableWidth
            spacing: 12

            AppText {
                text: qsTranslate("Orvanel", "Start from a template")
                color: Theme.text
            }
            AppComboBox {
                id: templateChoice

                objectName: "crosshairTemplateChoice"
                Layout.fillWidth: true
                model: columns.__profiles
                textRole: "name"
                currentIndex: {
                    const wanted = columns.host.noCrosshair ? "builtin-none"
                                 : CrosshairRules.currentTemplateId(columns.host.draft.templateId)
                    for (let i = 0; i < columns.__profiles.length; ++i)
                        if (columns.__profiles[i].id === wanted)
                            return i
                    return -1
                }
                displayText: currentIndex < 0 ? qsTranslate("Orvanel", "Custom appearance")
                                              : String(columns.__profiles[currentIndex].name)
                onActivated: index => columns.host.chooseTemplate(columns.__profiles[index])
            }
            AppButton {
                objectName: "deleteCrosshairTemplate"
                visible: !columns.host.noCrosshair && columns.host.deletableTemplate
                danger: true
                text: qsTranslate("Orvanel", "Delete template…")
                onClicked: columns.deleteTemplateRequested()
            }
            AppText {
                objectName: "noCrosshairNotice"
                Layout.fillWidth: true
                visible: columns.host.noCrosshair
                text: qsTranslate("Orvanel", "Only the additional crosshair is hidden. The game’s own crosshair is unaffected.")
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            CrosshairParameters {
                objectName: "gameCrosshairParameters"
                Layout.fillWidth: true
                visible: !columns.host.noCrosshair
                enabled: !columns.host.noCrosshair
                draft: columns.host.draft
                onEdited: changes => columns.host.edit(changes)
            }
            AppComboBox {
                objectName: "crosshairVisibility"
                Layout.fillWidth: true
                visible: !columns.host.noCrosshair
                readonly property var __values: ["always", "automatic"]
                model: [qsTranslate("Orvanel", "Always show"), qsTranslate("Orvanel", "Hide when inactive")]
                currentIndex: Math.max(0, __values.indexOf(String(columns.host.draft.visibility)))
                onActivated: index => columns.host.edit({ visibility: __values[index] })
            }
        }
    }

    ScrollView {
        id: right

        objectName: "gameCrosshairPreviewOptions"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: !columns.host.noCrosshair
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        contentWidth: availableWidth
        rightPadding: ScrollBar.vertical.width + 8

        ColumnLayout {
            width: right.availableWidth
            height: Math.max(implicitHeight, right.availableHeight)
            spacing: 12

            RowLayout {
                spacing: 12

                AppCheckBox {
                    objectName: "crosshairLightBackground"
                    text: qsTranslate("Orvanel", "Light background")
                    checked: columns.host.light
                    onToggled: columns.host.light = checked
                }
                AppComboBox {
                    objectName: "crosshairPreviewZoom"
                    Accessible.name: qsTranslate("Orvanel", "Preview zoom")
                    model: ["1×", "2×", "4×"]
                    currentIndex: [1, 2, 4].indexOf(columns.host.zoom)
                    onActivated: index => columns.host.zoom = [1, 2, 4][index]
                }
            }
            GameCrosshairPreviewArea {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 240
                drafts: columns.host.drafts
                playerCount: columns.host.playerCount
                player: columns.host.player
                allPlayers: columns.host.allPlayers
                light: columns.host.light
                zoom: columns.host.zoom
            }
            AppCheckBox {
                objectName: "crosshairPreviewAllPlayers"
                text: qsTranslate("Orvanel", "Preview all players")
                checked: columns.host.allPlayers
                onToggled: columns.host.allPlayers = checked
            }
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Changes belong to this game and player. Templates and other games are not changed.")
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Appearance changes apply at the next game start.")
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "openSaveCrosshairTemplate"
                text: qsTranslate("Orvanel", "Save as template")
                onClicked: columns.saveTemplateRequested()
            }
        }
    }
}
