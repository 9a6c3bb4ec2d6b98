import QtQuick
import QtQuick.Window
import Orvanel

// Shows, for 3.5 seconds, a badge on every display the system can address, with the number the
// display choices use and the display's own name. The badges let every click through and never
// take the focus; the window placement service puts each one on its display.
QtObject {
    id: root

    property var ownerWindow: null
    property var windows: []
    property Timer expiry: Timer {
        interval: 3500
        repeat: false
        onTriggered: root.clear()
    }
    property Component badge: Component {
        Window {
            id: badgeWindow

            required property int number
            required property string displayName

            objectName: "displayIdentifier:" + number
            title: qsTranslate("Orvanel", "Display %1").arg(number)
            transientParent: root.ownerWindow
            flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
                   | Qt.WindowTransparentForInput
            color: "transparent"

            // A badge whose display goes away or moves closes; the next clear() destroys it.
            onScreenChanged: {
                if (visible)
                    close()
            }

            Rectangle {
                objectName: "displayIdentifierPanel"
                anchors.centerIn: parent
                width: Math.min(360, badgeWindow.width - 32)
                height: 190
                color: Theme.panel
                border.width: 3
                border.color: Theme.accent
                radius: Theme.radius

                Column {
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 6

                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTranslate("Orvanel", "Display %1").arg(badgeWindow.number)
                        color: Theme.text
                        font.pixelSize: 38
                        font.bold: true
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: badgeWindow.displayName
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    function begin() {
        clear()
        const placement = Backend.placement
        const displays = placement ? placement.displays : []
        const kept = []
        for (let i = 0; i < displays.length; ++i) {
            const display = displays[i]
            if (display.available !== true)
                continue
            const window = badge.createObject(root, { number: Number(display.number),
                                                      displayName: display.name === undefined ? "" : String(display.name) })
            if (!window)
                continue
            if (placement.identify(window, String(display.id)))
                kept.push(window)
            else
                window.destroy()
        }
        windows = kept
        if (kept.length > 0)
            expiry.restart()
        return kept.length > 0
    }

    function clear() {
        expiry.stop()
        let active = false
        for (let i = 0; i < windows.length; ++i)
            if (windows[i].active)
                active = true
        for (let j = 0; j < windows.length; ++j) {
            windows[j].close()
            windows[j].destroy()
        }
        windows = []
        if (active && ownerWindow)
            ownerWindow.requestActivate()
    }
}
