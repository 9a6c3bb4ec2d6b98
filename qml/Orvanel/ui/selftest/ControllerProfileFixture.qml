import QtQuick
import QtQuick.Layouts
import Orvanel

// One synthetic controller profile on its own, pushed by the self-test mode: the diagram as the
// editor draws it, without a device or a game.
Rectangle {
    id: fixture

    property var profileData: ({})
    property string lastChosen: ""
    readonly property var __profile: profileData !== null && typeof profileData === "object" ? profileData : ({})

    function __text(value) {
        return typeof value === "string" ? value : ""
    }

    objectName: "controllerProfileFixture"
    color: Theme.window

    ColumnLayout {
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(0, Math.min(520, fixture.width - 30))

        AppText {
            objectName: "controllerProfileHeading"
            Layout.fillWidth: true
            text: fixture.__text(fixture.__profile.alias) + " \u00b7 " + fixture.__text(fixture.__profile.id)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: 22
        }

        AppText {
            Layout.fillWidth: true
            text: "Synthetic capabilities · no physical device or game input"
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: 11
        }

        ControllerDiagram {
            objectName: "controllerProfileDiagram"
            Layout.fillWidth: true
            family: typeof fixture.__profile.family === "string" && fixture.__profile.family !== ""
                    ? fixture.__profile.family : "none"
            presentation: fixture.__profile
            capabilities: Array.isArray(fixture.__profile.controls) ? fixture.__profile.controls : []
            testing: false
            analogValues: ({ "e:2:0:0": 0.4, "e:2:1:0": -0.3, "e:2:4:0": 0.7 })
            onControlChosen: control => fixture.lastChosen = control
        }
    }
}
