import QtQuick
import QtQuick.Layouts
import Orvanel

// Tells the user that a link or a folder could not be opened and offers to copy it, so it can
// be opened by hand. The target is shown as plain text, whatever it contains.
AppDialog {
    id: failure

    property url failedUrl
    readonly property bool directory: String(failedUrl).startsWith("file:")
    readonly property string target: Backend.links ? String(Backend.links.displayTarget(failedUrl)) : String(failedUrl)

    objectName: "linkFailureDialog"
    title: directory ? qsTranslate("Orvanel", "Unable to open directory") : qsTranslate("Orvanel", "Unable to open link")
    width: Math.min(460, (parent ? parent.width : 500) - 40)

    contentItem: ColumnLayout {
        spacing: 16

        AppText {
            Layout.fillWidth: true
            text: failure.directory
                  ? qsTranslate("Orvanel", "Check that the directory exists and your file manager is available, or copy the path and open it manually.")
                  : qsTranslate("Orvanel", "Check your default browser, or copy the link and open it manually.")
            color: Theme.text
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        AppText {
            objectName: "linkFailureTarget"
            Layout.fillWidth: true
            text: failure.target
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            // Long paths and addresses have no word boundaries to break at.
            wrapMode: Text.WrapAnywhere
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight

            AppButton {
                objectName: "linkFailureCopy"
                text: failure.directory ? qsTranslate("Orvanel", "Copy path") : qsTranslate("Orvanel", "Copy link")
                onClicked: {
                    if (Backend.links)
                        Backend.links.copyLink(failure.failedUrl)
                }
            }

            AppButton {
                objectName: "linkFailureClose"
                text: qsTranslate("Orvanel", "Close")
                primary: true
                onClicked: failure.close()
            }
        }
    }
}
