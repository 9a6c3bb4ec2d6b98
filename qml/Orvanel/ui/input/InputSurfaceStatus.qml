import QtQuick
import QtQuick.Layouts
import Orvanel

// The surface's one status line, with the button that ends a running capture.
Rectangle {
    id: status

    property string text
    property bool warning: false
    property bool cancelShown: false

    signal cancelRequested()

    objectName: "inputCaptureStatus"
    implicitHeight: 44
    radius: 5
    color: Theme.panel

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        // Core errors arrive here as they are: never rich text.
        AppText {
            objectName: "inputStatusText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: status.text
            textFormat: Text.PlainText
            color: status.warning ? Theme.warning : Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }

        AppButton {
            objectName: "inputCancelCapture"
            implicitHeight: 28
            visible: status.cancelShown
            text: qsTranslate("Orvanel", "Cancel capture")
            onClicked: status.cancelRequested()
        }
    }
}
