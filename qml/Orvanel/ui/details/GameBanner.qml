import QtQuick
import QtQuick.Layouts
import Orvanel

// A notice across the details body: a text and, when offered, one button beside it. The
// catalogue-error banner and the launch-failure banner differ only in their colours, their
// top margin and their button.
Rectangle {
    id: banner

    property string message: ""
    property color ink: Theme.danger
    property int textSize: 13
    // The space above the row (the space below is 12 or 14 px alike).
    property int rowTop: 14
    property int rowBottom: 14
    property string buttonText: ""
    property string buttonName: ""
    property bool buttonShown: false

    signal action()

    radius: 7
    color: Theme.dangerBackground
    implicitHeight: row.implicitHeight + rowTop + rowBottom

    RowLayout {
        id: row
        x: 14
        y: banner.rowTop
        width: banner.width - 28
        spacing: 16

        AppText {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: banner.message
            textFormat: Text.PlainText
            color: banner.ink
            font.pixelSize: banner.textSize
            wrapMode: Text.WordWrap
        }

        AppButton {
            objectName: banner.buttonName
            visible: banner.buttonShown
            text: banner.buttonText
            onClicked: banner.action()
        }
    }
}
