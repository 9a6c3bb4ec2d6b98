import QtQuick
import QtQuick.Layouts
import Orvanel
import "InputEditorRules.js" as Rules

// One live input of the selected device: a level bar of its processed value, its label and its
// reading. While a capture is pending a click binds it.
Rectangle {
    id: root

    required property Item editor
    required property var liveEntry
    readonly property var entry: Rules.record(liveEntry)

    objectName: "inputDiagnostic:" + Rules.text(entry.id)
    implicitHeight: 34
    radius: 5
    color: Theme.panelRaised

    Rectangle {
        objectName: "inputDiagnosticLevel"
        width: root.width * Math.min(1, Math.abs(Rules.num(root.entry.value)))
        height: parent.height
        radius: 5
        color: Theme.accent
        opacity: 0.22
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        AppText {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: root.editor.showRawInput ? Rules.text(root.entry.rawLabel) : I18n.t(root.entry.label)
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        AppText {
            objectName: "inputDiagnosticReading"
            text: Rules.readingText(root.entry, root.editor.showRawInput)
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.editor.bindingActive
        onClicked: root.editor.commitControl(Rules.text(root.entry.id))
    }
}
