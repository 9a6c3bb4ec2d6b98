import QtQuick
import QtQuick.Layouts
import Orvanel

// One card of the rhythm contents' play records: a caption over a counter or a figure. What it
// holds is given as its children.
Rectangle {
    id: card

    property string caption: ""
    default property alias cardItems: body.data

    Layout.fillWidth: true
    Layout.minimumWidth: 0
    Layout.preferredHeight: 112
    implicitHeight: 112
    radius: 7
    color: Theme.panel
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: body

        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        AppText {
            Layout.fillWidth: true
            text: card.caption
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
