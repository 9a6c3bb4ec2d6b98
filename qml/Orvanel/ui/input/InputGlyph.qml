import QtQuick
import Orvanel
import "InputGlyphArt.js" as GlyphArt

// The small picture of one physical input: a key, a face, shoulder or trigger button, a stick
// axis or press, a d-pad direction, a system button or a mouse control. It draws a capability or
// binding record from its glyph fields alone, in one ink colour; the control or badge that holds
// it carries the accessible name and the tool tip.
Item {
    id: root

    property var binding: ({})
    property color color: Theme.textMuted
    property bool inverted: false

    // Records come from cores through the model: anything but an object reads as an empty one.
    readonly property var __record: root.binding !== null && typeof root.binding === "object" ? root.binding : ({})
    readonly property string semantic: typeof __record.semantic === "string" ? __record.semantic : ""
    readonly property string type: GlyphArt.glyphType(__record, semantic)
    readonly property string code: typeof __record.glyphCode === "string" && __record.glyphCode !== ""
                                   ? __record.glyphCode : semantic
    // An empty glyphLabel hides the text even when the record has a label.
    readonly property string label: __record.glyphLabel !== undefined
                                    ? (__record.glyphLabel === null ? "" : String(__record.glyphLabel))
                                    : (typeof __record.label === "string" ? __record.label : "")
    readonly property bool available: type !== ""

    readonly property bool __keyLike: type === "key" || type === "shoulder" || type === "trigger" || type === "button"
    readonly property bool __numpad: code === "numpad" || code === "numpad-enter"
    readonly property string __family: typeof __record.glyphFamily === "string" && __record.glyphFamily !== ""
                                       ? __record.glyphFamily
                                       : (typeof __record.family === "string" ? __record.family : "")
    readonly property string __highlight: String(inverted ? Theme.primaryText : Theme.accent)

    implicitHeight: 24
    implicitWidth: __keyLike ? Math.max(26, (root.label !== "" ? keyText.implicitWidth : 0) + 12 + (code === "numpad-enter" ? 14 : 0))
                             : type === "stick" ? 40 : type === "mouse" ? 32 : 24
    Accessible.ignored: true

    Rectangle {
        id: frame
        anchors.fill: parent
        visible: root.__keyLike || root.type === "dpad"
        radius: root.type === "trigger" ? 8 : root.type === "button" ? 10 : 4
        color: root.inverted ? "transparent" : Theme.panel
        border.width: 1
        border.color: root.color
        opacity: 0.88

        Rectangle {
            objectName: "inputGlyphBaseLine"
            visible: root.type === "key"
            x: 3
            y: frame.height - 4
            width: Math.max(0, frame.width - 6)
            height: 1
            color: root.color
            opacity: 0.2
        }
    }

    Row {
        id: centreRow
        anchors.centerIn: parent
        spacing: 3
        visible: frame.visible

        AppText {
            id: keyText
            objectName: "inputGlyphText"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.__keyLike && root.label !== ""
            text: root.label
            textFormat: Text.PlainText
            color: root.color
            font.pixelSize: root.__numpad ? 10 : 11
            font.weight: Font.Medium
        }

        AppIcon {
            objectName: "inputGlyphIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: 17
            height: 17
            visible: (root.type === "key" && (root.code.startsWith("arrow-") || root.code.endsWith("enter")))
                     || root.type === "dpad"
            name: visible ? (root.code.endsWith("enter") ? "key-enter" : root.code) : ""
            color: root.color
        }
    }

    AppText {
        objectName: "inputGlyphNumpadMark"
        visible: root.type === "key" && root.code === "numpad"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 2
        anchors.bottomMargin: 1
        text: "\u00b7"
        color: root.color
        font.pixelSize: 9
    }

    Image {
        objectName: "inputGlyphFace"
        anchors.fill: parent
        visible: root.type === "face"
        source: visible ? GlyphArt.faceSource(root.__family, root.semantic, root.inverted || Theme.dark) : ""
        sourceSize.width: Math.ceil(2 * root.width)
        sourceSize.height: Math.ceil(2 * root.height)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    Item {
        objectName: "inputGlyphStick"
        anchors.fill: parent
        visible: root.type === "stick"

        Image {
            objectName: "inputGlyphStickDrawing"
            width: 24
            height: 24
            // Recomposed with the ink whatever the type, as the stick is a cheap document.
            source: GlyphArt.dataAddress(GlyphArt.stickSvg(String(root.color)))
            sourceSize.width: 48
            sourceSize.height: 48
            smooth: true
        }

        AppText {
            objectName: "inputGlyphStickSide"
            x: 23
            text: root.label
            // A record's label is never read as markup.
            textFormat: Text.PlainText
            color: root.color
            font.pixelSize: 10
            font.weight: Font.Medium
        }

        AppIcon {
            objectName: "inputGlyphStickIcon"
            x: 23
            y: 10
            width: 16
            height: 14
            name: root.code === "press" ? "arrow-down" : "axis-" + root.code
            color: root.color
        }
    }

    Image {
        id: mouse
        objectName: "inputGlyphMouse"
        readonly property string ink: String(root.color)
        readonly property string highlight: root.__highlight
        readonly property string arrow: GlyphArt.mouseArrow(root.code)

        anchors.centerIn: parent
        width: 32
        height: 28
        visible: root.type === "mouse"
        source: visible ? GlyphArt.dataAddress(GlyphArt.mouseSvg(root.code, ink, highlight)) : ""
        sourceSize.width: 64
        sourceSize.height: 56
        smooth: true

        AppText {
            objectName: "inputGlyphMouseNumber"
            visible: root.code === "back" || root.code === "forward"
            x: 9
            y: 14
            text: root.code === "back" ? "4" : "5"
            color: root.color
            font.pixelSize: 10
            font.weight: Font.Medium
        }
    }
}
