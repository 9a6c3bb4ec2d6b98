import QtQuick
import QtQuick.Controls
import Orvanel
import "InputEditorRules.js" as Rules

// One binding of the selected action in the binding panel. A click replaces the binding; with a
// core, "⚙" opens its tuning and × removes it.
AppButton {
    id: bindingChip

    required property Item editor
    required property int index
    // Read by position, so that a chip (and its focus) outlives the model's changes.
    readonly property var modelData: Rules.record(editor.bindingDetails[index])
    readonly property var model: editor.bindingModel
    readonly property bool realCore: model.realCore === true
    readonly property bool canTune: Rules.canTune(modelData)
    readonly property bool face: chipBadge.hasGlyph
    readonly property string deviceText: chipBadge.deviceText
    readonly property string accessibleText: text + (modelData.keyboard === true ? "" : " · " + I18n.t(modelData.deviceName))
    readonly property real maximumWidth: parent ? parent.width : implicitWidth

    objectName: "inputBinding:" + index
    text: editor.bindingLabel(modelData)
    Accessible.name: accessibleText
    ToolTip.visible: hovered && !settingsButton.hovered && !removeButton.hovered
    ToolTip.text: accessibleText
    ToolTip.delay: 500
    primary: editor.replacingBinding && editor.captureSlot === index
    leftPadding: 8
    rightPadding: !realCore ? 8 : canTune ? 62 : 34
    topPadding: 2
    bottomPadding: 2
    implicitWidth: Math.min(chipBadge.implicitWidth + leftPadding + rightPadding, maximumWidth)
    implicitHeight: Math.max(34, chipBadge.implicitHeight + 4)
    onClicked: editor.beginReplace(index)

    contentItem: InputBindingBadge {
        id: chipBadge
        binding: bindingChip.modelData
        fullLabel: bindingChip.accessibleText
        fallbackLabel: bindingChip.text
        deviceObjectName: "inputBindingDevice:" + bindingChip.index
        labelObjectName: "inputBindingLabel:" + bindingChip.index
        deviceLimit: 112
        fontSize: 13
        backgroundVisible: false
        inverted: bindingChip.primary
    }

    AppButton {
        id: settingsButton
        objectName: "inputBindingSettings:" + bindingChip.index
        visible: bindingChip.realCore && bindingChip.canTune
        text: "⚙"
        width: 26
        height: 28
        implicitWidth: 26
        leftPadding: 0
        rightPadding: 0
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: qsTranslate("Orvanel", "Binding settings") + " · " + bindingChip.text
        onClicked: {
            bindingChip.editor.cancelBinding()
            bindingChip.editor.tuningAction = Rules.text(bindingChip.model.selectedId)
            bindingChip.editor.tuningIndex = bindingChip.editor.tuningIndex === bindingChip.index ? -1 : bindingChip.index
        }
    }

    AppToolButton {
        id: removeButton
        objectName: "inputDeleteBinding:" + bindingChip.index
        visible: bindingChip.realCore
        enabled: bindingChip.model.busy !== true
        danger: true
        iconName: "close"
        iconSize: 14
        width: 24
        height: 24
        padding: 4
        tooltip: qsTranslate("Orvanel", "Remove input")
        Accessible.name: qsTranslate("Orvanel", "Remove input") + " · " + bindingChip.text
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        onClicked: {
            bindingChip.editor.cancelBinding()
            bindingChip.editor.tuningIndex = -1
            bindingChip.model.removeBinding(bindingChip.index)
        }
    }
}
