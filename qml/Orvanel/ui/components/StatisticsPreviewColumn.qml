import QtQuick
import QtQuick.Layouts
import Orvanel
import Orvanel.Models

// The statistics settings' preview: a mock game window whose screen carries the panel drawn
// from example values, and whose caption carries what title mode puts in the window title.
ColumnLayout {
    id: column

    property var preferences: ({})
    property bool enabledStatistics: false
    property bool titleMode: false

    readonly property int languageRevision: typeof translationManager !== "undefined" && translationManager
                                            ? translationManager.revision : 0
    // A new map for every change, the language included, so the painter redraws with the
    // newly translated row labels; it gets one in every mode so that its caption stays current.
    readonly property var previewMap: {
        const map = {}
        for (const key in preferences)
            map[key] = preferences[key]
        map.languageRevision = languageRevision
        return map
    }

    spacing: 8

    AppText {
        text: qsTranslate("Orvanel", "Preview · Example values")
        color: Theme.textMuted
        font.pixelSize: 12
    }

    Rectangle {
        id: previewWindow
        objectName: "statisticsPreviewWindow"
        Layout.fillWidth: true
        implicitHeight: Math.max(230, hud.implicitHeight + 66)
        color: Theme.panel
        border.color: Theme.border
        radius: Theme.radius
        clip: true

        AppText {
            id: caption
            objectName: "statisticsCaption"
            x: 10
            y: 10
            width: parent.width - 20
            height: 20
            text: column.titleMode && hud.caption !== "" ? "Orvanel · " + hud.caption : "Orvanel"
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 11
            elide: Text.ElideRight
        }

        Rectangle {
            id: screen
            objectName: "statisticsScreen"
            anchors.fill: parent
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            anchors.bottomMargin: 1
            anchors.topMargin: 36
            color: "#263d4c"
            clip: true

            StatisticsPreview {
                id: hud
                objectName: "statisticsPreview"
                preferences: column.previewMap
                width: implicitWidth
                height: implicitHeight
                visible: column.enabledStatistics && !column.titleMode
                x: {
                    const corner = column.preferences.corner
                    return corner === "Top right" || corner === "Bottom right"
                           ? Math.max(12, screen.width - width - 12) : 12
                }
                y: {
                    const corner = column.preferences.corner
                    return corner === "Bottom left" || corner === "Bottom right"
                           ? Math.max(12, screen.height - height - 12) : 12
                }
            }

            AppText {
                objectName: "statisticsPlaceholder"
                anchors.centerIn: parent
                visible: !column.enabledStatistics || (!column.titleMode && hud.implicitWidth <= 0)
                text: column.enabledStatistics ? qsTranslate("Orvanel", "No metrics selected")
                                               : qsTranslate("Orvanel", "Statistics are off")
                color: "#cbd6e4"
                font.pixelSize: 13
            }
        }
    }

    AppText {
        objectName: "statisticsTitleNote"
        Layout.fillWidth: true
        visible: column.titleMode
        text: qsTranslate("Orvanel", "In fullscreen, title-bar statistics use the in-game style.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
    AppText {
        objectName: "statisticsCpuNote"
        Layout.fillWidth: true
        visible: column.enabledStatistics && !!column.preferences.cpu
        text: qsTranslate("Orvanel", "Memory and CPU include the core and its worker processes. CPU 100% means one logical processor.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
