import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models 1.0
import "../details/DetailsRules.js" as Rules

// One game of the library, or one family of its regional releases, as the browser shows it:
// where the user starts, cancels, stops and returns to it, picks the release, opens its
// settings and marks it favourite. The page keeps nothing of its own: every record is a binding
// over the back end that reads the object's revision first, and every action names the chosen
// release (`launchId`); only the variant calls name the family (`gameId`).
Rectangle {
    id: page

    property string gameId: ""

    // The diagnostics of the game's own family (this name shadows the root-context one).
    readonly property var launchDiagnostics: {
        const cores = Backend.cores
        const found = cores && launchId !== "" && typeof cores.diagnosticsForGame === "function"
                      ? cores.diagnosticsForGame(launchId) : null
        return found ? found : (typeof igsDiagnostics !== "undefined" ? igsDiagnostics : null)
    }
    readonly property var variant: {
        const library = Backend.library
        if (!library || gameId === "" || typeof library.selectedVariant !== "function")
            return ({})
        void library.revision
        return Rules.map(library.selectedVariant(gameId))
    }
    readonly property string launchId: Rules.text(variant.gameId) !== "" ? Rules.text(variant.gameId) : gameId
    readonly property var runtimeCore: {
        const cores = Backend.cores
        if (Backend.library)
            void Backend.library.revision
        return cores && launchId !== "" && typeof cores.runtimeForGame === "function"
               ? cores.runtimeForGame(launchId) : null
    }
    readonly property var launchOptions: Rules.map(variant.launchOptions)
    readonly property var variants: {
        const library = Backend.library
        if (!library || gameId === "" || typeof library.variantsForGame !== "function")
            return []
        void library.revision
        return Rules.list(library.variantsForGame(gameId))
    }
    readonly property var versionChoices: Rules.versionChoices(variants, I18n.t)
    property var game: {
        const library = Backend.library
        if (!library || launchId === "")
            return ({})
        void library.revision
        return Rules.map(library.gameById(launchId))
    }
    property var session: {
        const sessions = Backend.sessions
        if (!sessions || launchId === "" || typeof sessions.gameState !== "function")
            return ({})
        void sessions.revision
        return Rules.map(sessions.gameState(launchId))
    }
    property bool titleOnly: game.placeholder === true
    readonly property var information: Rules.regionalInformation(game, variant)
    readonly property bool compatibilityDescription: game.systemId === "konami-viper"
                                                     && Rules.text(game.browserFamily) !== ""
    readonly property var diagnostic: {
        const diagnostics = launchDiagnostics
        if (!diagnostics || launchId === "" || typeof diagnostics.currentFailure !== "function")
            return ({})
        void diagnostics.revision
        return Rules.map(diagnostics.currentFailure(launchId))
    }
    readonly property string displayTitle: I18n.t(Rules.text(game.browserTitle) !== "" ? game.browserTitle : game.title)
    readonly property bool gameShown: !titleOnly && gameId !== ""
    // The menu and the two dialogs are made on first use; null until then.
    readonly property var settingsPopup: settingsMenu.item
    readonly property var hotkeyHintPopup: hotkeyHint.item
    readonly property alias scroll: scroll
    readonly property alias galleryModel: galleryFiles
    // The action bar's settings button; null until the page first shows a game.
    readonly property Item configureButton: gameContent.item ? gameContent.item.configureButton : null

    signal settingsRequested(string scope, string scopeId)

    function regionLabel(region) {
        return Rules.regionLabel(region, I18n.t)
    }

    function variantLabel(row, compact) {
        return Rules.variantLabel(row, compact === true, I18n.t)
    }

    function beginPlay() {
        if (session.active === true)
            return
        if (session.coreBusy === true) {
            __made(switchQuestion).open()
            return
        }
        if (Backend.sessions)
            Backend.sessions.requestStartGame(launchId, launchOptions)
    }

    function __play() {
        if (session.active === true) {
            Backend.sessions.stopGame(launchId)
        } else if (Backend.firstUseHints && Backend.startup && Backend.startup.hintDue("hotkeys") === true) {
            __made(hotkeyHint).open()
        } else {
            beginPlay()
        }
    }

    function __openSettingsMenu() {
        const menu = __made(settingsMenu)
        menu.x = configureButton.width - menu.width
        menu.y = configureButton.height + 6
        menu.open()
    }

    function __openViewer(index) {
        const shown = __made(viewer)
        shown.captureIndex = index
        shown.open()
    }

    function __made(loader) {
        loader.active = true
        return loader.item
    }

    objectName: "gameDetailsPage"
    color: Theme.window

    Flickable {
        id: scroll
        objectName: "gameDetailsScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: gameContent.height + Theme.pageMargin
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // The library page leaves the stack while another section is shown: it has no size then,
        // and its content collapses while it is hidden. The place in the same game's details comes
        // back once the content has its height again; a scroll by the user or another game drops it.
        property real keptContentY: -1
        property string keptGameId: ""

        function restoreKeptPlace() {
            if (keptContentY < 0 || height <= 0)
                return
            if (keptGameId !== page.gameId) {
                keptContentY = -1
                return
            }
            if (contentHeight + bottomMargin - height < keptContentY)
                return
            contentY = keptContentY
            keptContentY = -1
        }

        onHeightChanged: {
            if (height > 0) {
                restoreKeptPlace()
            } else if (keptContentY < 0) {
                keptContentY = contentY
                keptGameId = page.gameId
            }
        }
        onContentHeightChanged: restoreKeptPlace()
        onMovementStarted: keptContentY = -1

        // What the page shows of a game (a placeholder's title, or the hero, the action bar
        // and the body), made the first time the page shows one and kept from then on.
        Loader {
            id: gameContent
            objectName: "gameContentLoader"
            readonly property bool wanted: page.gameId !== ""

            function load() {
                if (wanted && item === null)
                    setSource("../details/GameDetailsContent.qml", { page: page })
            }

            width: scroll.width
            onWantedChanged: load()
            Component.onCompleted: load()
        }
    }

    // Centred in the view: the content is empty then, and its top is no place for it.
    AppText {
        objectName: "emptySelectionHint"
        visible: page.gameId === ""
        anchors.centerIn: scroll
        text: qsTranslate("Orvanel", "Select a game to explore your collection")
        color: Theme.textFaint
        font.pixelSize: 14
    }


    GameGalleryModel {
        id: galleryFiles
        objectName: "galleryFiles"
        gallery: Rules.map(page.game.gallery)
        systemId: Rules.text(page.game.systemId)
    }

    // The viewer, the menu and the two dialogs come from their own files at their first use, so
    // neither they nor the types they use load with the page. What they show follows the page.
    Loader {
        id: viewer
        active: false
        source: "../components/GalleryViewer.qml"
    }

    Binding { target: viewer.item; property: "screenshots"; value: galleryFiles }
    Binding { target: viewer.item; property: "galleryTitle"; value: page.displayTitle }

    Loader {
        id: settingsMenu
        active: false
        source: "../components/GameSettingsMenu.qml"
    }

    Binding { target: settingsMenu.item; property: "parent"; value: page.configureButton }
    Binding { target: settingsMenu.item; property: "game"; value: page.game }
    Binding { target: settingsMenu.item; property: "session"; value: page.session }

    Connections {
        target: settingsMenu.item
        function onChosen(entry) {
            settingsMenu.item.close()
            page.settingsRequested("game-" + entry, page.launchId)
        }
    }

    Loader {
        id: hotkeyHint
        active: false
        source: "../details/HotkeyHintDialog.qml"
    }

    Binding { target: hotkeyHint.item; property: "pageWidth"; value: page.width }

    Connections {
        target: hotkeyHint.item
        function onOpened() {
            if (Backend.startup)
                Backend.startup.markHintShown("hotkeys")
        }
        function onStartRequested() { page.beginPlay() }
    }

    Loader {
        id: switchQuestion
        active: false
        source: "../details/SwitchGameDialog.qml"
    }

    Binding { target: switchQuestion.item; property: "parent"; value: page }
    Binding { target: switchQuestion.item; property: "occupyingTitle"; value: I18n.t(Rules.text(page.session.occupyingTitle)) }
    Binding { target: switchQuestion.item; property: "gameTitle"; value: I18n.t(Rules.text(page.game.title)) }

    Connections {
        target: switchQuestion.item
        function onSwitchRequested() { Backend.sessions.requestSwitchGame(page.launchId, page.launchOptions) }
    }
}
