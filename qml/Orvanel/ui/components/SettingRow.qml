import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models
import "../settings/SettingsRules.js" as Rules
import "CoreHeld.js" as CoreHeld

// One setting of the settings model: its name, description, where its value comes from, and the
// one editor its type calls for. The row writes nothing: every edit leaves as a signal, and the
// list hosting it passes it on to the model, which is reset and rebuilds the row afterwards. A
// write the model refuses changes nothing, so each editor shows the row's value again once its
// edit has gone out.
Rectangle {
    id: row

    // Named after the settings model's roles, so a list over the model fills them by name.
    required property string settingKey
    required property string settingName
    required property string settingDescription
    required property string settingType
    required property var settingValue
    required property var defaultValue
    required property var inheritedValue
    required property string settingSource
    required property bool overridden
    required property var minimumValue
    required property var maximumValue
    required property var stepValue
    required property var enumValues
    required property bool restartRequired
    required property bool readOnlySetting

    property bool showInheritance: true
    property bool grouped: false
    property bool divider: false
    readonly property bool stackedControl: Rules.stacked(grouped, settingType, width)
    readonly property string editorKind: Rules.editorKind(settingType, readOnlySetting)
    readonly property var limits: Rules.limits(editorKind, minimumValue, maximumValue, stepValue)
    readonly property string valueText: Rules.text(settingValue)
    readonly property Item editor: editorSlot.item

    signal valueEdited(var value)
    signal resetRequested()
    signal actionRequested()

    objectName: "settingRow:" + settingKey
    radius: Theme.radius
    color: grouped ? "transparent" : Theme.panel
    border.width: grouped ? 0 : 1
    border.color: Theme.borderSubtle
    implicitHeight: Math.max(grouped ? 68 : 86, content.implicitHeight + 28)

    Rectangle {
        visible: row.grouped && row.divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        height: 1
        color: Theme.borderSubtle
    }

    GridLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 14
        columns: row.stackedControl ? 1 : 2
        columnSpacing: 18
        rowSpacing: 10

        SettingRowText {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: row.grouped ? Qt.AlignVCenter : Qt.AlignTop
            setting: row
        }

        Loader {
            id: editorSlot

            Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
            Layout.fillWidth: row.stackedControl
            Layout.minimumWidth: 0
            Layout.preferredWidth: row.stackedControl ? (item ? item.implicitWidth : 0)
                                                      : Rules.editorWidth(row.grouped, row.settingType)
            Layout.preferredHeight: item ? item.implicitHeight : 36
            sourceComponent: {
                switch (row.editorKind) {
                case "readonly": return readOnlyEditor
                case "bool": return switchEditor
                case "enum": return choiceEditor
                case "int": return integerEditor
                case "float": return sliderEditor
                case "action": return actionEditor
                case "directory": return folderEditor
                default: return textEditor
                }
            }
        }
    }

    Component {
        id: readOnlyEditor
        AppText {
            text: row.valueText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }

    Component {
        id: switchEditor
        Item {
            implicitHeight: toggle.implicitHeight
            implicitWidth: toggle.implicitWidth
            AppSwitch {
                id: toggle
                objectName: "settingInput:" + row.settingKey
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: !!row.settingValue
                text: row.grouped ? "" : checked ? qsTranslate("Orvanel", "On") : qsTranslate("Orvanel", "Off")
                Accessible.name: I18n.t(row.settingName)
                onToggled: CoreHeld.ask(toggle, "checked", () => !!row.settingValue, () => row.valueEdited(toggle.checked))
            }
        }
    }

    Component {
        id: choiceEditor
        AppComboBox {
            id: choice
            objectName: "settingInput:" + row.settingKey
            model: Rules.list(row.enumValues)
            currentIndex: Rules.enumIndex(row.enumValues, row.settingValue)
            // Also for the entry already shown: the user chose it.
            onActivated: index => CoreHeld.ask(choice, "currentIndex", () => Rules.enumIndex(row.enumValues, row.settingValue),
                                               () => row.valueEdited(choice.model[index]))
        }
    }

    Component {
        id: integerEditor
        AppSpinBox {
            id: spin
            objectName: "settingInput:" + row.settingKey
            editable: true
            from: row.limits.from
            to: row.limits.to
            stepSize: row.limits.step
            value: Rules.number(row.settingValue)
            onValueModified: CoreHeld.ask(spin, "value", () => Rules.number(row.settingValue), () => row.valueEdited(spin.value))
        }
    }

    Component {
        id: sliderEditor
        RowLayout {
            spacing: 8
            AppSlider {
                id: slider
                objectName: "settingInput:" + row.settingKey
                Layout.fillWidth: true
                from: row.limits.from
                to: row.limits.to
                stepSize: row.limits.step
                value: Rules.number(row.settingValue)
                // Held with the mouse or an arrow key: one value when it is let go.
                onPressedChanged: if (!pressed) slider.store()
                onMoved: if (!pressed) slider.store()
                function store() {
                    CoreHeld.ask(slider, "value", () => Rules.number(row.settingValue), () => row.valueEdited(slider.value))
                }
            }
            AppText {
                Layout.preferredWidth: 42
                text: slider.value.toFixed(2)
                font.family: "monospace"
                font.pixelSize: 12
                color: Theme.text
            }
        }
    }

    Component {
        id: actionEditor
        Item {
            implicitHeight: run.implicitHeight
            implicitWidth: run.implicitWidth
            AppButton {
                id: run
                anchors.right: parent.right
                text: qsTranslate("Orvanel", "Run")
                onClicked: row.actionRequested()
            }
        }
    }

    Component {
        id: folderEditor
        RowLayout {
            spacing: 8
            AppTextField {
                id: pathField
                objectName: "settingInput:" + row.settingKey
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                readOnly: true
                selectByMouse: true
                horizontalAlignment: TextInput.AlignLeft
                text: row.valueText
                Accessible.name: I18n.t(row.settingName)
                ToolTip.visible: hovered && text !== ""
                ToolTip.delay: 500
                ToolTip.text: text
            }
            AppButton {
                objectName: "settingChoose:" + row.settingKey
                Layout.preferredWidth: 92
                text: qsTranslate("Orvanel", "Choose")
                onClicked: picker.open()
            }
            FilePicker {
                id: picker
                objectName: "settingPicker:" + row.settingKey
                fileMode: FilePicker.Directory
                title: qsTranslate("Orvanel", "Choose screenshot directory")
                onAccepted: row.valueEdited(selectedPath)
            }
        }
    }

    Component {
        id: textEditor
        AppTextField {
            id: field
            objectName: "settingInput:" + row.settingKey
            text: row.valueText
            // Enter and the focus leaving afterwards both finish the edit: one value per change,
            // after which the field shows the row's value (the edited one once the model took it).
            onEditingFinished: {
                if (text !== row.valueText)
                    CoreHeld.ask(field, "text", () => row.valueText, () => row.valueEdited(field.text))
            }
        }
    }
}
