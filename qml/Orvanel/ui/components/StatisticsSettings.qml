import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "CoreHeld.js" as CoreHeld

// How a running game's performance statistics show: off, in the game or in its window title,
// with style, corner, size and metrics, beside a preview drawn by the same painter the games
// get. It keeps nothing of its own: every control shows the stored value and every user action
// stores exactly one value, which comes back through the model's notification; a store the model
// refuses leaves the control showing the stored value again.
ColumnLayout {
    id: panel
    objectName: "statisticsSettings"

    readonly property var model: typeof settingsModel !== "undefined" ? settingsModel : null
    readonly property var preferences: model && model.statistics ? model.statistics : ({})
    readonly property bool enabledStatistics: preferences.mode !== undefined && preferences.mode !== "Off"
    readonly property bool titleMode: preferences.mode === "Window title"
    readonly property bool panelStyle: preferences.style === "Panel"

    readonly property var modes: [QT_TRANSLATE_NOOP("Orvanel", "Off"), QT_TRANSLATE_NOOP("Orvanel", "In game"),
        QT_TRANSLATE_NOOP("Orvanel", "Window title")]
    readonly property var styles: [QT_TRANSLATE_NOOP("Orvanel", "Compact"), QT_TRANSLATE_NOOP("Orvanel", "Panel")]
    readonly property var corners: [QT_TRANSLATE_NOOP("Orvanel", "Top left"), QT_TRANSLATE_NOOP("Orvanel", "Top right"),
        QT_TRANSLATE_NOOP("Orvanel", "Bottom left"), QT_TRANSLATE_NOOP("Orvanel", "Bottom right")]
    readonly property var metrics: [
        { key: "fps", label: QT_TRANSLATE_NOOP("Orvanel", "Frame rate") },
        { key: "speed", label: QT_TRANSLATE_NOOP("Orvanel", "Simulation speed") },
        { key: "memory", label: QT_TRANSLATE_NOOP("Orvanel", "Memory") },
        { key: "cpu", label: QT_TRANSLATE_NOOP("Orvanel", "CPU usage") },
        { key: "frameTime", label: QT_TRANSLATE_NOOP("Orvanel", "Frame interval graph") }
    ]

    function store(key, value) {
        if (model)
            model.setStatistics(key, value)
    }

    // A dragged slider lies between steps; halves go up.
    function whole(value) {
        return Math.floor(value + 0.5)
    }

    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Performance statistics")
            color: Theme.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        AppText {
            text: qsTranslate("Orvanel", "Applies to all games")
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }

    // Two columns from 680 px, the preview beside the controls (widths shared 260 : 440, the
    // preview at least 260); below that the preview goes under the controls.
    Item {
        id: body
        objectName: "statisticsBody"
        readonly property bool wide: panel.width >= 680
        readonly property int columns: wide ? 2 : 1
        readonly property real previewWidth: wide ? Math.max(260, (width - 24) * 440 / 700) : width
        Layout.fillWidth: true
        implicitHeight: wide ? Math.max(controls.implicitHeight, preview.implicitHeight)
                             : controls.implicitHeight + 18 + preview.implicitHeight

        ColumnLayout {
            id: controls
            width: body.wide ? body.width - 24 - body.previewWidth : body.width
            spacing: 12

            StatisticsLabel { text: qsTranslate("Orvanel", "Display mode") }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: panel.modes
                    AppButton {
                        required property string modelData
                        objectName: "statisticsMode:" + modelData
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: qsTranslate("Orvanel", modelData)
                        primary: panel.preferences.mode === modelData
                        onClicked: panel.store("mode", modelData)
                    }
                }
            }

            StatisticsLabel {
                visible: panel.enabledStatistics
                text: qsTranslate("Orvanel", "Statistics style")
            }
            RowLayout {
                visible: panel.enabledStatistics
                spacing: 6
                Repeater {
                    model: panel.styles
                    AppButton {
                        required property string modelData
                        objectName: "statisticsStyle:" + modelData
                        enabled: !panel.titleMode
                        text: qsTranslate("Orvanel", modelData)
                        primary: panel.preferences.style === modelData
                        onClicked: panel.store("style", modelData)
                    }
                }
            }

            StatisticsSliderRow {
                visible: panel.enabledStatistics && panel.panelStyle
                enabled: !panel.titleMode
                label: qsTranslate("Orvanel", "Panel opacity")
                sliderName: "statisticsPanelOpacity"
                accessibleName: qsTranslate("Orvanel", "Panel opacity")
                from: 0
                to: 100
                value: Number(panel.preferences.panelOpacity)
                valueText: panel.preferences.panelOpacity + "%"
                onMoved: function(value) { panel.store("panelOpacity", panel.whole(value)) }
            }

            StatisticsLabel {
                visible: panel.enabledStatistics
                text: qsTranslate("Orvanel", "Statistics position")
            }
            GridLayout {
                visible: panel.enabledStatistics
                columns: 2
                rowSpacing: 6
                columnSpacing: 6
                Repeater {
                    model: panel.corners
                    AppButton {
                        required property string modelData
                        objectName: "statisticsCorner:" + modelData
                        Layout.fillWidth: true
                        text: qsTranslate("Orvanel", modelData)
                        primary: panel.preferences.corner === modelData
                        onClicked: panel.store("corner", modelData)
                    }
                }
            }

            StatisticsSliderRow {
                visible: panel.enabledStatistics
                label: qsTranslate("Orvanel", "Text size")
                sliderName: "statisticsSize"
                accessibleName: qsTranslate("Orvanel", "Statistics text size")
                from: 10
                to: 24
                value: Number(panel.preferences.size)
                valueText: panel.preferences.size + " px"
                onMoved: function(value) { panel.store("size", panel.whole(value)) }
            }

            StatisticsLabel {
                visible: panel.enabledStatistics
                text: qsTranslate("Orvanel", "Metrics")
            }
            GridLayout {
                visible: panel.enabledStatistics
                columns: 2
                columnSpacing: 14
                rowSpacing: 2
                Repeater {
                    model: panel.metrics
                    AppCheckBox {
                        id: metricBox
                        required property var modelData
                        objectName: "statisticsMetric:" + modelData.key
                        text: qsTranslate("Orvanel", modelData.label)
                        checked: !!panel.preferences[modelData.key]
                        onClicked: CoreHeld.ask(metricBox, "checked", () => !!panel.preferences[metricBox.modelData.key],
                                                () => panel.store(metricBox.modelData.key, metricBox.checked))
                    }
                }
            }
            AppCheckBox {
                id: hideUnavailableBox
                objectName: "statisticsHideUnavailable"
                visible: panel.enabledStatistics
                text: qsTranslate("Orvanel", "Hide unavailable metrics")
                checked: !!panel.preferences.hideUnavailable
                onClicked: CoreHeld.ask(hideUnavailableBox, "checked", () => !!panel.preferences.hideUnavailable,
                                        () => panel.store("hideUnavailable", hideUnavailableBox.checked))
            }
        }

        StatisticsPreviewColumn {
            id: preview
            x: body.wide ? controls.width + 24 : 0
            y: body.wide ? 0 : controls.implicitHeight + 18
            width: body.previewWidth
            preferences: panel.preferences
            enabledStatistics: panel.enabledStatistics
            titleMode: panel.titleMode
        }
    }

    component StatisticsLabel: AppText {
        color: Theme.text
        font.pixelSize: 13
    }
}
