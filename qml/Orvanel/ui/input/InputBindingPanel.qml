import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputEditorRules.js" as Rules

// The selected action's bindings: the cabinet art, the binding chips, the tuning panel, the
// button direction, the toolbar and, in the preview, the capture hint.
Rectangle {
    id: bindingPanel

    required property Item editor
    readonly property var model: editor.bindingModel
    readonly property bool realCore: model.realCore === true
    readonly property int bindingCount: Rules.list(model.selectedBindings).length
    readonly property bool listening: model.listening === true

    implicitHeight: bindingContent.implicitHeight + 24
    color: Theme.panel
    border.color: Theme.borderSubtle
    border.width: 1
    radius: Theme.radius

    ColumnLayout {
        id: bindingContent
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 10

        InputActionArt {
            editor: bindingPanel.editor
            Layout.fillWidth: true
        }

        Flow {
            objectName: "inputBindingList"
            Layout.fillWidth: true
            spacing: 6

            AppButton {
                objectName: "inputPrimaryKeyboardBinding"
                visible: !bindingPanel.realCore && Rules.text(bindingPanel.model.selectedKey) !== ""
                text: qsTranslate("Orvanel", "Keyboard") + " · " + Rules.text(bindingPanel.model.selectedKey)
                implicitHeight: 34
                implicitWidth: Math.min(implicitContentWidth + 20, parent.width)
                leftPadding: 10
                rightPadding: 10
                font.weight: Font.Normal
                primary: bindingPanel.listening
                enabled: bindingPanel.model.available === true
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: qsTranslate("Orvanel", "Capture key")
                onClicked: bindingPanel.editor.toggleKeyboardCapture()
            }

            Repeater {
                model: bindingPanel.editor.bindingDetails.length

                InputBindingChip {
                    editor: bindingPanel.editor
                }
            }

            AppText {
                visible: bindingPanel.bindingCount === 0 && Rules.text(bindingPanel.model.selectedKey) === ""
                height: 32
                verticalAlignment: Text.AlignVCenter
                text: qsTranslate("Orvanel", "Unbound")
                color: Theme.textFaint
                font.pixelSize: 12
            }
        }

        InputBindingTuning {
            Layout.fillWidth: true
            bindingModel: bindingPanel.model
            bindingIndex: bindingPanel.editor.tuningIndex
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.borderSubtle
        }

        RowLayout {
            Layout.fillWidth: true
            visible: bindingPanel.realCore && bindingPanel.model.selectedKind === 1
            spacing: 6

            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Button direction")
                color: Theme.textMuted
                font.pixelSize: 12
            }
            AppButton {
                text: qsTranslate("Orvanel", "Left")
                implicitHeight: 28
                primary: bindingPanel.editor.bindingDirection < 0
                enabled: !bindingPanel.editor.bindingActive
                onClicked: bindingPanel.editor.bindingDirection = -1
            }
            AppButton {
                text: qsTranslate("Orvanel", "Right")
                implicitHeight: 28
                primary: bindingPanel.editor.bindingDirection > 0
                enabled: !bindingPanel.editor.bindingActive
                onClicked: bindingPanel.editor.bindingDirection = 1
            }
        }

        RowLayout {
            objectName: "inputBindingToolbar"
            Layout.fillWidth: true
            spacing: 6

            component ToolbarButton: AppButton {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: 1
                implicitHeight: 34
                leftPadding: 8
                rightPadding: 8
                font.pixelSize: 12
            }

            ToolbarButton {
                objectName: "inputAppend"
                text: qsTranslate("Orvanel", "Add input")
                enabled: bindingPanel.realCore ? bindingPanel.model.available === true && bindingPanel.model.busy !== true
                                               : bindingPanel.bindingCount < 8 && bindingPanel.editor.modelDevices.length > 0
                primary: bindingPanel.editor.appendBinding
                onClicked: bindingPanel.editor.beginAppend()
            }
            AppButton {
                objectName: "inputWindowMouse"
                visible: bindingPanel.realCore && bindingPanel.model.canUseWindowMouse === true
                text: qsTranslate("Orvanel", "Use system cursor")
                implicitHeight: 34
                font.pixelSize: 12
                enabled: bindingPanel.model.busy !== true
                onClicked: bindingPanel.model.useWindowMouse()
            }
            ToolbarButton {
                objectName: "inputLearn"
                visible: !bindingPanel.realCore
                text: bindingPanel.listening ? qsTranslate("Orvanel", "Cancel capture") : qsTranslate("Orvanel", "Capture key")
                primary: bindingPanel.listening
                onClicked: bindingPanel.editor.toggleKeyboardCapture()
            }
            ToolbarButton {
                objectName: "inputRemove"
                visible: !bindingPanel.realCore
                text: qsTranslate("Orvanel", "Remove input")
                enabled: bindingPanel.bindingCount > 0 && !bindingPanel.editor.bindingActive && !bindingPanel.listening
                onClicked: bindingPanel.model.removePad()
            }
            ToolbarButton {
                objectName: "coreKeyCapture"
                visible: false
                text: bindingPanel.listening ? qsTranslate("Orvanel", "Cancel capture") : qsTranslate("Orvanel", "Capture key")
                enabled: bindingPanel.model.canSetKey === true
                primary: bindingPanel.listening
                onClicked: bindingPanel.editor.toggleKeyboardCapture()
            }
            ToolbarButton {
                objectName: "coreKeyClear"
                visible: false
                text: qsTranslate("Orvanel", "Clear key")
                danger: true
                enabled: bindingPanel.model.canSetKey === true && Rules.text(bindingPanel.model.selectedKey) !== ""
                         && !bindingPanel.listening
                onClicked: bindingPanel.model.clearKey()
            }
        }

        AppText {
            objectName: "inputCaptureHint"
            Layout.fillWidth: true
            visible: !bindingPanel.realCore && (bindingPanel.listening || bindingPanel.editor.bindingActive)
            text: bindingPanel.listening && Rules.text(bindingPanel.model.keyCaptureHint) !== "" ? I18n.t(bindingPanel.model.keyCaptureHint)
                : bindingPanel.listening ? qsTranslate("Orvanel", "Press a key. Esc cancels.")
                : bindingPanel.editor.appendBinding ? qsTranslate("Orvanel", "Choose a button to add. Esc cancels.")
                : qsTranslate("Orvanel", "Choose a replacement button. Esc cancels.")
            textFormat: Text.PlainText
            color: Theme.warning
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
    }
}
