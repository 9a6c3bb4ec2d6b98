import QtQuick
import QtQuick.Layouts
import Orvanel

// The wide surface's column of binding groups, under the player limit.
Rectangle {
    id: rail

    property var groups: []
    property string current
    property string limitText
    property bool limitShown: false

    signal groupChosen(string id)

    objectName: "inputGroupRail"
    implicitWidth: 184
    color: Theme.panel
    border.color: Theme.borderSubtle
    radius: Theme.radius

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        AppText {
            objectName: "inputPlayerLimit"
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            visible: rail.limitShown
            text: rail.limitText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        LayoutRepeater {
            model: rail.groups

            AppButton {
                id: groupButton
                required property var modelData
                readonly property string groupId: String(modelData.id)

                objectName: "inputGroup:" + groupId
                Layout.fillWidth: true
                implicitHeight: 46
                primary: groupId === rail.current
                text: I18n.t(modelData.name)
                onClicked: rail.groupChosen(groupId)

                contentItem: AppText {
                    text: groupButton.text
                    textFormat: Text.PlainText
                    color: groupButton.primary ? Theme.primaryText : Theme.text
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
