import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../tools/GameToolsRules.js" as Rules
import "../../components/CoreHeld.js" as CoreHeld

// The game's windows: start-up displays, image scaling and the SD1 screen before a start;
// windowed or fullscreen, per view too, while the game runs.
ColumnLayout {
    id: section

    required property Item page
    readonly property var values: page.values
    readonly property var options: page.nativeOptions
    readonly property var core: page.gameCore
    readonly property bool windowReady: !!core && core.windowReady === true
    readonly property bool fullscreen: !!core && core.fullscreen === true
    readonly property int scalingIndex: Rules.scalingIndex(options.displayModeOverride)
    readonly property int sd1View: typeof values.sd1View === "number" && values.sd1View >= 0 && values.sd1View <= 3
                                   ? values.sd1View : 0

    spacing: 16

    AppText {
        text: qsTranslate("Orvanel", "Window settings")
        color: Theme.text
        font.pixelSize: 16
    }

    WindowPlacementSettings {
        objectName: "windowPlacementSettings"
        Layout.fillWidth: true
        visible: !!section.core && section.core.windowPlacementSupported === true
        gameId: section.page.gameId
        screenCount: Rules.count(Rules.map(section.values.windowPlacement).screens)
        enabled: section.page.configurable
    }

    ColumnLayout {
        visible: Object.prototype.hasOwnProperty.call(section.options, "displayMode")
        spacing: 8
        Layout.fillWidth: true

        AppText {
            text: qsTranslate("Orvanel", "Image scaling")
            color: Theme.text
        }

        AppComboBox {
            id: scalingBox

            objectName: "gameImageScaling"
            Layout.preferredWidth: 260
            textRole: "name"
            valueRole: "id"
            model: [{ id: "inherit", name: QT_TRANSLATE_NOOP("Orvanel", "Use core default") },
                    { id: "fit", name: QT_TRANSLATE_NOOP("Orvanel", "Keep aspect ratio") },
                    { id: "stretch", name: QT_TRANSLATE_NOOP("Orvanel", "Stretch to fill") }]
            currentIndex: section.scalingIndex
            enabled: section.page.configurable
            onActivated: index => CoreHeld.ask(scalingBox, "currentIndex", () => section.scalingIndex,
                                               () => section.core.setNativeOptions({ displayMode: ["inherit", "fit", "stretch"][index] }))
        }

        AppText {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.textMuted
            text: qsTranslate("Orvanel", "Stretch fills the window without preserving proportions. Applies at the next start.")
        }
    }

    ColumnLayout {
        visible: section.values.sd1ViewSupported === true
        spacing: 8
        Layout.fillWidth: true

        AppText {
            text: qsTranslate("Orvanel", "SD1 screen")
            color: Theme.text
        }

        AppComboBox {
            id: sd1Box

            objectName: "sd1ViewMode"
            Layout.preferredWidth: 260
            model: [QT_TRANSLATE_NOOP("Orvanel", "P1 + P2 side by side"), QT_TRANSLATE_NOOP("Orvanel", "P1 only"),
                    QT_TRANSLATE_NOOP("Orvanel", "P2 only"), QT_TRANSLATE_NOOP("Orvanel", "P1 + P2 separate windows")]
            currentIndex: section.sd1View
            enabled: !section.page.commandBusy && section.values.displayWritable === true
            onActivated: index => CoreHeld.ask(sd1Box, "currentIndex", () => section.sd1View, () => section.core.setSd1View(index))
        }

        AppText {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.textMuted
            text: qsTranslate("Orvanel", "Each window supports F11 independently. Closing either window ends the session.")
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8

        AppButton {
            objectName: "gameWindowed"
            text: qsTranslate("Orvanel", "Windowed")
            primary: !section.fullscreen
            enabled: !section.page.commandBusy && section.page.running && section.windowReady
            onClicked: section.core.setFullscreen(false)
        }

        AppButton {
            objectName: "gameFullscreen"
            text: qsTranslate("Orvanel", "Fullscreen")
            primary: section.fullscreen
            enabled: !section.page.commandBusy && section.page.running && section.windowReady
            onClicked: section.core.setFullscreen(true)
        }

        AppButton {
            objectName: "returnToGame"
            text: qsTranslate("Orvanel", "Return to game")
            visible: section.page.running
            enabled: section.windowReady
            onClicked: {
                if (section.page.overlayMode)
                    section.page.returnToGameRequested()
                else
                    section.core.foreground()
            }
        }
    }

    // One row for each view beyond the first that the core lets be switched.
    LayoutRepeater {
        model: Rules.extraViews(section.options)

        RowLayout {
            id: viewRow

            required property int index
            readonly property bool viewFullscreen: Rules.list(section.options.windowFullscreen)[index + 1] === true

            objectName: "viewWindow:" + (index + 1)
            spacing: 8
            Layout.fillWidth: true

            AppText {
                Layout.fillWidth: true
                text: section.options.view === 1 ? qsTranslate("Orvanel", "Scope window")
                                                 : qsTranslate("Orvanel", "Cabinet %1").arg(viewRow.index + 2)
                color: Theme.text
            }

            AppButton {
                objectName: "viewWindowed:" + (viewRow.index + 1)
                text: qsTranslate("Orvanel", "Windowed")
                primary: !viewRow.viewFullscreen
                enabled: !section.page.commandBusy
                onClicked: section.core.setWindowFullscreen(viewRow.index + 1, false)
            }

            AppButton {
                objectName: "viewFullscreen:" + (viewRow.index + 1)
                text: qsTranslate("Orvanel", "Fullscreen")
                primary: viewRow.viewFullscreen
                enabled: !section.page.commandBusy
                onClicked: section.core.setWindowFullscreen(viewRow.index + 1, true)
            }
        }
    }

    AppText {
        color: Theme.textMuted
        font.pixelSize: 12
        text: section.page.running ? qsTranslate("Orvanel", "F11 also switches fullscreen.")
                                   : qsTranslate("Orvanel", "The game is not running.")
    }
}
