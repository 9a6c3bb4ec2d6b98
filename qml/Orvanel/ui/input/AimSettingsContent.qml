import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "AimRules.js" as AimRules

// The rows of the aim settings dialog over a scrolling area, then the error line, the note and
// the buttons. The host holds the state and the rules; this file shows them and reports choices.
ColumnLayout {
    id: content

    required property var host
    readonly property var __model: host.bindingModel
    readonly property string screenId: screenChoice.currentIndex >= 0 && screenChoice.currentIndex < host.gameScreens.length
                                       ? String(host.gameScreens[screenChoice.currentIndex].id) : ""
    readonly property alias xAxisIndex: xAxis.currentIndex
    readonly property alias yAxisIndex: yAxis.currentIndex

    spacing: 12

    function loadControls(draft) {
        tuningRows.load(draft)
        const edges = AimRules.calibrationEdges(draft.calibration)
        calibration.setEdges(edges.left, edges.right, edges.top, edges.bottom)
        xAxis.currentIndex = -1
        yAxis.currentIndex = -1
    }

    // The axis at a picker position, or null while the list is shorter (it is being rebuilt).
    function axisAt(position) {
        return position >= 0 && position < host.axes.length ? host.axes[position] : null
    }

    function selectScreen(id) {
        screenChoice.currentIndex = host.gameScreens.findIndex(s => String(s.id) === String(id))
    }

    function selectAxes(x, y) {
        xAxis.currentIndex = x
        yAxis.currentIndex = y
    }

    function tuning() { return tuningRows.values() }

    function takeTested(values, sent) { tuningRows.takeTested(values, sent) }

    function chooseMode(value) {
        host.aimMode = value
        host.detecting = ""
        host.syncChoices()
        selectAxes(host.axes.length > 0 ? 0 : -1, host.axes.length > 1 ? 1 : -1)
        host.preview()
    }

    function chooseDisplay(id) {
        const bindings = Object.assign({}, host.displayBindings)
        bindings[host.targetScreen] = id
        host.displayBindings = bindings
        host.preview()
    }

    component Caption: AppText {
        color: Theme.text
        wrapMode: Text.Wrap
    }
    component Note: AppText {
        Layout.fillWidth: true
        color: Theme.textMuted
        wrapMode: Text.Wrap
    }

    ScrollView {
        id: scroller

        Layout.fillWidth: true
        Layout.fillHeight: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        contentWidth: availableWidth
        rightPadding: ScrollBar.vertical.width + 8

        ColumnLayout {
            width: scroller.availableWidth - scroller.rightPadding
            spacing: 12

            Caption { text: qsTranslate("Orvanel", "Aiming device"); font.bold: true }
            AppComboBox {
                objectName: "aimSourcePicker"
                Layout.fillWidth: true
                model: content.host.aimingSources
                textRole: "name"
                currentIndex: content.host.aimingSources.findIndex(d => d.id === content.host.sourceId)
                displayText: currentIndex >= 0 ? String(content.host.aimingSources[currentIndex].name)
                           : content.host.draft.configured === true ? qsTranslate("Orvanel", "Assigned device disconnected")
                           : qsTranslate("Orvanel", "Select an aiming device")
                onActivated: index => content.host.chooseSource(String(content.host.aimingSources[index].id))
            }
            AppText {
                objectName: "aimValidationMessage"
                Layout.fillWidth: true
                visible: text !== ""
                text: content.host.validationMessage
                color: Theme.warning
                wrapMode: Text.Wrap
            }
            Caption {
                visible: behavior.visible
                text: qsTranslate("Orvanel", "Aiming behavior")
            }
            AppComboBox {
                id: behavior

                objectName: "aimBehavior"
                Layout.fillWidth: true
                visible: content.host.modes.length > 1
                         && (content.host.advanced || content.host.aimMode === 2 || content.host.aimMode === 3)
                model: content.host.modes
                textRole: "name"
                currentIndex: content.host.modes.findIndex(m => m.value === content.host.aimMode)
                onActivated: index => content.chooseMode(content.host.modes[index].value)
            }
            Note {
                visible: content.host.advanced
                text: qsTranslate("Orvanel", "Horizontal: %1 · Vertical: %2")
                      .arg(content.axisAt(xAxis.currentIndex) ? String(content.axisAt(xAxis.currentIndex).label) : qsTranslate("Orvanel", "Unbound"))
                      .arg(content.axisAt(yAxis.currentIndex) ? String(content.axisAt(yAxis.currentIndex).label) : qsTranslate("Orvanel", "Unbound"))
            }
            Flow {
                Layout.fillWidth: true
                visible: content.host.advanced && !content.__model.windowPointerSelected
                spacing: 8

                AppButton {
                    enabled: content.__model.deviceReady
                    text: qsTranslate("Orvanel", "Detect horizontal axis")
                    onClicked: content.host.detectAxis("x")
                }
                AppButton {
                    enabled: content.__model.deviceReady
                    text: qsTranslate("Orvanel", "Detect vertical axis")
                    onClicked: content.host.detectAxis("y")
                }
                AppButton {
                    visible: content.host.detecting !== ""
                    text: qsTranslate("Orvanel", "Cancel capture")
                    onClicked: content.host.detecting = ""
                }
            }
            AppText {
                visible: content.host.detecting !== ""
                text: content.host.detecting === "x" ? qsTranslate("Orvanel", "Move the source horizontally.")
                                                     : qsTranslate("Orvanel", "Move the source vertically.")
                color: Theme.accent
            }
            Caption {
                visible: content.host.gameScreens.length > 1
                text: qsTranslate("Orvanel", "Aim at game screen")
            }
            AppComboBox {
                id: screenChoice

                objectName: "aimScreenPicker"
                Layout.fillWidth: true
                visible: content.host.gameScreens.length > 1
                model: content.host.gameScreens
                textRole: "label"
                onActivated: content.host.preview()
            }
            RowLayout {
                spacing: 8

                // "Display" is also a scaling mode; this one is the monitor.
                Caption { objectName: "aimDisplayCaption"; text: qsTranslate("Orvanel", "Display", "monitor") }
                AppButton {
                    objectName: "identifyAimDisplays"
                    enabled: content.__model.aimDisplays.some(d => d.available === true)
                    text: qsTranslate("Orvanel", "Identify displays")
                    onClicked: content.host.companions.identifyDisplays()
                }
            }
            AppComboBox {
                objectName: "aimDisplayPicker"
                Layout.fillWidth: true
                enabled: !content.__model.runningCore
                model: content.host.displays
                textRole: "label"
                readonly property string __bound: content.host.displayBindings[content.host.targetScreen] === undefined
                                                  ? "" : String(content.host.displayBindings[content.host.targetScreen])
                currentIndex: content.host.displays.findIndex(d => String(d.id) === __bound)
                displayText: currentIndex >= 0 ? String(content.host.displays[currentIndex].label)
                           : __bound !== "" ? qsTranslate("Orvanel", "Saved display unavailable")
                           : qsTranslate("Orvanel", "Select a display")
                onActivated: index => content.chooseDisplay(String(content.host.displays[index].id))
            }
            Note {
                visible: content.host.gameScreens.length > 1
                text: qsTranslate("Orvanel", "Players assigned to this game screen share its display.")
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8

                AppButton {
                    objectName: "testAimDraft"
                    visible: content.__model.aimTestSupported
                    enabled: content.host.canApply && !content.__model.runningCore
                    text: qsTranslate("Orvanel", "Test aiming…")
                    onClicked: content.host.companions.testAim()
                }
                AppButton {
                    objectName: "openGameCrosshairs"
                    text: qsTranslate("Orvanel", "Crosshairs…")
                    onClicked: content.host.companions.openCrosshairs()
                }
            }
            AimSettingsTuning {
                id: tuningRows

                Layout.fillWidth: true
                host: content.host
            }
            RowLayout {
                visible: content.host.advanced
                spacing: 8

                Caption { text: "X" }
                AppComboBox {
                    id: xAxis

                    objectName: "aimXAxis"
                    Layout.fillWidth: true
                    model: content.host.axes
                    textRole: "label"
                    onActivated: content.host.preview()
                }
                Caption { text: "Y" }
                AppComboBox {
                    id: yAxis

                    objectName: "aimYAxis"
                    Layout.fillWidth: true
                    model: content.host.axes
                    textRole: "label"
                    onActivated: content.host.preview()
                }
            }
            AimCalibration {
                id: calibration

                Layout.fillWidth: true
                visible: content.host.advanced && content.host.aimMode === 0 && !content.__model.windowPointerSelected
                host: content.host
                xIndex: content.axisAt(xAxis.currentIndex) ? Number(content.axisAt(xAxis.currentIndex).index) : 0
                yIndex: content.axisAt(yAxis.currentIndex) ? Number(content.axisAt(yAxis.currentIndex).index) : 1
            }
            Note {
                visible: content.host.rebinding && content.host.source.backend !== "viper-window"
                text: qsTranslate("Orvanel", "Replaces aiming and default system-cursor buttons. Keyboard and custom bindings are kept. Relative mice use the left button to shoot unless a custom trigger is assigned.")
            }
            Note {
                text: qsTranslate("Orvanel", "Trigger and off-screen buttons are assigned in the player's operation bindings.")
            }
        }
    }

    AppText {
        objectName: "aimErrorLine"
        Layout.fillWidth: true
        readonly property string __message: content.host.localError !== "" ? content.host.localError : content.__model.coreError
        visible: __message !== ""
        text: __message
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }
    Note {
        text: qsTranslate("Orvanel", "Apply keeps these changes in the bindings page. Save that page to keep them.")
    }
    RowLayout {
        Layout.alignment: Qt.AlignRight
        spacing: 8

        AppButton {
            text: qsTranslate("Orvanel", "Cancel")
            onClicked: content.host.close()
        }
        AppButton {
            objectName: "applyAimSettings"
            primary: true
            enabled: content.host.canApply
            text: qsTranslate("Orvanel", "Apply")
            onClicked: content.host.apply()
        }
    }
}
