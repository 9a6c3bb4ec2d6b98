import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputEditorRules.js" as Rules

// One game action in the binding editor's list: its name, its keyboard key in the preview, and a
// badge per binding. A click selects it, a double click selects it and starts adding a binding.
AppButton {
    id: actionRow

    required property Item editor
    required property var row
    readonly property var model: editor.bindingModel
    readonly property bool realCore: editor.realCore === true
    readonly property string actionId: Rules.text(row.id)
    readonly property var bindings: Rules.list(row.bindings)
    // Whether the row is drawn. A row out of its pane's view keeps its place, its size and its
    // focus, but its content and background leave the scene graph: a long list then costs
    // nothing to draw, in every frame, where nobody sees it.
    property bool drawn: true

    objectName: "inputAction:" + actionId
    text: I18n.t(row.name)
    Accessible.name: text
    implicitHeight: Math.max(43, rowContent.implicitHeight + 16)
    leftPadding: 10
    rightPadding: 8
    topPadding: 8
    bottomPadding: 8

    onClicked: editor.selectAction(actionId, false)
    onDoubleClicked: editor.selectAction(actionId, true)

    contentItem: RowLayout {
        id: rowContent
        visible: actionRow.drawn
        spacing: 6

        AppText {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: actionRow.text
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        AppText {
            visible: !actionRow.realCore
            Layout.preferredWidth: actionRow.editor.keyWidth
            Layout.maximumWidth: actionRow.editor.keyWidth
            text: Rules.text(actionRow.row.key) !== "" ? Rules.text(actionRow.row.key) : "—"
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        Flow {
            id: bindingArea
            objectName: "inputActionBindings:" + actionRow.actionId
            Layout.preferredWidth: actionRow.editor.bindingsWidth
            Layout.maximumWidth: actionRow.editor.bindingsWidth
            spacing: 4

            Repeater {
                model: actionRow.bindings.length

                InputBindingBadge {
                    id: badge
                    required property int index
                    readonly property var modelData: Rules.record(actionRow.bindings[index])
                    readonly property string label: actionRow.editor.bindingLabel(modelData)

                    objectName: "inputActionBinding:" + actionRow.actionId + ":" + index
                    binding: modelData
                    fullLabel: (deviceText !== "" ? I18n.t(Rules.text(modelData.deviceName) !== "" ? modelData.deviceName
                                                                                                  : modelData.deviceId) + " · " : "")
                               + label
                    fallbackLabel: actionRow.realCore ? label : I18n.t(modelData.label)
                    deviceObjectName: "inputActionBindingDevice:" + actionRow.actionId + ":" + index
                    labelObjectName: "inputActionBindingLabel:" + actionRow.actionId + ":" + index
                    width: Math.min(implicitWidth, bindingArea.width)
                }
            }

            AppText {
                visible: Rules.list(actionRow.row.pads).length === 0
                height: 28
                verticalAlignment: Text.AlignVCenter
                text: qsTranslate("Orvanel", "Unbound")
                color: Theme.textFaint
                font.pixelSize: 11
            }
        }
    }

    background: Rectangle {
        visible: actionRow.drawn
        radius: 5
        color: actionRow.row && actionRow.editor.pressedControl !== ""
               && actionRow.model.pressedFor(actionRow.actionId, actionRow.editor.pressedControl) ? Theme.success
             : actionRow.actionId === actionRow.editor.selectedActionId ? Theme.selection
             : actionRow.hovered ? Theme.hover
             : Theme.panel
        border.width: actionRow.keyboardFocusVisible ? 2 : 1
        border.color: actionRow.keyboardFocusVisible ? Theme.accent : Theme.borderSubtle
    }
}
