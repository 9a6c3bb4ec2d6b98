import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Sums up one group of settings (aiming, head position) in a card: a title, a muted summary and
// a "Settings…" button that asks the card's user to open the group. The card knows nothing of
// what it sums up.
Rectangle {
    id: root

    required property string title
    required property string summary
    property string settingsObjectName: ""
    property bool settingsEnabled: true

    signal settingsRequested()

    Layout.fillWidth: true
    Layout.minimumWidth: 0
    implicitHeight: contents.implicitHeight + 24
    radius: Theme.radius
    color: Theme.panel
    border.color: Theme.borderSubtle
    border.width: 1

    RowLayout {
        id: contents
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            // The wrapped texts take the width the row leaves; their unwrapped width must not
            // widen the row, or the row and the texts lay each other out again and again.
            Layout.preferredWidth: 0
            spacing: 6

            AppText {
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                text: root.title
                textFormat: Text.PlainText
                color: Theme.text
                font.bold: true
                wrapMode: Text.Wrap
            }

            AppText {
                objectName: root.objectName + "Summary"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                text: root.summary
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }

        AppButton {
            objectName: root.settingsObjectName
            text: qsTranslate("Orvanel", "Settings\u2026")
            enabled: root.settingsEnabled
            Accessible.name: root.title + " \u00b7 " + text
            onClicked: root.settingsRequested()
        }
    }
}
