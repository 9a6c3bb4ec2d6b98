import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputEditorRules.js" as Rules

// The foot of the device pane: with a core the device's live inputs as diagnostics rows, then the
// line that says what operating the device does now.
ColumnLayout {
    id: root

    required property Item editor
    readonly property var model: editor.bindingModel
    readonly property var rows: editor.previewRows

    spacing: 10

    ColumnLayout {
        Layout.fillWidth: true
        visible: root.model.realCore === true
        spacing: 10

        AppText {
            text: qsTranslate("Orvanel", "Device diagnostics")
            color: Theme.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        AppCheckBox {
            objectName: "inputShowRawInput"
            text: qsTranslate("Orvanel", "Show raw input values")
            checked: root.editor.showRawInput
            onClicked: root.editor.showRawInput = checked
        }
        AppText {
            objectName: "inputRawHint"
            Layout.fillWidth: true
            text: root.editor.layoutFamily === "none"
                  ? qsTranslate("Orvanel", "Preview follows this action's bindings. Inspect raw values to calibrate unknown axes.")
                  : qsTranslate("Orvanel", "Sticks and triggers are previewed on their controls above. Raw values are for diagnostics.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        AppText {
            Layout.fillWidth: true
            visible: root.rows.length === 0 && root.editor.layoutFamily === "none"
            text: qsTranslate("Orvanel", "Operate the selected device to see its inputs here.")
            color: Theme.textFaint
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        // Rows are made only while in view; a long list scrolls inside itself. By position, so
        // that an observation updates the rows shown instead of making them again.
        ListView {
            objectName: "inputDiagnostics"
            Layout.fillWidth: true
            implicitHeight: Math.max(0, Math.min(count, 12) * 44 - 10)
            visible: count > 0
            model: root.rows.length
            spacing: 10
            clip: true
            interactive: count > 12
            boundsBehavior: Flickable.StopAtBounds

            delegate: InputDiagnosticsRow {
                required property int index
                editor: root.editor
                liveEntry: root.rows[index]
                width: ListView.view.width
            }
        }
    }

    AppText {
        objectName: "inputResponseHint"
        Layout.fillWidth: true
        visible: root.editor.modelDevices.length > 0
        text: root.editor.bindingActive ? qsTranslate("Orvanel", "Choose an input to bind.")
                                        : qsTranslate("Orvanel", "Operate the device to preview. Click a binding on the left to edit.")
        color: Theme.textMuted
        font.pixelSize: 11
        wrapMode: Text.WordWrap
    }
}
