import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../settings/SettingsRules.js" as Rules
import "../../components/CoreHeld.js" as CoreHeld

// The rows of the core settings panel. Every control shows the latest snapshot and sends only
// when the user picks an entry, one key at a time; a row whose option the core does not report
// takes no space.
ColumnLayout {
    id: rows

    required property Item page
    readonly property var core: page.gameCore
    readonly property var options: page.nativeOptions
    readonly property var values: page.values
    readonly property bool editable: !page.commandBusy && !page.gameActive
    readonly property bool displayEditable: !page.commandBusy && page.values.displayWritable === true
    readonly property var gpu: Rules.gpuDescription(options)

    spacing: 0

    // One labelled row: its text, and its controls beside it or, when narrow, under it.
    component CoreSettingRow: Item {
        id: row

        property string label
        property string description
        property color descriptionColor: Theme.textMuted
        property bool divider: true
        default property alias controls: cell.data
        readonly property bool stacked: width < 600

        Layout.fillWidth: true
        implicitHeight: Math.max(68, grid.implicitHeight + 28)

        GridLayout {
            id: grid

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 14
            columns: row.stacked ? 1 : 2
            columnSpacing: 18
            rowSpacing: 10

            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 5

                AppText {
                    Layout.fillWidth: true
                    text: row.label
                    color: Theme.text
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }

                AppText {
                    Layout.fillWidth: true
                    visible: row.description !== ""
                    text: row.description
                    textFormat: Text.PlainText
                    color: row.descriptionColor
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }

            ColumnLayout {
                id: cell
                Layout.fillWidth: row.stacked
                Layout.preferredWidth: row.stacked ? -1 : 260
                spacing: 6
            }
        }

        Rectangle {
            visible: row.divider
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            height: 1
            color: Theme.borderSubtle
        }
    }

    CoreSettingRow {
        visible: rows.page.has("executionBackend")
        label: qsTranslate("Orvanel", "Execution backend")
        description: qsTranslate("Orvanel", "Native uses built-in AOT or a compatible override with a fixed configuration. Emulated keeps the selected emulation mode.")

        BackendOptions {
            Layout.fillWidth: true
            coreScope: true
            showLabel: false
            options: rows.options
            enabled: rows.editable
            onChangeRequested: values => rows.page.send(values)
        }
    }

    CoreSettingRow {
        visible: rows.page.has("emulationMode")
        label: qsTranslate("Orvanel", "Emulation mode")
        description: qsTranslate("Orvanel", Rules.emulationDescription(rows.options))

        AppComboBox {
            id: emulationBox

            objectName: "coreEmulationMode"
            Layout.fillWidth: true
            Accessible.name: qsTranslate("Orvanel", "Emulation mode")
            textRole: "name"
            valueRole: "id"
            model: [{ id: "fast", name: QT_TRANSLATE_NOOP("Orvanel", "Fast") },
                    { id: "accurate", name: QT_TRANSLATE_NOOP("Orvanel", "Accurate") }]
            currentIndex: Rules.emulationIndex(rows.options)
            enabled: rows.editable && rows.options.executionBackend !== "native"
            onActivated: index => CoreHeld.ask(emulationBox, "currentIndex", () => Rules.emulationIndex(rows.options),
                                               () => rows.page.send({ emulationMode: model[index].id }))
        }
    }

    CoreSettingRow {
        visible: rows.page.has("gpuSelection")
        label: qsTranslate("Orvanel", "Graphics device")
        description: qsTranslate("Orvanel", rows.gpu.text) + (rows.gpu.name !== "" ? "\n" + rows.gpu.name : "")
        descriptionColor: rows.gpu.warning ? Theme.warning : Theme.textMuted

        AppComboBox {
            id: gpuBox

            objectName: "coreGpuSelection"
            Layout.fillWidth: true
            Accessible.name: qsTranslate("Orvanel", "Graphics device")
            textRole: "name"
            valueRole: "id"
            model: [{ id: "automatic", name: QT_TRANSLATE_NOOP("Orvanel", "Automatic") },
                    { id: "discrete", name: QT_TRANSLATE_NOOP("Orvanel", "Discrete GPU") },
                    { id: "integrated", name: QT_TRANSLATE_NOOP("Orvanel", "Integrated GPU") }]
            currentIndex: Rules.gpuIndex(rows.options)
            enabled: rows.editable
            onActivated: index => CoreHeld.ask(gpuBox, "currentIndex", () => Rules.gpuIndex(rows.options),
                                               () => rows.page.send({ gpuSelection: model[index].id }))
        }

        AppText {
            objectName: "coreGpuError"
            Layout.fillWidth: true
            visible: text !== ""
            text: Rules.gpuErrorLine(rows.options, I18n.gpuError(rows.options.gpuErrorCode))
            textFormat: Text.PlainText
            color: Theme.danger
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }

    CoreSettingRow {
        label: qsTranslate("Orvanel", "Startup window")

        AppComboBox {
            id: windowBox

            objectName: "coreWindowMode"
            Layout.fillWidth: true
            Accessible.name: qsTranslate("Orvanel", "Startup window")
            model: [QT_TRANSLATE_NOOP("Orvanel", "Windowed"), QT_TRANSLATE_NOOP("Orvanel", "Fullscreen")]
            currentIndex: Rules.windowIndex(rows.values)
            enabled: rows.displayEditable
            onActivated: index => CoreHeld.ask(windowBox, "currentIndex", () => Rules.windowIndex(rows.values),
                                               () => rows.core && rows.core.setFullscreen(index === 1))
        }
    }

    CoreSettingRow {
        visible: rows.page.has("displayMode")
        label: qsTranslate("Orvanel", "Image scaling")

        AppComboBox {
            id: scalingBox

            objectName: "coreImageScaling"
            Layout.fillWidth: true
            textRole: "name"
            valueRole: "id"
            model: [{ id: "fit", name: QT_TRANSLATE_NOOP("Orvanel", "Keep aspect ratio") },
                    { id: "stretch", name: QT_TRANSLATE_NOOP("Orvanel", "Stretch to fill") }]
            currentIndex: Rules.scalingIndex(rows.options)
            enabled: rows.editable
            onActivated: index => CoreHeld.ask(scalingBox, "currentIndex", () => Rules.scalingIndex(rows.options),
                                               () => rows.page.send({ displayMode: model[index].id }))
        }
    }

    CoreSettingRow {
        visible: rows.page.systemId === "konami-viper"
        label: qsTranslate("Orvanel", "Initial window scale")

        AppComboBox {
            id: scaleBox

            objectName: "viperScale"
            Layout.fillWidth: true
            Accessible.name: qsTranslate("Orvanel", "Initial window scale")
            optionLabels: false
            model: ["1×", "2×", "3×", "4×"]
            currentIndex: Rules.scaleIndex(rows.options)
            enabled: rows.displayEditable
            onActivated: index => CoreHeld.ask(scaleBox, "currentIndex", () => Rules.scaleIndex(rows.options),
                                               () => rows.page.send({ scale: index + 1 }))
        }
    }

    CoreSettingRow {
        divider: false
        label: qsTranslate("Orvanel", "Audio output")
        description: qsTranslate("Orvanel", "Game volume and mute remain in each game's settings.")

        AppComboBox {
            id: outputBox

            objectName: "coreOutput"
            Layout.fillWidth: true
            Accessible.name: qsTranslate("Orvanel", "Audio output")
            textRole: "name"
            valueRole: "id"
            // Straight from the client, which announces a new list only when it differs.
            model: rows.core ? rows.core.outputs : []
            currentIndex: Rules.outputIndex(model, rows.values.selectedOutput)
            optionLabels: false
            displayText: currentIndex < 0 ? qsTranslate("Orvanel", "Saved output is unavailable") : I18n.t(currentText)
            enabled: !rows.page.commandBusy && rows.values.audioWritable === true
            onActivated: index => {
                const id = String(Rules.map(Rules.list(model)[index]).id)
                CoreHeld.ask(outputBox, "currentIndex", () => Rules.outputIndex(outputBox.model, rows.values.selectedOutput),
                             () => rows.core && rows.core.setOutput(id))
            }
        }
    }
}
