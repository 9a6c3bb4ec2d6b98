import QtQuick
import QtQuick.Templates as T
import Orvanel

// One system on the systems page: its name, maker and state over its artwork, and a menu for
// its packages, its core's settings and adding a game. Everything it shows comes from the
// systems model row; names and statuses come from packages, so they stay plain text.
SystemTile {
    id: card

    required property string systemId
    required property string name
    required property string manufacturer
    required property int gameCount
    required property bool placeholder
    required property string coreVersion
    required property bool coreInstalled
    required property bool coreManaged
    required property string status

    signal openRequested(string systemId)
    signal manageRequested(string systemId, string name)
    signal settingsRequested(string systemId)
    signal addRequested(string systemId)

    readonly property var __art: ({
        "igspc": { source: "qrc:/system-art/igspc.svg", size: Qt.size(240, 191), dark: "#3B2930", light: "#FBEDE8" },
        "konami-viper": { source: "qrc:/system-art/viper.svg", size: Qt.size(720, 224), dark: "#3B2632", light: "#FBE8EC" },
        "sega-nu": { source: "qrc:/system-art/sega-nu.svg", size: Qt.size(488, 171), dark: "#3B2A40", light: "#FBEAF1" }
    })
    readonly property var __artwork: __art.hasOwnProperty(systemId) ? __art[systemId]
                                     : { source: "", size: Qt.size(488, 171), dark: "#3B2A40", light: "#FBEAF1" }

    objectName: "systemCard:" + systemId
    // A managed core without a version has nothing installed to show.
    visible: !coreManaged || coreVersion !== ""
    titleText: name
    descriptionText: manufacturer
    statusText: {
        if (coreManaged && !coreInstalled)
            return I18n.t(status)
        if (placeholder)
            return qsTranslate("Orvanel", "%1 titles · Placeholder").arg(gameCount)
        if (gameCount === 1)
            return qsTranslate("Orvanel", "%1 game").arg(gameCount)
        return qsTranslate("Orvanel", "%1 games").arg(gameCount)
    }
    artworkSource: __artwork.source
    artworkSourceSize: __artwork.size
    artworkTint: Theme.dark ? __artwork.dark : __artwork.light
    artworkObjectName: "systemArtwork:" + systemId
    titleObjectName: "systemCardTitle:" + systemId
    menuVisible: !placeholder
    menuObjectName: "systemMenu:" + systemId

    onClicked: openRequested(systemId)
    onMenuRequested: actions.popup(card, card.width - actions.width - 10, 44)

    component Action: T.MenuItem {
        id: entry

        implicitWidth: 198
        implicitHeight: 38
        leftPadding: 10
        hoverEnabled: true

        contentItem: AppText {
            text: entry.text
            textFormat: Text.PlainText
            color: entry.enabled ? Theme.text : Theme.textFaint
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            radius: 5
            color: entry.highlighted ? Theme.selection : "transparent"
        }
    }

    T.Menu {
        id: actions

        objectName: "systemActions:" + card.systemId
        width: 210
        padding: 6
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

        contentItem: ListView {
            implicitHeight: contentHeight
            model: actions.contentModel
            interactive: false
            currentIndex: actions.currentIndex
        }

        background: Rectangle {
            radius: 8
            color: Theme.panelRaised
            border.width: 1
            border.color: Theme.border
        }

        Action {
            objectName: "manageSystem:" + card.systemId
            text: qsTranslate("Orvanel", "Manage packages")
            onTriggered: card.manageRequested(card.systemId, card.name)
        }

        Action {
            objectName: "coreSettings:" + card.systemId
            text: qsTranslate("Orvanel", "Core settings")
            enabled: card.coreInstalled
            onTriggered: card.settingsRequested(card.systemId)
        }

        Action {
            objectName: "addSystemGame:" + card.systemId
            text: qsTranslate("Orvanel", "Add game")
            enabled: card.coreInstalled
            onTriggered: card.addRequested(card.systemId)
        }
    }
}
