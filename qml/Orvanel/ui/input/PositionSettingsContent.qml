import QtQuick
import QtQuick.Layouts
import Orvanel

// The controls of the head-position dialog. They show the host's state; user choices go to the
// host's functions, so nothing here reacts to a value the host sets.
ColumnLayout {
    id: content

    required property var host
    readonly property alias sourceChoice: sourceChoice
    readonly property alias xAxis: xAxis
    readonly property alias yAxis: yAxis
    readonly property alias response: response
    readonly property alias deadzone: deadzone
    readonly property alias reverseX: reverseX
    readonly property alias reverseY: reverseY
    readonly property var __modes: content.host.__mouse ? [0] : [2, 1]
    readonly property string __explanation: content.host.positionMode === 2
        ? qsTranslate("Orvanel", "The stick's position controls leaning and crouching. Returning the stick to center restores the standing position.")
        : qsTranslate("Orvanel", "Movement accumulates and stays in place. Bind Recenter head position to return to a standing, centered pose.")

    spacing: 14

    AppText {
        text: qsTranslate("Orvanel", "Input device")
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    AppComboBox {
        id: sourceChoice

        objectName: "positionDevice"
        Layout.fillWidth: true
        model: content.host.sources
        textRole: "name"
        valueRole: "id"
        onActivated: index => content.host.chooseSource(index)
    }
    AppText {
        text: qsTranslate("Orvanel", "Movement mode")
        color: Theme.text
        font.pixelSize: 13
    }
    AppComboBox {
        objectName: "positionMode"
        Layout.fillWidth: true
        enabled: content.host.sourceId !== "" && !content.host.__mouse
        model: content.__modes.map(m => m === 2 ? qsTranslate("Orvanel", "Absolute (return to center)")
                                                : qsTranslate("Orvanel", "Incremental (hold position)"))
        currentIndex: content.host.positionMode === 1 && content.__modes.length > 1 ? 1 : 0
        onActivated: index => {
            content.host.positionMode = content.__modes[index]
            content.host.syncAxes()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1

            AppText {
                text: qsTranslate("Orvanel", "Left / right axis")
                color: Theme.textMuted
                font.pixelSize: 12
            }
            AppComboBox {
                id: xAxis

                objectName: "positionXAxis"
                Layout.fillWidth: true
                model: content.host.axes
                textRole: "label"
                onActivated: index => content.host.draft = Object.assign({}, content.host.draft,
                                                                         { xIndex: Number(content.host.axes[index].index) })
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1

            AppText {
                text: qsTranslate("Orvanel", "Crouch axis")
                color: Theme.textMuted
                font.pixelSize: 12
            }
            AppComboBox {
                id: yAxis

                objectName: "positionYAxis"
                Layout.fillWidth: true
                model: content.host.axes
                textRole: "label"
                onActivated: index => content.host.draft = Object.assign({}, content.host.draft,
                                                                         { yIndex: Number(content.host.axes[index].index) })
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: content.host.positionMode !== 2
        spacing: 12

        AppText {
            text: content.host.positionMode === 0 ? qsTranslate("Orvanel", "Sensitivity") : qsTranslate("Orvanel", "Movement speed")
            color: Theme.textMuted
            font.pixelSize: 12
        }
        AppSlider {
            id: response

            objectName: "positionResponse"
            Layout.fillWidth: true
            from: 1
            to: 400
            stepSize: 1
            value: 100
            onMoved: content.host.responseEdited = true
        }
        AppText {
            text: Math.round(response.value) + "%"
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: content.host.positionMode !== 0
        spacing: 12

        AppText {
            text: qsTranslate("Orvanel", "Deadzone")
            color: Theme.textMuted
            font.pixelSize: 12
        }
        AppSlider {
            id: deadzone

            objectName: "positionDeadzone"
            Layout.fillWidth: true
            from: 0
            to: 50
            stepSize: 1
            value: 12
            onMoved: content.host.deadzoneEdited = true
        }
        AppText {
            text: Math.round(deadzone.value) + "%"
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }
    RowLayout {
        spacing: 12

        AppCheckBox {
            id: reverseX

            text: qsTranslate("Orvanel", "Reverse horizontal")
        }
        AppCheckBox {
            id: reverseY

            text: qsTranslate("Orvanel", "Reverse crouch")
        }
    }
    AppText {
        Layout.fillWidth: true
        text: content.__explanation
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    AppText {
        Layout.fillWidth: true
        visible: content.host.__group.zones === true
        text: qsTranslate("Orvanel", "This cabinet uses discrete stance zones.")
        color: Theme.textFaint
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    AppText {
        objectName: "positionAxesWarning"
        Layout.fillWidth: true
        visible: content.host.sourceId !== "" && content.host.axes.length < 2 && !content.host.bindingModel.deviceCommandBusy
        text: qsTranslate("Orvanel", "This device does not provide two suitable motion axes.")
        color: Theme.warning
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    AppText {
        objectName: "positionError"
        Layout.fillWidth: true
        visible: content.host.localError !== ""
        text: content.host.localError
        textFormat: Text.PlainText
        color: Theme.danger
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    AppButton {
        objectName: "clearPositionConfiguration"
        visible: !!content.host.bindingModel.positionConfiguration.sourceName
        enabled: !content.host.clearing
        text: qsTranslate("Orvanel", "Remove")
        onClicked: {
            content.host.clearing = true
            content.host.sourceId = ""
            sourceChoice.currentIndex = 0
        }
    }
    AppText {
        Layout.fillWidth: true
        text: qsTranslate("Orvanel", "Apply keeps these changes in the bindings page. Save that page to keep them.")
        color: Theme.textFaint
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
