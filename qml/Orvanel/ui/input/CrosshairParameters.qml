import QtQuick
import QtQuick.Layouts
import Orvanel

// The editable parameters of one crosshair appearance. It keeps no state: the host hands in the
// draft, and every user action reports the keys it changes through `edited`; the controls show
// the new values only once the host hands the merged draft back. Nothing is emitted when the
// draft changes, so a host that feeds every change back gets no echo.
ColumnLayout {
    id: root

    property var draft: ({})
    readonly property var __draft: draft !== null && typeof draft === "object" ? draft : ({})
    readonly property string __style: __draft.style === undefined ? "" : String(__draft.style)
    readonly property bool lines: ["cross", "ring-cross", "t", "corners"].indexOf(__style) >= 0
    readonly property bool ring: __style === "ring" || __style === "ring-cross"
    readonly property bool __png: __style === "png"
    readonly property bool __custom: __draft.colorMode === "custom"
    readonly property bool __linked: __draft.linked === true
    readonly property bool __dotShown: __style === "dot" || (!__png && __draft.dot === true)
    readonly property bool __outline: __draft.outline !== false

    signal edited(var changes)

    spacing: 12

    // One numeric parameter: a caption and a spin box counting whole steps of 1 / multiplier.
    component Metric: RowLayout {
        id: metric

        required property string setting
        required property string label
        property real low: 0
        property real high: 100
        property int multiplier: 1
        readonly property int __decimals: multiplier === 1 ? 0 : multiplier === 100 ? 2 : 1

        objectName: "crosshairMetric:" + setting
        Layout.fillWidth: true
        spacing: 12

        AppText {
            Layout.fillWidth: true
            text: metric.label
            color: Theme.text
            wrapMode: Text.Wrap
        }

        AppSpinBox {
            id: spin

            objectName: "crosshairSpin:" + metric.setting
            editable: true
            from: Math.round(metric.low * metric.multiplier)
            to: Math.round(metric.high * metric.multiplier)
            value: {
                const raw = Number(root.__draft[metric.setting])
                return Math.round((isFinite(raw) ? raw : 0) * metric.multiplier)
            }
            validator: DoubleValidator {
                locale: spin.locale.name
                bottom: metric.low
                top: metric.high
                decimals: metric.__decimals
                notation: DoubleValidator.StandardNotation
            }
            textFromValue: function(value, locale) {
                return Number(value / metric.multiplier).toLocaleString(locale, "f", metric.__decimals)
            }
            valueFromText: function(text, locale) {
                let number = NaN
                try {
                    number = Number.fromLocaleString(locale, text)
                } catch (error) {
                    number = Number(text)
                }
                if (!isFinite(number))
                    return spin.value
                return Math.max(spin.from, Math.min(spin.to, Math.round(number * metric.multiplier)))
            }
            onValueModified: {
                const changes = {}
                changes[metric.setting] = value / metric.multiplier
                if (metric.setting === "lengthX" && root.__linked)
                    changes.lengthY = value / metric.multiplier
                root.edited(changes)
            }
        }
    }

    Metric {
        setting: "size"
        label: qsTranslate("Orvanel", "Display size (px)")
        low: 8
        high: 128
    }
    Metric {
        setting: "opacity"
        label: qsTranslate("Orvanel", "Opacity (%)")
    }
    AppCheckBox {
        objectName: "crosshairFollowPlayer"
        text: qsTranslate("Orvanel", "Follow player color")
        checked: root.__draft.colorMode === "player"
        onClicked: root.edited({ colorMode: checked ? "player" : "custom" })
    }
    CrosshairColorField {
        objectName: "crosshairColor"
        Layout.fillWidth: true
        visible: root.__custom
        value: root.__draft.color ? String(root.__draft.color) : "#ffffff"
        onEdited: color => root.edited({ color: color })
    }
    Row {
        objectName: "crosshairSwatches"
        visible: root.__custom
        spacing: 6

        Repeater {
            model: ["#ff7878", "#78dcff", "#ffdc64", "#9ce68c", "#ffffff", "#dca0ff"]

            AppButton {
                required property string modelData

                objectName: "crosshairSwatch:" + modelData
                implicitWidth: 36
                implicitHeight: 32
                padding: 8
                leftPadding: 8
                rightPadding: 8
                Accessible.name: modelData
                contentItem: Item {
                    implicitWidth: 16
                    implicitHeight: 16

                    Rectangle {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        radius: 3
                        color: modelData
                    }
                }
                onClicked: root.edited({ color: modelData })
            }
        }
    }
    AppText {
        visible: root.__png
        text: qsTranslate("Orvanel", "PNG coloring")
        color: Theme.text
    }
    AppComboBox {
        objectName: "crosshairTint"
        Layout.fillWidth: true
        visible: root.__png
        readonly property var __values: ["original", "white", "solid"]
        model: [qsTranslate("Orvanel", "Keep original colors"), qsTranslate("Orvanel", "Color white areas only"),
                qsTranslate("Orvanel", "Solid color")]
        currentIndex: Math.max(0, __values.indexOf(String(root.__draft.tint)))
        onActivated: index => root.edited({ tint: __values[index] })
    }
    AppText {
        Layout.fillWidth: true
        visible: root.__png
        text: qsTranslate("Orvanel", "White-area coloring preserves dark outlines, colored details and transparency. The original image is kept.")
        color: Theme.textMuted
        wrapMode: Text.Wrap
    }
    AppCheckBox {
        objectName: "crosshairLinked"
        visible: root.lines
        text: qsTranslate("Orvanel", "Link horizontal and vertical lengths")
        checked: root.__linked
        onClicked: root.edited(checked ? { linked: true, lengthY: root.__draft.lengthX }
                                       : { linked: false, lengthY: root.__draft.lengthY })
    }
    Metric {
        visible: root.lines
        setting: "lengthX"
        label: root.__linked ? qsTranslate("Orvanel", "Line length") : qsTranslate("Orvanel", "Horizontal length")
        low: 1
        high: 28
    }
    Metric {
        visible: root.lines && !root.__linked
        setting: "lengthY"
        label: qsTranslate("Orvanel", "Vertical length")
        low: 1
        high: 28
    }
    Metric {
        visible: root.lines
        setting: "gap"
        label: qsTranslate("Orvanel", "Center gap")
        high: 16
    }
    Metric {
        visible: root.lines || root.ring
        setting: "thickness"
        label: qsTranslate("Orvanel", "Line thickness")
        low: 0.5
        high: 8
        multiplier: 2
    }
    Metric {
        visible: root.ring
        setting: "diameter"
        label: qsTranslate("Orvanel", "Ring diameter")
        low: 4
        high: 56
    }
    AppCheckBox {
        objectName: "crosshairCenterDot"
        visible: !root.__png && root.__style !== "dot"
        text: qsTranslate("Orvanel", "Center dot")
        checked: root.__draft.dot === true
        onClicked: root.edited({ dot: checked })
    }
    Metric {
        visible: root.__dotShown
        setting: "dotSize"
        label: qsTranslate("Orvanel", "Dot size")
        low: 1
        high: 16
    }
    AppComboBox {
        objectName: "crosshairDotShape"
        Layout.fillWidth: true
        visible: root.__dotShown
        model: [qsTranslate("Orvanel", "Round dot"), qsTranslate("Orvanel", "Square dot")]
        currentIndex: root.__draft.dotShape === "square" ? 1 : 0
        onActivated: index => root.edited({ dotShape: index === 1 ? "square" : "circle" })
    }
    AppCheckBox {
        objectName: "crosshairOutline"
        visible: !root.__png
        text: qsTranslate("Orvanel", "Outline")
        checked: root.__outline
        onClicked: root.edited({ outline: checked })
    }
    Metric {
        visible: !root.__png && root.__outline
        setting: "outlineWidth"
        label: qsTranslate("Orvanel", "Outline thickness")
        low: 0.5
        high: 4
        multiplier: 2
    }
    CrosshairColorField {
        objectName: "crosshairOutlineColor"
        Layout.fillWidth: true
        visible: !root.__png && root.__outline
        value: root.__draft.outlineColor ? String(root.__draft.outlineColor) : "#101820"
        onEdited: color => root.edited({ outlineColor: color })
    }
    Metric {
        visible: root.__png
        setting: "hotspotX"
        label: qsTranslate("Orvanel", "Aim point X (0–1)")
        high: 1
        multiplier: 100
    }
    Metric {
        visible: root.__png
        setting: "hotspotY"
        label: qsTranslate("Orvanel", "Aim point Y (0–1)")
        high: 1
        multiplier: 100
    }
}
