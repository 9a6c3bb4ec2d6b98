import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvanel

// One row of the game list: the system's badge, the translated title over the system's name or
// the game's session state, a star for favourites and a busy indicator while the game starts or
// stops. The row keeps nothing of its own, so the list can reuse it for another game.
T.ItemDelegate {
    id: control

    required property string gameId
    required property string title
    required property string systemName
    required property bool favorite
    required property bool placeholder
    property bool selected: false

    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !pressed
    // Fetched again on every change of the sessions; a map without its keys reads as inactive.
    property var session: {
        const sessions = Backend.sessions
        if (!sessions)
            return ({})
        sessions.revision
        const state = sessions.gameState(gameId)
        return state && typeof state === "object" ? state : ({})
    }
    readonly property string sessionState: typeof session.state === "string" ? session.state : ""
    readonly property bool sessionActive: session.active === true
    readonly property bool __transition: sessionState === "Starting" || sessionState === "Stopping"
    readonly property bool __showsState: sessionActive || sessionState === "Crashed"

    signal openRequested(string gameId)

    objectName: "gameItem:" + gameId
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 6
    implicitHeight: placeholder ? 60 : 70

    Accessible.name: I18n.t(title) + (sessionActive ? ", " + I18n.t(sessionState) : "")

    onClicked: openRequested(gameId)

    // Placed by anchors: the row is the list's delegate, made again for every row that comes
    // into view, and the favourite star and the busy indicator exist only while they show.
    contentItem: Item {
        Rectangle {
            id: badge
            objectName: "gameItemBadge"
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 40
            visible: !control.placeholder
            radius: 5
            color: Theme.panelRaised
            border.width: 1
            border.color: Theme.borderSubtle

            AppText {
                objectName: "gameItemBadgeLetter"
                anchors.centerIn: parent
                visible: control.sessionState !== "Running"
                text: control.systemName.indexOf("IGS") >= 0 ? "I" : "V"
                color: Theme.accent
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }

            AppIcon {
                objectName: "gameItemRunning"
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: control.sessionState === "Running"
                name: "play"
                filled: true
                color: Theme.success
            }
        }

        // The title over the status line, centred as a pair; 11 apart from its neighbours.
        Item {
            anchors.left: parent.left
            anchors.leftMargin: badge.visible ? badge.width + 11 : 0
            anchors.right: favorite.active ? favorite.left : busy.active ? busy.left : parent.right
            anchors.rightMargin: favorite.active || busy.active ? 11 : 0
            anchors.verticalCenter: parent.verticalCenter
            height: status.visible ? titleLabel.height + 4 + status.height : titleLabel.height

            AppText {
                id: titleLabel
                objectName: "gameItemTitle"
                width: parent.width
                text: I18n.t(control.title)
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 13
                font.weight: control.selected || control.sessionActive ? Font.DemiBold : Font.Normal
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            AppText {
                id: status
                objectName: "gameItemStatus"
                anchors.top: titleLabel.bottom
                anchors.topMargin: 4
                width: parent.width
                visible: !control.placeholder
                text: control.__showsState ? I18n.t(control.sessionState) : control.systemName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: control.__showsState ? Theme.statusColor(control.sessionState) : Theme.textFaint
                font.pixelSize: 10
            }
        }

        Loader {
            id: favorite
            anchors.right: busy.active ? busy.left : parent.right
            anchors.rightMargin: busy.active ? 11 : 0
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            active: control.favorite && !control.placeholder

            sourceComponent: AppIcon {
                objectName: "gameItemFavorite"
                name: "favorite"
                filled: true
                color: Theme.gold
            }
        }

        // The style's indicator draws in the palette's text colour inside a padding of 6, which at
        // this size leaves a dark dot; the theme's muted text over nearly the whole square reads
        // as a spinner in both schemes.
        Loader {
            id: busy
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            active: control.__transition

            sourceComponent: BusyIndicator {
                objectName: "gameItemBusy"
                padding: 1
                palette.text: Theme.textMuted
                running: control.__transition
            }
        }
    }

    background: Rectangle {
        radius: 7
        color: control.selected ? Theme.selection : control.hovered ? Theme.hover : "transparent"
        border.width: control.keyboardFocusVisible ? 2 : 0
        border.color: Theme.accent

        Rectangle {
            objectName: "gameItemSelectionBar"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: 28
            radius: 1
            color: Theme.accent
            visible: control.selected
        }
    }
}
