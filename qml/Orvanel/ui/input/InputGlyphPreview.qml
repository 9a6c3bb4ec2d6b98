import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The developer page of "--input-glyph-preview": the binding editor's own badges over synthetic
// bindings of every device family, so glyphs, device names and marks can be looked at without a
// device or a core. It lies over the whole shell and takes the keyboard so it can be scrolled.
Rectangle {
    id: root

    readonly property var __rows: typeof inputGlyphPreviewRows !== "undefined" && Array.isArray(inputGlyphPreviewRows)
                                  ? inputGlyphPreviewRows : []

    function __scrollBy(delta) {
        const flick = scroll.contentItem
        const end = Math.max(0, flick.contentHeight - flick.height)
        flick.contentY = Math.max(0, Math.min(end, flick.contentY + delta))
    }

    // "<device> · <input>", and " · Disconnected" for a device that is missing.
    function fullLabel(binding) {
        const device = binding.keyboard === true ? qsTranslate("Orvanel", "Keyboard") : I18n.t(binding.deviceName)
        let text = device + " \u00b7 " + I18n.t(binding.label)
        if (binding.available === false)
            text += " \u00b7 " + qsTranslate("Orvanel", "Disconnected")
        return text
    }

    objectName: "inputGlyphPreview"
    color: Theme.window
    focus: true

    Keys.onPressed: event => {
        const page = Math.max(40, scroll.height - 40)
        const steps = {
            [Qt.Key_Up]: -40, [Qt.Key_Down]: 40, [Qt.Key_PageUp]: -page, [Qt.Key_PageDown]: page,
            [Qt.Key_Home]: -Number.MAX_VALUE, [Qt.Key_End]: Number.MAX_VALUE
        }
        if (steps[event.key] !== undefined) {
            root.__scrollBy(steps[event.key])
            event.accepted = true
        }
    }

    // Clicks and wheel turns stay on the page rather than reaching the shell beneath.
    MouseArea {
        anchors.fill: parent
        onPressed: root.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        AppText {
            objectName: "inputGlyphPreviewHeading"
            text: qsTranslate("Orvanel", "Input bindings")
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        AppText {
            objectName: "inputGlyphPreviewSubtitle"
            text: qsTranslate("Orvanel", "Preview with synthetic bindings")
            color: Theme.textMuted
            font.pixelSize: 12
        }

        ScrollView {
            id: scroll
            objectName: "inputGlyphPreviewScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 8

                LayoutRepeater {
                    model: root.__rows

                    Rectangle {
                        id: card

                        required property var modelData
                        readonly property var __record: modelData !== null && typeof modelData === "object" ? modelData : ({})

                        objectName: "glyphPreviewRow"
                        Layout.fillWidth: true
                        implicitHeight: Math.max(48, row.implicitHeight + 20)
                        color: Theme.panel
                        border.color: Theme.borderSubtle
                        border.width: 1
                        radius: 6

                        RowLayout {
                            id: row
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 12

                            AppText {
                                objectName: "glyphPreviewTitle"
                                Layout.preferredWidth: Math.min(155, row.width * 0.27)
                                text: I18n.t(card.__record.label)
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                            }

                            Flow {
                                id: flow
                                Layout.fillWidth: true
                                Layout.preferredHeight: childrenRect.height
                                spacing: 5

                                Repeater {
                                    model: Array.isArray(card.__record.bindings) ? card.__record.bindings : []

                                    InputBindingBadge {
                                        required property var modelData
                                        readonly property var __binding: modelData !== null && typeof modelData === "object"
                                                                         ? modelData : ({})

                                        objectName: "glyphPreviewBadge"
                                        binding: __binding
                                        fullLabel: root.fullLabel(__binding)
                                        fallbackLabel: I18n.t(__binding.label)
                                        width: Math.min(flow.width, implicitWidth)
                                        height: implicitHeight
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
