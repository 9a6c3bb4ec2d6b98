import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputEditorRules.js" as Rules
import "../components/ListRules.js" as Lists

// The device side of the binding editor: the device to bind from, hints about it, the keyboard
// editor, MIDI and role buttons, the controller diagram, the extra controls and the diagnostics.
// Choosing a control commits a pending capture; otherwise it only previews.
ColumnLayout {
    id: root

    required property Item editor
    readonly property var model: editor.bindingModel
    readonly property bool realCore: model.realCore === true
    // The diagram's analog readings, followed as the editor follows the live values: an observation
    // that brings the same readings leaves the diagram alone.
    readonly property var __analog: ({ value: undefined, generation: 0 })
    readonly property int __analogGeneration: Lists.followEntries(__analog, realCore ? Rules.record(model.analogValues) : {})
    readonly property var devices: editor.modelDevices
    readonly property var names: Rules.deviceNames(editor.visibleDevices, I18n.t)
    readonly property real selectorImplicitHeight: devicePicker.visible ? devicePicker.implicitHeight
                                                                        : Math.max(36, deviceName.implicitHeight)
    property alias pressedControl: diagram.pressedControl

    spacing: 10

    Item {
        objectName: "inputDeviceHeading"
        Layout.fillWidth: true
        implicitHeight: 36

        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTranslate("Orvanel", "Bind from")
            color: Theme.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    Item {
        objectName: "inputDeviceSelector"
        Layout.fillWidth: true
        implicitHeight: root.editor.independentPanels ? root.editor.selectorHeight : root.selectorImplicitHeight

        AppComboBox {
            id: devicePicker
            objectName: "inputDevice"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.editor.visibleDevices.length > 1
            model: root.editor.visibleDevices.map((device, i) => ({ value: Rules.text(device.id), text: root.names[i] }))
            textRole: "text"
            valueRole: "value"
            // Set, not bound: a new option list resets the box's index.
            readonly property int wantedIndex: root.editor.visibleDevices.findIndex(
                device => Rules.text(device.id) === Rules.text(root.model.deviceId))
            onWantedIndexChanged: currentIndex = wantedIndex
            onModelChanged: currentIndex = wantedIndex
            onActivated: index => {
                root.editor.cancelBinding()
                root.model.selectDevice(Rules.text(root.editor.visibleDevices[index].id))
            }
        }

        AppText {
            id: deviceName
            objectName: "inputDeviceName"
            // As tall as the row, like the box it stands in for, with its text centred in it.
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: !devicePicker.visible
            text: root.editor.visibleDevices.length === 1 ? I18n.t(root.editor.visibleDevices[0].name)
                                                          : qsTranslate("Orvanel", "No device data available")
            textFormat: Text.PlainText
            color: root.devices.length > 0 ? Theme.text : Theme.textFaint
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
    }

    AppText {
        objectName: "inputSourceHint"
        Layout.fillWidth: true
        text: root.editor.selectedDevice && Rules.num(root.editor.selectedDevice.pointerDomain) === 1
              ? qsTranslate("Orvanel", "System cursor combines mouse input. For independent players, assign a separate device to each player.")
              : qsTranslate("Orvanel", "Choosing a source does not change existing bindings.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    AppButton {
        objectName: "inputDeviceAccess"
        visible: root.model.pointerAccess ? Rules.list(root.model.pointerAccess.blocked).length > 0 : false
        text: qsTranslate("Orvanel", "Device access…")
        onClicked: root.editor.openDeviceAccess()
    }

    AppCheckBox {
        objectName: "inputShowDiagnostics"
        visible: root.editor.hasAim
        text: qsTranslate("Orvanel", "Device diagnostics")
        checked: root.editor.showDiagnostics
        onClicked: root.editor.showDiagnostics = checked
    }

    ColumnLayout {
        objectName: "inputDeviceSection"
        Layout.fillWidth: true
        spacing: 10

        AppCheckBox {
            objectName: "inputShowVirtualDevices"
            visible: root.devices.some(device => Rules.record(device).virtual === true)
            text: qsTranslate("Orvanel", "Show virtual devices")
            checked: root.editor.showVirtualDevices
            onClicked: root.editor.showVirtualDevices = checked
        }

        AppText {
            Layout.fillWidth: true
            visible: !root.realCore
            text: qsTranslate("Orvanel", "Preview device data · not hardware detection")
            color: Theme.textFaint
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: root.editor.keyboardEditor
            spacing: 12

            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Select an action, then click a binding to replace its key. Choose another device above to bind a controller or mouse.")
                color: Theme.textMuted
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            AppButton {
                objectName: "inputAddKeyboardBinding"
                text: qsTranslate("Orvanel", "Add key binding")
                enabled: root.model.available === true && root.model.busy !== true && root.model.canSetKey === true
                onClicked: root.editor.beginUnified(-1)
            }
        }

        RowLayout {
            objectName: "inputDeviceStatus"
            visible: root.realCore && root.model.canOpenMidi === true
            AppButton {
                objectName: "openMidiInput"
                text: qsTranslate("Orvanel", "Open MIDI input")
                onClicked: root.model.openMidi()
            }
        }

        LayoutRepeater {
            model: root.realCore ? Rules.list(root.model.manualRoles) : []

            AppButton {
                required property var modelData
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Use this device for %1").arg(Rules.text(modelData))
                enabled: root.model.deviceReady === true
                onClicked: root.model.assignRole(modelData)
            }
        }

        ControllerDiagram {
            id: diagram
            objectName: "inputDiagram"
            Layout.fillWidth: true
            visible: root.editor.layoutFamily !== "none"
            family: root.editor.layoutFamily
            presentation: Rules.record(root.model.controllerPresentation)
            capabilities: root.editor.modelDeviceControls
            testing: root.editor.testing
            selectedControl: root.editor.highlightedControl
            liveValues: root.realCore ? root.editor.liveValues : ({})
            analogValues: root.__analogGeneration > 0 ? root.__analog.value : ({})
            onControlChosen: control => root.editor.commitControl(control)
        }

        AppText {
            Layout.fillWidth: true
            visible: !root.editor.keyboardEditor && root.editor.layoutFamily === "none" && root.devices.length > 0
            text: qsTranslate("Orvanel", "Choose a control below to bind it.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }

        InputExtraControls {
            Layout.fillWidth: true
            editor: root.editor
            diagram: diagram
        }
    }

    InputResponseSection {
        objectName: "inputResponseSection"
        Layout.fillWidth: true
        editor: root.editor
        visible: !root.editor.keyboardEditor && (!root.editor.hasAim || root.editor.showDiagnostics)
    }
}
