import QtQuick
import Orvanel
import Orvanel.Models
import "StepUtilities.js" as Steps

// The step functions of two scenarios on the Viper core: choosing a version of a game with several
// and launching it or opening its pre-launch settings with that version's region and configuration
// ("--viper-launch-smoke-test"), and which core serves the system, game, input and core settings
// of a Viper game, and of the IGS PC system beside it ("--viper-ui-smoke-test"). Each answers 0
// (failed), 1 (done) or 2 (not yet); they wait for the cores rather than fail while they work.
QtObject {
    id: root

    required property Item shell
    // Where the scenario records live between the steps (selftest/SelfTestSteps.qml).
    required property QtObject state

    readonly property string launchGame: "konami-viper.wcombat"
    readonly property string routingGame: "konami-viper.p9112-japan"
    // A choice of version must start nothing for this long.
    readonly property int settleMs: 3500

    readonly property var core: Backend.viperCore

    function find(name) {
        return shell.findItem(shell, name)
    }

    function __map(value) {
        return value && typeof value === "object" ? value : {}
    }

    function __text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function __busy(client) {
        return !!client && (client.busy === true || client.commandBusy === true)
    }

    function __known(gameId) {
        const library = Backend.library
        return !!library && __text(__map(library.gameById(gameId)).id) === gameId
    }

    function __nativeOptions() {
        return __map(__map(core ? core.snapshot : null).nativeOptions)
    }

    function __optionsMatch(check) {
        const options = __nativeOptions()
        return __text(options.region) === check.region && __text(options.configuration) === check.configuration
    }

    // Shows the game's entry of the library browser: the family row it belongs to.
    function __selectInBrowser(gameId) {
        const browser = find("libraryBrowser")
        if (!browser || typeof browser.selectGame !== "function")
            return false
        const library = Backend.library
        browser.selectGame(library && typeof library.browserGameId === "function" ? library.browserGameId(gameId) : gameId)
        return true
    }

    // The details page once it shows the game's family; null while it shows something else.
    function __details(gameId) {
        const details = find("gameDetailsPage")
        const library = Backend.library
        const family = library && typeof library.browserGameId === "function" ? library.browserGameId(gameId) : gameId
        return details && details.gameId === family ? details : null
    }

    function __launchDialogShown() {
        return !!shell.viperLaunch && shell.viperLaunch.visible === true
    }

    function __currentVariantKey() {
        const library = Backend.library
        return library ? __text(__map(library.selectedVariant(launchGame)).key) : ""
    }

    // ---- Viper launch --------------------------------------------------------------------

    function viperLaunchSmokeStep(step) {
        if (!core || __text(core.error) !== "" || __launchDialogShown())
            return Steps.FAIL
        const check = state.viperLaunchCheck
        switch (step) {
        case 0:
            if (__busy(core) || !__known(launchGame))
                return Steps.WAIT
            shell.navigate("library")
            return __selectInBrowser(launchGame) ? Steps.ADVANCE : Steps.FAIL
        case 1:
            return __chooseOtherVersion()
        case 2: {
            if (SteadyClock.now() - check.time < settleMs)
                return Steps.WAIT
            const details = __details(launchGame)
            const backdrop = details ? shell.findItem(details, "gameBackdrop") : null
            if (!backdrop || core.active === true || core.ready === true || __text(details.variant.key) !== check.key)
                return Steps.FAIL
            return __text(backdrop.source) === check.background ? Steps.ADVANCE : Steps.FAIL
        }
        case 3: {
            const details = __details(launchGame)
            const play = details ? shell.findItem(details, "playButton") : null
            if (!Steps.shown(play) || play.enabled !== true)
                return Steps.FAIL
            Steps.click(play)
            return Steps.ADVANCE
        }
        case 4:
            if (core.state !== "Running" || core.windowReady !== true)
                return Steps.WAIT
            if (!__optionsMatch(check))
                return Steps.FAIL
            Backend.sessions.stopGame(check.game)
            return Steps.ADVANCE
        case 5:
            return core.active === true || core.ready === true || __busy(core) ? Steps.WAIT : Steps.ADVANCE
        case 6:
            shell.navigate("settings")
            shell.navigate("library")
            return __selectInBrowser(launchGame) ? Steps.ADVANCE : Steps.FAIL
        case 7:
            // The choice outlives the details page it was made on.
            if (!__details(launchGame))
                return Steps.WAIT
            return __currentVariantKey() === check.key ? Steps.ADVANCE : Steps.FAIL
        case 8:
            return __prelaunchSettings()
        case 9: {
            if (shell.pendingSettingsEntry || __busy(core))
                return Steps.WAIT
            const page = shell.currentInputPage()
            if (__text(shell.settingsEntryError) !== "" || !page || page.objectName !== "gameToolsPage")
                return Steps.FAIL
            if (!__optionsMatch(check) || core.active === true)
                return Steps.FAIL
            shell.goBack()
            return Steps.ADVANCE
        }
        case 10:
            return __busy(core) || core.ready === true ? Steps.WAIT : Steps.ADVANCE
        case 11:
            return __currentVariantKey() === check.key && core.active !== true ? Steps.ADVANCE : Steps.FAIL
        }
        return Steps.FAIL
    }

    // Step 1: the first version other than the current one, chosen in the picker; what it should
    // bring is recorded with the backdrop that must not change.
    function __chooseOtherVersion() {
        const details = __details(launchGame)
        if (!details)
            return Steps.WAIT
        const picker = shell.findItem(details, "gameVersionPicker")
        if (!Steps.shown(picker) || picker.count < 2)
            return Steps.FAIL
        const current = __map(details.variant)
        const variants = Array.prototype.slice.call(details.variants || [])
        const chosen = variants.map(__map).find(variant => __text(variant.key) !== __text(current.key))
        if (!chosen)
            return Steps.FAIL
        const choices = Array.prototype.slice.call(picker.model || [])
        const index = choices.findIndex(choice => choice && choice.key === __text(chosen.key))
        if (index < 0)
            return Steps.FAIL
        const backdrop = shell.findItem(details, "gameBackdrop")
        state.viperLaunchCheck = { key: __text(chosen.key), game: __text(chosen.gameId), region: __text(chosen.region),
                                   configuration: __text(chosen.configuration),
                                   background: backdrop ? __text(backdrop.source) : "", time: SteadyClock.now() }
        Steps.choose(picker, index)
        return Steps.ADVANCE
    }

    // Step 8: another version of the same release chosen through the library, then its settings
    // opened before any launch: the entry hands the core that version's options first.
    function __prelaunchSettings() {
        const details = __details(launchGame)
        if (!details)
            return Steps.FAIL
        const launchId = __text(details.launchId)
        const current = __text(__map(details.variant).key)
        const variants = Array.prototype.slice.call(details.variants || []).map(__map)
        const chosen = variants.find(variant => __text(variant.gameId) === launchId && __text(variant.key) !== current)
        if (!chosen)
            return Steps.FAIL
        state.viperLaunchCheck = { key: __text(chosen.key), game: launchId, region: __text(chosen.region),
                                   configuration: __text(chosen.configuration), background: "", time: SteadyClock.now() }
        Backend.library.selectVariant(launchId, __text(chosen.key))
        // The game tools page is the page of the kind "tools".
        return shell.beginSettingsEntry("tools", launchId, "audio", "konami-viper") ? Steps.ADVANCE : Steps.FAIL
    }

    // ---- Viper and IGS settings routing --------------------------------------------------

    function viperSmokeStep(step) {
        const input = Backend.input
        const igs = Backend.igsCore
        if (!core || __text(shell.settingsEntryError) !== "" || __text(core.error) !== ""
                || (input && __text(input.coreError) !== ""))
            return Steps.FAIL
        const page = shell.currentInputPage()
        if ([1, 2, 4, 6, 8].indexOf(step) >= 0 && !page)
            return Steps.WAIT
        const modelBusy = !!input && input.busy === true
        switch (step) {
        case 0:
            if (__busy(core) || !__known(routingGame))
                return Steps.WAIT
            if (!Backend.cores || Backend.cores.runtimeForGame(routingGame) !== core)
                return Steps.FAIL
            shell.navigate("settings")
            shell.openSettings("system", "konami-viper")
            return Steps.ADVANCE
        case 1: {
            if (__busy(core))
                return Steps.WAIT
            const mode = find("coreWindowMode")
            if (page.objectName !== "coreSettingsPage" || page.gameCore !== core || !mode)
                return Steps.FAIL
            Steps.choose(mode, 1)
            return Steps.ADVANCE
        }
        case 2:
            if (__busy(core))
                return Steps.WAIT
            if (__map(page.values).startupFullscreen !== true)
                return Steps.FAIL
            shell.goBack()
            return Steps.ADVANCE
        case 3:
            if (page || __busy(core))
                return Steps.WAIT
            shell.openSettings("game-audio", routingGame)
            return Steps.ADVANCE
        case 4:
            if (__busy(core))
                return Steps.WAIT
            if (page.gameCore !== core || __map(core.snapshot).cardsSupported === true)
                return Steps.FAIL
            shell.goBack()
            return Steps.ADVANCE
        case 5:
            if (page || __busy(core))
                return Steps.WAIT
            return shell.openInput(routingGame) ? Steps.ADVANCE : Steps.FAIL
        case 6: {
            if (modelBusy)
                return Steps.WAIT
            const groups = Array.prototype.map.call(page.groups || [], group => typeof group === "object" && group !== null
                                                                              ? String(group.id) : String(group))
            const title = __text(__map(Backend.library.gameById(routingGame)).title)
            if (page.objectName !== "inputBindingPage" || groups.indexOf("p2") >= 0 || title === ""
                    || __text(input.title) !== title)
                return Steps.FAIL
            shell.goBack()
            return Steps.ADVANCE
        }
        case 7:
            if (page || modelBusy)
                return Steps.WAIT
            shell.openSettings("system", __igsConfigured() ? "igspc" : "konami-viper")
            return Steps.ADVANCE
        case 8:
            if (__busy(core) || __busy(igs))
                return Steps.WAIT
            if (__igsConfigured()) {
                if (page.gameCore !== igs || page.systemId !== "igspc")
                    return Steps.FAIL
            } else {
                const scale = find("viperScale")
                if (!scale || __text(scale.currentText) === "" || page.gameCore !== core)
                    return Steps.FAIL
            }
            shell.goBack()
            return Steps.ADVANCE
        case 9:
            return page || __busy(igs) ? Steps.WAIT : Steps.ADVANCE
        }
        return Steps.FAIL
    }

    function __igsConfigured() {
        return !!Backend.igsCore && Backend.igsCore.configured === true
    }
}
