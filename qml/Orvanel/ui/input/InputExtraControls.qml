import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The selected device's controls that the diagram does not draw: named additional buttons, then
// unidentified inputs, six of them until the user asks for all.
ColumnLayout {
    id: root

    required property Item editor
    required property Item diagram
    readonly property var unidentified: editor.unidentifiedControls

    spacing: 10

    AppText {
        visible: root.editor.additionalControls.length > 0
        text: qsTranslate("Orvanel", "Additional buttons")
        color: Theme.text
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    InputControlGrid {
        objectName: "inputAdditionalControls"
        Layout.fillWidth: true
        visible: root.editor.additionalControls.length > 0
        editor: root.editor
        diagram: root.diagram
        controls: root.editor.additionalControls
    }

    RowLayout {
        objectName: "inputExtraControlsHeader"
        Layout.fillWidth: true
        visible: root.unidentified.length > 0
        spacing: 8

        AppText {
            objectName: "inputExtraControlsTitle"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: qsTranslate("Orvanel", "Unidentified inputs")
            color: Theme.text
            font.pixelSize: 12
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        AppButton {
            objectName: "inputExpandControls"
            visible: root.unidentified.length > 6
            text: root.editor.allExtras ? qsTranslate("Orvanel", "Show fewer controls")
                                        : qsTranslate("Orvanel", "Show all %1 controls").arg(root.unidentified.length)
            implicitHeight: 28
            implicitWidth: implicitContentWidth + 20
            leftPadding: 10
            rightPadding: 10
            font.pixelSize: 12
            onClicked: root.editor.allExtras = !root.editor.allExtras
        }
    }

    InputControlGrid {
        objectName: "inputExtraControls"
        Layout.fillWidth: true
        visible: root.unidentified.length > 0
        editor: root.editor
        diagram: root.diagram
        ignoreAbsolute: true
        controls: root.editor.allExtras ? root.unidentified : root.unidentified.slice(0, 6)
    }
}
