import QtQuick
import QtQuick.Layouts
import Orvanel
import "../settings/SettingsRules.js" as Rules
import "CoreHeld.js" as CoreHeld

// On which display the windows of a game open: the global default (no game) or one game's choice
// for each of its windows. Every pick is stored at once by the window placement service, whose
// change signal brings each box back to what was actually stored.
ColumnLayout {
    id: block

    property string gameId
    property int screenCount: 1
    property int revision: 0
    readonly property var placement: Backend.placement
    // Rebuilt on every change of the service (the display list included) and of the game.
    readonly property var options: {
        revision
        return Rules.placementOptions(gameId, placement ? placement.displays : [],
                                      qsTranslate("Orvanel", "Inherit default"),
                                      qsTranslate("Orvanel", "Follow the main window"))
    }

    spacing: 10

    Connections {
        target: block.placement
        ignoreUnknownSignals: true
        function onChanged() { ++block.revision }
    }

    DisplayIdentification {
        id: identification
        ownerWindow: block.Window.window
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Game startup display")
            color: Theme.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        AppToolButton {
            objectName: "identifyDisplays"
            text: qsTranslate("Orvanel", "Identify displays")
            onClicked: {
                if (!block.placement)
                    return
                block.placement.refresh()
                identification.begin()
            }
        }
    }

    LayoutRepeater {
        model: Rules.placementRows(block.screenCount)

        RowLayout {
            id: displayRow

            required property int index
            readonly property string selected: {
                block.revision
                return block.placement ? String(block.placement.selection(block.gameId, index)) : ""
            }

            Layout.fillWidth: true
            spacing: 10

            AppText {
                visible: block.screenCount > 1
                text: qsTranslate("Orvanel", "Window %1").arg(displayRow.index + 1)
                color: Theme.text
            }

            AppComboBox {
                id: displayBox
                objectName: "startupDisplay" + displayRow.index
                Layout.fillWidth: true
                model: block.options
                textRole: "label"
                valueRole: "id"
                optionLabels: false
                currentIndex: Rules.optionIndex(block.options, displayRow.selected)
                // Display names are shown as they come, never looked up as option labels.
                displayText: currentIndex >= 0 ? currentText : qsTranslate("Orvanel", "Saved display unavailable")
                // The box shows what is stored once the pick has been asked for, taken or not.
                onActivated: index => CoreHeld.ask(displayBox, "currentIndex",
                                                   () => Rules.optionIndex(block.options, displayRow.selected), () => {
                    if (block.placement)
                        block.placement.setSelection(block.gameId, displayRow.index, block.options[index].id)
                })
            }
        }
    }

    AppText {
        Layout.fillWidth: true
        text: block.gameId !== "" ? qsTranslate("Orvanel", "Overrides the default for this game. Applies at the next start.")
                                  : qsTranslate("Orvanel", "Used by games without a display override.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    AppText {
        Layout.fillWidth: true
        visible: !!block.placement && block.placement.windowedPlacementSupported === false
        text: qsTranslate("Orvanel", "On Wayland, the desktop decides where ordinary windows appear. Fullscreen uses the selected display.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    AppText {
        objectName: "windowPlacementError"
        Layout.fillWidth: true
        visible: text !== ""
        text: block.placement && block.placement.error ? String(block.placement.error) : ""
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }
}
