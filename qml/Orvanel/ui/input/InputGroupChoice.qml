import QtQuick
import QtQuick.Layouts
import Orvanel

// The narrower surface's group choice: the player limit, then a button per group, or in a compact
// overlay a picker.
ColumnLayout {
    id: choice

    property var groups: []
    property string current
    property string limitText
    property bool limitShown: false
    property bool picker: false

    // `fromPicker` is true when the compact picker chose.
    signal groupChosen(string id, bool fromPicker)

    spacing: 8

    AppText {
        objectName: "inputCompactPlayerLimit"
        Layout.fillWidth: true
        visible: choice.limitShown
        text: choice.limitText
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    Flow {
        Layout.fillWidth: true
        visible: !choice.picker
        spacing: 8

        Repeater {
            model: choice.groups

            AppButton {
                required property var modelData
                readonly property string groupId: String(modelData.id)

                objectName: "inputCompactGroup:" + groupId
                primary: groupId === choice.current
                text: I18n.t(modelData.name)
                onClicked: choice.groupChosen(groupId, false)
            }
        }
    }

    AppComboBox {
        objectName: "inputGroupPicker"
        Layout.fillWidth: true
        visible: choice.picker
        model: choice.groups
        textRole: "name"
        valueRole: "id"
        currentIndex: Math.max(0, choice.groups.findIndex(group => String(group.id) === choice.current))
        onActivated: index => choice.groupChosen(String(choice.groups[index].id), true)
    }
}
