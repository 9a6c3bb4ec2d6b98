import QtQuick
import QtQuick.Controls
import Orvanel

// One input binding on a single line: the device's name, the binding's glyph (or a text in its
// place), a direction arrow for a steering binding and a mark for a missing device. Every
// position is a binding on the width its user gives it, so a narrow badge squeezes the device
// name first, then the glyph or label; the icons keep their sizes.
Item {
    id: root

    property var binding: ({})
    property string fullLabel: ""
    property string fallbackLabel: ""
    property string deviceObjectName: ""
    property string labelObjectName: ""
    property real deviceLimit: 88
    property int fontSize: 11
    property bool backgroundVisible: true
    property bool inverted: false

    readonly property var __record: root.binding !== null && typeof root.binding === "object" ? root.binding : ({})
    readonly property string deviceText: __record.keyboard ? "" : I18n.t(__firstText([__record.deviceAlias, __record.deviceName,
                                                                                      __record.deviceId]))
    readonly property bool hasGlyph: glyph.available
    readonly property bool face: hasGlyph
    readonly property bool outputDirection: __record.directional === true
    readonly property bool disconnected: __record.available === false && !__record.virtualWindow
                                         && !__record.virtualWindowKeyboard
    readonly property real trailingWidth: (outputDirection ? 17 : 0) + (disconnected ? 14 : 0)
    // The width the middle element takes: the glyph's own, or the label's unwrapped width as far
    // as its laid-out box goes, so the arrow after a wrapped label stays inside the badge.
    readonly property real glyphWidth: hasGlyph ? glyph.implicitWidth : Math.min(__labelWidth, label.width)
    // What the device text leaves free for the middle element. Taken before the label is laid
    // out (the label's box starts after the device text), so the two never wait on each other.
    readonly property real __middleWidth: hasGlyph ? glyph.implicitWidth : Math.min(__labelWidth, Math.max(0, width - 12))
    // The label's unwrapped width, measured apart from the label: a wrapped label reports a new
    // implicit width each time its box is resized, and the box follows the badge's width.
    readonly property real __labelWidth: labelMetrics.advanceWidth
    readonly property real __inset: backgroundVisible ? 6 : 0
    readonly property color __ink: inverted ? Theme.primaryText : Theme.textMuted

    function __firstText(values) {
        for (const value of values) {
            if (typeof value === "string" && value !== "")
                return value
        }
        return ""
    }

    implicitWidth: 12 + (deviceText !== "" ? Math.min(deviceLimit, device.implicitWidth) + 6 : 0)
                   + (hasGlyph ? glyph.implicitWidth : __labelWidth) + trailingWidth
    implicitHeight: Math.max(28, hasGlyph ? glyph.implicitHeight + 4 : label.implicitHeight + 8)

    Accessible.role: Accessible.StaticText
    Accessible.name: root.fullLabel

    HoverHandler {
        id: hover
    }

    ToolTip.visible: hover.hovered && root.fullLabel !== ""
    ToolTip.delay: 500
    ToolTip.text: root.fullLabel

    Rectangle {
        anchors.fill: parent
        visible: root.backgroundVisible
        radius: 4
        color: Theme.panelRaised
    }

    AppText {
        id: device
        objectName: root.deviceObjectName
        visible: root.deviceText !== ""
        x: root.__inset
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? Math.max(0, Math.min(root.deviceLimit, implicitWidth,
                                              root.width - 12 - root.__middleWidth - root.trailingWidth - 6)) : 0
        text: root.deviceText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: root.__ink
        font.pixelSize: root.fontSize
    }

    InputGlyph {
        id: glyph
        readonly property real __x: root.deviceText !== "" ? device.x + device.width + 6 : root.__inset
        x: __x
        anchors.verticalCenter: parent.verticalCenter
        visible: available
        width: Math.min(implicitWidth, Math.max(0, root.width - __x - root.trailingWidth - root.__inset))
        height: implicitHeight
        binding: root.__record
        inverted: root.inverted
        color: root.__ink
    }

    TextMetrics {
        id: labelMetrics
        font: label.font
        text: root.fallbackLabel
    }

    AppText {
        id: label
        objectName: root.labelObjectName
        visible: !root.hasGlyph
        x: glyph.__x
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - x - root.trailingWidth - root.__inset)
        text: root.fallbackLabel
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: root.__ink
        font.pixelSize: root.fontSize
    }

    AppIcon {
        objectName: "inputBadgeDirection"
        visible: root.outputDirection
        x: glyph.__x + root.glyphWidth + 3
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        name: Number(root.__record.output) < 0 ? "arrow-left" : "arrow-right"
        color: root.__ink
    }

    AppIcon {
        objectName: "inputBadgeDisconnected"
        visible: root.disconnected
        anchors.right: parent.right
        anchors.rightMargin: root.backgroundVisible ? 4 : 0
        anchors.verticalCenter: parent.verticalCenter
        width: 11
        height: 13
        name: "disconnected"
        color: root.inverted ? Theme.primaryText : Theme.warning
    }
}
