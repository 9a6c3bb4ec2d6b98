import QtQuick
import QtQuick.Layouts
import Orvanel

// What the aim test window shows: the game area with the sight and the shot marks, the
// information panel with its status and, while tuning, the toolbar. It keeps the keyboard focus;
// the toolbar's buttons never take it.
Item {
    id: canvas

    required property var host
    readonly property var __point: host.point
    readonly property bool __usable: __point.valid === true && !host.outside
    property real __lastX: 0.5
    property real __lastY: 0.5

    Keys.onEscapePressed: host.close()

    function __pointer(x, y, pressed, inside) {
        if (host.tuning)
            return
        host.bindingModel.aimTestPointer(x, y, pressed, inside)
    }

    function __report(mouse, pressed) {
        const x = (mouse.x - area.x) / Math.max(1, area.width)
        const y = (mouse.y - area.y) / Math.max(1, area.height)
        __lastX = x
        __lastY = y
        __pointer(x, y, pressed, x >= 0 && x <= 1 && y >= 0 && y <= 1)
    }

    Rectangle {
        id: area

        objectName: "playerAimPreview"
        anchors.fill: parent
        color: Theme.window
        border.width: 1
        border.color: Theme.accent

        CrosshairPreview {
            objectName: "aimTestSight"
            width: 128
            height: 128
            readonly property real px: canvas.__usable ? Number(canvas.__point.x) : 0.5
            readonly property real py: canvas.__usable ? Number(canvas.__point.y) : 0.5
            x: px * area.width - width / 2
            y: py * area.height - height / 2
            visible: canvas.host.focused && (canvas.host.tuning || canvas.__usable)
            player: canvas.host.playerNumber
            appearance: canvas.host.sightAppearance
        }

        Repeater {
            model: canvas.host.shots

            Rectangle {
                required property var modelData
                required property int index

                objectName: "aimShot:" + index
                width: 16
                height: 16
                radius: 8
                color: "transparent"
                border.width: 3
                border.color: Theme.accent
                x: modelData.x * area.width - 8
                y: modelData.y * area.height - 8
                opacity: 1 - (canvas.host.shotCount - 1 - index) * 0.25
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: canvas.host.tuning ? Qt.NoButton : Qt.LeftButton
        cursorShape: canvas.host.tuning ? Qt.ArrowCursor : Qt.BlankCursor
        onEntered: canvas.__report(Qt.point(mouseX, mouseY), pressed)
        onPositionChanged: mouse => canvas.__report(mouse, pressed)
        onPressed: mouse => canvas.__report(mouse, true)
        onReleased: mouse => canvas.__report(mouse, false)
        onExited: canvas.__pointer(canvas.__lastX, canvas.__lastY, pressed, false)
        onCanceled: canvas.__pointer(0.5, 0.5, false, false)
    }

    Rectangle {
        objectName: "aimTestPanel"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 18
        width: Math.min(canvas.width - 36, 700)
        height: info.implicitHeight + 20
        radius: Theme.radius
        color: Theme.panel

        ColumnLayout {
            id: info

            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 6

            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Player %1 · %2").arg(canvas.host.playerNumber)
                                                             .arg(canvas.host.bindingModel.deviceName)
                textFormat: Text.PlainText
                font.bold: true
                color: Theme.text
            }
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Hold Ctrl to adjust. Release to test. Esc to return.")
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "This test covers the whole display. Games use their actual image area.")
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            AppText {
                objectName: "aimTestStatus"
                Layout.fillWidth: true
                text: canvas.host.tuning ? qsTranslate("Orvanel", "Adjusting — shots paused")
                    : !canvas.host.focused ? qsTranslate("Orvanel", "Test paused")
                    : canvas.host.outside ? qsTranslate("Orvanel", "Off-screen")
                    : canvas.__point.valid !== true ? qsTranslate("Orvanel", "Waiting for the selected device…")
                    : canvas.host.trigger ? qsTranslate("Orvanel", "Trigger · Pressed")
                    : qsTranslate("Orvanel", "Trigger · Released")
                color: canvas.host.outside ? Theme.warning : Theme.accent
            }
            AimTestToolbar {
                Layout.fillWidth: true
                host: canvas.host
                visible: canvas.host.tuning && !canvas.host.exitPrompt.visible && canvas.host.focused
            }
        }
    }
}
