import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../tools/GameToolsRules.js" as Rules
import "../../components/CoreHeld.js" as CoreHeld

// The game volume: applied at once while the game runs, kept for the next start otherwise.
ColumnLayout {
    id: section

    required property Item page
    readonly property var values: page.values
    readonly property int volume: typeof values.volume === "number" ? values.volume : 100
    readonly property bool muted: values.muted === true
    readonly property bool audioStretch: page.nativeOptions.audioStretch !== false
    readonly property bool viper: !!page.gameCore && page.gameCore.systemId === "konami-viper"

    spacing: 16

    AppText {
        text: qsTranslate("Orvanel", "Game volume")
        color: Theme.text
        font.pixelSize: 16
    }

    RowLayout {
        spacing: 16
        Layout.fillWidth: true

        AppSlider {
            id: volumeSlider

            objectName: "realVolume"
            Layout.fillWidth: true
            from: 0
            to: 400
            stepSize: 1
            value: section.volume
            enabled: section.values.audioWritable === true
            // While dragged the slider follows the pointer and each step is asked for; once let go
            // (or moved by a key) it shows what the core holds.
            onMoved: CoreHeld.slide(volumeSlider, () => section.volume,
                                    () => section.page.gameCore.setAudio(Math.round(volumeSlider.value), section.muted))
            onPressedChanged: if (!pressed) CoreHeld.settle(volumeSlider, "value", () => section.volume)
        }

        AppText {
            Layout.preferredWidth: 48
            text: section.volume + "%"
            color: Theme.text
        }

        AppCheckBox {
            id: muteBox

            objectName: "realMute"
            text: qsTranslate("Orvanel", "Mute")
            checked: section.muted
            enabled: section.values.audioWritable === true
            onClicked: CoreHeld.ask(muteBox, "checked", () => section.muted,
                                    () => section.page.gameCore.setAudio(section.volume, muteBox.checked))
        }
    }

    AppText {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        font.pixelSize: 12
        text: section.page.running ? qsTranslate("Orvanel", "Applies immediately to this game. 100% is the original volume.")
                                   : qsTranslate("Orvanel", "Saved for the next launch. Games started separately are not modified.")
    }

    AppText {
        objectName: "audioOutput"
        Layout.fillWidth: true
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.textMuted
        font.pixelSize: 12
        text: qsTranslate("Orvanel", "Output: ") + (Rules.text(section.values.output) || qsTranslate("Orvanel", "System default"))
              + (section.values.playbackOpen === true ? qsTranslate("Orvanel", " · Opened") : "")
    }

    AppCheckBox {
        id: stretchBox

        objectName: "viperAudioStretch"
        visible: section.viper
        text: qsTranslate("Orvanel", "Audio smoothing")
        checked: section.audioStretch
        enabled: !section.page.commandBusy
        onClicked: CoreHeld.ask(stretchBox, "checked", () => section.audioStretch,
                                () => section.page.gameCore.setNativeOptions({ audioStretch: stretchBox.checked }))
    }

    AppText {
        visible: section.viper
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        text: qsTranslate("Orvanel", "Adds host audio latency; applies at the next start.")
    }

    AppText {
        objectName: "audioError"
        visible: text !== ""
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
        text: Rules.text(section.values.audioError)
    }
}
