import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputSurfaceRules.js" as Rules

// What the last regional copy did, one line per variant; failures in the danger colour with the
// reason beneath. Labels and reasons are shown as plain text.
AppDialog {
    id: dialog

    // The overlay layer of the window that shows the surface.
    required property Item overlayLayer
    property var results: []

    objectName: "regionalBindingsResult"
    parent: overlayLayer
    width: Math.max(0, Math.min(540, (parent ? parent.width : 0) - 32))
    title: qsTranslate("Orvanel", "Regional bindings")
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: 12

        LayoutRepeater {
            model: Rules.list(dialog.results)

            AppText {
                required property var modelData
                required property int index
                readonly property var line: Rules.regionalLine(modelData, I18n.t)

                objectName: "regionalResult:" + index
                Layout.fillWidth: true
                text: line.text
                textFormat: Text.PlainText
                color: line.failed ? Theme.danger : Theme.text
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        AppButton {
            objectName: "closeRegionalBindingsResult"
            Layout.alignment: Qt.AlignRight
            text: qsTranslate("Orvanel", "Done")
            onClicked: dialog.close()
        }
    }
}
