import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The gallery viewer's guard before a screenshot is deleted. A refused delete stays here with
// the model's reason; a done one shows the screenshot that followed, or the new last one.
AppDialog {
    id: confirm

    required property var viewer
    property var target: ({})
    readonly property string __error: viewer.screenshots && typeof viewer.screenshots.error === "string"
                                      ? viewer.screenshots.error : ""

    function __delete() {
        const file = target.fileUrl
        const index = viewer.screenshots.indexOf(file)
        if (!viewer.screenshots.removeScreenshot(file))
            return
        close()
        if (viewer.count > 0)
            viewer.select(Math.min(index, viewer.count - 1))
    }

    objectName: "deleteScreenshotConfirm"
    title: qsTranslate("Orvanel", "Delete screenshot?")
    width: Math.min(460, parent ? parent.width - 40 : 460)
    z: viewer.z + 1
    closePolicy: Popup.CloseOnEscape
    initialFocusItem: cancelButton

    contentItem: ColumnLayout {
        spacing: 16

        AppText {
            objectName: "deleteScreenshotMessage"
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Delete “%1”? This cannot be undone.")
                  .arg(typeof confirm.target.fileName === "string" ? confirm.target.fileName : "")
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: Theme.text
            font.pixelSize: 13
        }
        AppText {
            objectName: "deleteScreenshotError"
            Layout.fillWidth: true
            visible: confirm.__error !== ""
            text: confirm.__error
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.danger
            font.pixelSize: 12
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item { Layout.fillWidth: true }
            AppButton {
                id: cancelButton
                objectName: "cancelScreenshotDelete"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: confirm.close()
            }
            AppButton {
                objectName: "confirmScreenshotDelete"
                text: qsTranslate("Orvanel", "Delete")
                danger: true
                onClicked: confirm.__delete()
            }
        }
    }
}
