import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputEditorRules.js" as Rules

// Mice the system reports but the current user cannot read, each with the system authorization
// that grants access to it. Results and failures show only as the access object's status.
AppDialog {
    id: dialog

    property var pointerAccess: null
    readonly property var blocked: pointerAccess ? Rules.list(pointerAccess.blocked) : []

    objectName: "inputDeviceAccessDialog"
    title: qsTranslate("Orvanel", "Device access")
    width: Math.min(600, Math.max(0, (parent ? parent.width : 0) - 32))

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "These mouse interfaces were found by the system but cannot be read by the current user.")
            color: Theme.text
            wrapMode: Text.Wrap
        }

        LayoutRepeater {
            model: dialog.blocked

            RowLayout {
                id: entryRow
                required property var modelData
                required property int index
                readonly property var entry: Rules.record(modelData)

                Layout.fillWidth: true
                spacing: 8

                AppText {
                    objectName: "inputDeviceAccessName:" + entryRow.index
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: Rules.text(entryRow.entry.name)
                    textFormat: Text.PlainText
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
                AppButton {
                    objectName: "inputAllowAccess:" + entryRow.index
                    text: qsTranslate("Orvanel", "Allow access…")
                    enabled: dialog.pointerAccess !== null && dialog.pointerAccess.canAuthorize === true
                             && dialog.pointerAccess.busy !== true && Rules.text(entryRow.entry.authorizePath) !== ""
                    onClicked: dialog.pointerAccess.authorize(Rules.text(entryRow.entry.id))
                }
            }
        }

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "System authorization grants access to the selected mouse for this connection. Reconnecting it may require authorization again.")
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }

        AppText {
            objectName: "inputDeviceAccessStatus"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.pointerAccess ? Rules.text(dialog.pointerAccess.status) : ""
            textFormat: Text.PlainText
            color: Theme.text
            wrapMode: Text.Wrap
        }

        AppButton {
            objectName: "inputDeviceAccessClose"
            Layout.alignment: Qt.AlignRight
            text: qsTranslate("Orvanel", "Close")
            onClicked: dialog.close()
        }
    }
}
