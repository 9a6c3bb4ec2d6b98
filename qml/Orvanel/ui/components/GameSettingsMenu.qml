import QtQuick
import QtQuick.Controls
import Orvanel

// The per-game settings pages that the Configure button offers: only those the game and its
// core support, enabled only when the game's session allows opening them. The menu opens no
// page itself; it names the choice in `chosen`.
Menu {
    id: menu

    property var game: ({})
    property var session: ({})

    readonly property string __gameId: game && typeof game.id === "string" ? game.id : ""
    readonly property var runtimeCore: Backend.cores ? Backend.cores.runtimeForGame(__gameId) : null
    readonly property bool nativeCore: runtimeCore !== null && runtimeCore !== undefined
                                       && runtimeCore.configured === true
    readonly property bool __sessionActive: session !== null && typeof session === "object" && session.active === true
    readonly property bool __coreBusy: session !== null && typeof session === "object" && session.coreBusy === true
    readonly property bool idle: !__sessionActive && !__coreBusy && (!runtimeCore || runtimeCore.active !== true)
    readonly property bool liveInput: nativeCore && runtimeCore.state === "Running" && runtimeCore.gameId === __gameId
                                      && runtimeCore.inputReloadSupported === true && !__coreBusy
    readonly property bool __inputShown: nativeCore ? __supports("inputSupported")
                                                    : (Backend.input ? Backend.input.supportsPreview(__gameId) === true : false)

    signal chosen(string page)

    // Capabilities count only when they are exactly true: a catalogue's 1 or "true" is not.
    function __supports(field) {
        return game !== null && typeof game === "object" && game[field] === true
    }

    component Entry: MenuItem {
        id: entry
        required property string page
        property bool shown: true

        visible: shown
        implicitHeight: 38
        height: shown ? 38 : 0
        leftPadding: 10
        onTriggered: menu.chosen(page)

        contentItem: AppText {
            text: entry.text
            textFormat: Text.PlainText
            color: entry.enabled ? Theme.text : Theme.textFaint
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            radius: 5
            color: entry.highlighted ? Theme.selection : "transparent"
        }
    }

    width: 230
    padding: 6
    modal: false

    // The focus goes back to the button that opened the menu, with its ring after keyboard use.
    onClosed: {
        if (parent && typeof parent.forceActiveFocus === "function")
            parent.forceActiveFocus(Theme.keyboardNavigation ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    background: Rectangle {
        implicitWidth: 230
        radius: 8
        color: Theme.panelRaised
        border.width: 1
        border.color: Theme.border
    }

    Entry {
        page: "input"
        shown: menu.__inputShown
        action: Action {
            objectName: "gameSetting:input"
            text: menu.__sessionActive && !menu.liveInput
                  ? qsTranslate("Orvanel", "Operation bindings · stop game first")
                  : qsTranslate("Orvanel", "Operation bindings")
            enabled: (menu.idle || menu.liveInput) && menu.__inputShown
        }
    }
    Entry {
        page: "native"
        shown: menu.nativeCore && menu.__supports("cabinetSettingsSupported")
        action: Action {
            objectName: "gameSetting:native"
            text: qsTranslate("Orvanel", "Cabinet configuration")
            enabled: menu.idle
        }
    }
    Entry {
        page: "audio"
        shown: menu.nativeCore
        action: Action {
            objectName: "gameSetting:audio"
            text: qsTranslate("Orvanel", "Game volume")
            enabled: menu.nativeCore && !menu.__coreBusy
        }
    }
    Entry {
        page: "cards"
        shown: menu.nativeCore && menu.__supports("cardsSupported")
        action: Action {
            objectName: "gameSetting:cards"
            text: qsTranslate("Orvanel", "Cards")
            enabled: menu.nativeCore && menu.__supports("cardsSupported") && !menu.__coreBusy
        }
    }
    Entry {
        page: "patches"
        shown: menu.nativeCore && menu.__supports("patchesSupported")
        action: Action {
            objectName: "gameSetting:patches"
            text: qsTranslate("Orvanel", "Patches")
            enabled: menu.nativeCore && menu.__supports("patchesSupported") && menu.idle
        }
    }
    Entry {
        page: "display"
        shown: menu.nativeCore && (menu.__sessionActive || menu.__supports("offlineDisplaySupported"))
        action: Action {
            objectName: "gameSetting:display"
            text: qsTranslate("Orvanel", "Window settings")
            enabled: menu.nativeCore && !menu.__coreBusy
        }
    }
}
