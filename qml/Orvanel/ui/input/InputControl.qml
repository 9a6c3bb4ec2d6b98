import QtQuick
import QtQuick.Controls
import Orvanel
import "InputGlyphArt.js" as GlyphArt

// One physical control of the device being edited, as a button. A press previews the input
// (`inputPressed`, then `inputReleased`) while `testing`; otherwise a click chooses the control
// for the binding the editor has armed (`chosen`). It has no pressed look of its own: its owner
// shows a press by setting `simulated`.
AppButton {
    id: control

    required property var capability
    property bool selected: false
    property bool simulated: false
    property bool testing: true
    // The current press began in binding mode and may still commit; kept here, not by owners.
    property bool bindingPress: false
    property bool generic: false
    property string compactLabel: ""
    property real analogValue: 0

    // Records come from cores through the model: anything but an object reads as an empty one.
    readonly property var __record: capability !== null && typeof capability === "object" ? capability : ({})
    readonly property string __id: typeof __record.id === "string" ? __record.id : ""
    readonly property string __semantic: typeof __record.semantic === "string" ? __record.semantic : ""
    readonly property bool analogTrigger: __record.kind === "trigger" && __record.elementKind === 2
    readonly property bool face: !generic && __record.family !== "none"
                                 && ["south", "east", "west", "north"].indexOf(__semantic) >= 0
    // The trigger's level for the bar and the percentage; a reading that is not a number is none.
    readonly property real __level: isNaN(analogValue) ? 0 : Math.max(0, Math.min(1, analogValue))
    readonly property color __ink: simulated ? Theme.primaryText : Theme.text
    // The glyph when it has a drawing for the record; an analog trigger shows its level as text.
    readonly property bool __glyphShown: !generic && GlyphArt.glyphType(__record, __semantic) !== "" && !analogTrigger

    signal chosen(string control)
    signal inputPressed(string control)
    signal inputReleased()

    objectName: "inputControl:" + __id
    text: I18n.t(__record.label)
    enabled: __record.bindable === true
    padding: 2
    leftPadding: 2
    rightPadding: 2
    topPadding: 2
    bottomPadding: 2

    Accessible.name: text
    ToolTip.visible: hovered
    ToolTip.text: text
    ToolTip.delay: 650

    // A press that began in preview mode never commits, even if the editor arms a binding before
    // it ends; nor does a binding press after the editor has left binding mode.
    onPressed: {
        bindingPress = !testing
        if (testing)
            inputPressed(__id)
    }
    onReleased: inputReleased()
    onCanceled: {
        bindingPress = false
        inputReleased()
    }
    onClicked: {
        const commit = bindingPress && !testing
        bindingPress = false
        if (commit)
            chosen(__id)
    }
    onTestingChanged: bindingPress = false

    // No ids inside: an owner that brings its own content item (the stick's axis rows) then
    // keeps this one from being made at all.
    contentItem: Item {
        InputGlyph {
            objectName: "inputControlGlyph"
            anchors.fill: parent
            binding: control.__record
            color: control.__ink
            inverted: control.simulated
            visible: control.__glyphShown
        }

        AppText {
            objectName: "inputControlLabel"
            anchors.fill: parent
            visible: !control.__glyphShown
            text: (control.compactLabel !== "" ? control.compactLabel : control.text)
                  + (control.analogTrigger ? "\n" + Math.round(100 * control.__level) + "%" : "")
            textFormat: Text.PlainText
            color: control.__ink
            font.pixelSize: Math.floor(Math.min(12, Math.max(9, 0.45 * control.height)))
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
    }

    background: Rectangle {
        radius: control.generic ? 5
              : control.face || control.__semantic.endsWith("stick") ? height / 2
              : control.__record.kind === "trigger" ? 11
              : 5
        color: control.simulated ? Theme.success
             : control.selected ? Theme.selection
             : Theme.panelRaised
        border.color: control.simulated ? Theme.success
                    : control.selected || control.keyboardFocusVisible ? Theme.accent
                    : Theme.border
        border.width: control.simulated || control.selected || control.keyboardFocusVisible ? 2 : 1

        Rectangle {
            objectName: "inputControlLevel"
            // Sized rather than anchored on both sides, so a control narrower than its margins
            // gets an empty bar instead of a negative width.
            x: 2
            y: parent.height - 2 - height
            width: Math.max(0, parent.width - 4)
            height: Math.max(0, parent.height - 4) * control.__level
            radius: 8
            color: Theme.accent
            opacity: 0.35
            visible: control.analogTrigger
        }
    }
}
