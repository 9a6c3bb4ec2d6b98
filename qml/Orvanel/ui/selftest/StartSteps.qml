import QtQuick
import Orvanel

// Self-test steps of what a run meets first: the selection at start-up and the close prompt over
// guarded pages (navigation state), and the first-use hints before the first installation and
// the first play. The shell forwards its step functions of the same names here.
QtObject {
    id: root

    required property Item shell
    required property Item libraryPage
    // The loader of the shell's installation hint, and the pages the navigation state pushes.
    required property Loader installationHint
    required property QtObject coreSettingsPage
    required property QtObject gameToolsPage

    readonly property string __lastPlayed: "igspc.sd1-m112cn"
    readonly property string __manualChoice: "igspc.rf5-m102cn"
    readonly property string __inputGame: "igspc.pm2008-m203cn"
    readonly property string __firstPlay: "konami-viper.p9112-japan"

    function __find(name) {
        return shell.findItem(shell, name)
    }

    // ---- Navigation state ------------------------------------------------------------------

    function __record() {
        shell.navigationStateChecks = { page: shell.currentPage, depth: shell.pageStackDepth(),
                                        bindings: shell.navigationStateChecks ? shell.navigationStateChecks.bindings : "" }
    }

    function __same() {
        const checks = shell.navigationStateChecks
        return !!checks && checks.page === shell.currentPage && checks.depth === shell.pageStackDepth()
    }

    function __promptRequested() {
        return !!Backend.tray && Backend.tray.closePromptVisible === true
    }

    // The guarded page stays where it is while the prompt is up: no route waits on it, and it
    // is not letting its core go.
    function __pageUndisturbed() {
        const page = shell.currentPage
        return !!page && !page.pendingRoute && page.closingCore !== true
    }

    function __bindings() {
        const input = Backend.input
        return input ? JSON.stringify(input.selectedBindings) : ""
    }

    function navigationStateSmokeStep(step) {
        const library = Backend.library
        const input = Backend.input
        const tray = Backend.tray
        if (!library || !tray)
            return false
        switch (step) {
        case 0:
            return library.lastPlayedGameId === __lastPlayed && shell.currentPage === libraryPage
                   && libraryPage.selectedGameId === "" && !!Backend.cores && Backend.cores.catalogPending === true
        case 1: {
            if (libraryPage.selectedGameId !== __lastPlayed)
                return false
            libraryPage.selectGame(__manualChoice)
            const list = __find("gameList")
            if (list)
                list.forceActiveFocus(Qt.MouseFocusReason)
            library.toggleFavorite(__lastPlayed)
            return true
        }
        case 2:
            if (libraryPage.selectedGameId !== __manualChoice || library.lastSelectedGameId !== __manualChoice)
                return false
            if (Backend.settings) {
                Backend.settings.configure("global")
                Backend.settings.setSettingValue("interface.closeAction", "ask")
            }
            if (!shell.openInput(__inputGame))
                return false
            __record()
            return true
        case 3: case 6: case 11: case 14:
            return __same()
        case 4: case 12: case 15:
            if (!__same() || !__promptRequested() || !__pageUndisturbed())
                return false
            tray.resolveClose("cancel")
            return true
        case 5: {
            if (!__same() || __promptRequested() || !input || input.dirty === true)
                return false
            input.bindControl("lefttrigger")
            shell.navigationStateChecks.bindings = __bindings()
            return input.dirty === true
        }
        case 7:
            if (!__same() || !__promptRequested() || !__pageUndisturbed() || !input || input.dirty !== true
                    || __bindings() !== shell.navigationStateChecks.bindings)
                return false
            tray.resolveClose("quit")
            return true
        case 8: {
            const page = shell.currentPage
            if (!__same() || __promptRequested() || !page || !page.pendingRoute || page.pendingRoute.kind !== "quit")
                return false
            // The input page's leave confirmation answers through its surface's save prompt.
            if (typeof page.resolvePreview !== "function" || page.confirmationVisible !== true)
                return false
            page.resolvePreview("keep")
            return true
        }
        case 9:
            if (!__same() || !input || input.dirty !== true || shell.currentPage.pendingRoute || __promptRequested())
                return false
            input.discard()
            shell.goBack()
            return true
        case 10:
            shell.pushPage(coreSettingsPage, { sectionId: "settings" }, true)
            __record()
            return true
        case 13:
            if (!__same() || __promptRequested())
                return false
            shell.popPageAtOnce()
            shell.pushPage(gameToolsPage, { gameId: __lastPlayed, settingsSection: "display", sectionId: "library" }, true)
            __record()
            return true
        case 16:
            return __same() && !__promptRequested() && libraryPage.selectedGameId === __manualChoice
        }
        return false
    }

    // ---- First use -------------------------------------------------------------------------

    function __hintDue(name) {
        return !!Backend.startup && Backend.startup.hintDue(name) === true
    }

    function __installationHintOpen() {
        return installationHint.active && !!installationHint.item && installationHint.item.visible === true
    }

    function __detailsPage() {
        return shell.findItem(libraryPage, "gameDetailsPage")
    }

    function __hotkeyHint() {
        const details = __detailsPage()
        return details ? details.hotkeyHintPopup : null
    }

    function __hotkeyHintOpen() {
        const hint = __hotkeyHint()
        return !!hint && hint.visible === true
    }

    function __activeSessions() {
        return Backend.sessions ? Backend.sessions.activeCount : 0
    }

    function __play() {
        const play = shell.findItem(libraryPage, "playButton")
        if (!play || !play.visible || !play.enabled)
            return false
        play.clicked()
        return true
    }

    function firstUseCheckStep(step, cancel) {
        const hotkeysDue = shell.firstUseCheckHotkeys
        switch (step) {
        case 0:
            shell.firstUseCheckInstallation = __hintDue("installation")
            shell.firstUseCheckHotkeys = __hintDue("hotkeys")
            shell.navigate("announcements")
            return 1
        case 1:
            shell.navigate("library")
            return 1
        case 2:
            if (__installationHintOpen() !== shell.firstUseCheckInstallation)
                return 0
            if (__installationHintOpen())
                installationHint.item.close()
            return 1
        case 3:
            shell.navigate("announcements")
            shell.navigate("library")
            return __installationHintOpen() ? 0 : 1
        case 4:
            libraryPage.selectGame(__firstPlay)
            return 1
        case 5:
            return __play() ? 1 : 2
        case 6:
            if (!hotkeysDue)
                return 1
            return __hotkeyHintOpen() && __activeSessions() === 0 ? 1 : 0
        case 7: {
            if (!hotkeysDue)
                return 1
            const hint = __hotkeyHint()
            if (!__hotkeyHintOpen())
                return 0
            const button = shell.findItem(hint.contentItem.parent, cancel ? "hotkeyHintCancel" : "hotkeyHintPlay")
            if (!button || !button.visible)
                return 0
            button.clicked()
            return 1
        }
        case 8:
            if (!hotkeysDue || !cancel)
                return 1
            if (__activeSessions() !== 0)
                return 0
            return __play() ? 1 : 0
        case 9:
            if (__hotkeyHintOpen() || __activeSessions() !== 1)
                return 2
            if (Backend.sessions)
                Backend.sessions.stopAll()
            return 1
        }
        return 0
    }
}
