import QtQuick
import Orvanel
import Orvanel.Models
import "StepUtilities.js" as Steps

// The step functions of the Viper core's settings scenarios: controls that keep their popups,
// focus and queued choices while the core is polled ("--settings-poll-smoke-test") and the linked
// cabinets of a racing game, kept across a reopening ("--viper-link-ui-smoke-test"). Each answers
// 0 (failed), 1 (done) or 2 (not yet); they wait for the core rather than fail while it works.
QtObject {
    id: root

    required property Item shell
    // Where the watch records live between the steps (selftest/SelfTestSteps.qml).
    required property QtObject state

    readonly property string pollGame: "konami-viper.xtrial"
    readonly property string plainGame: "konami-viper.jpark3"
    readonly property string linkGame: "konami-viper.gticlub2"
    readonly property int groupWatchMs: 1800

    readonly property var core: Backend.viperCore
    readonly property var model: Backend.input

    function __page() {
        return shell.currentInputPage()
    }

    function __inPage(name) {
        const page = __page()
        return page ? shell.findItem(page, name) : null
    }

    function __map(value) {
        return value && typeof value === "object" ? value : {}
    }

    function __options() {
        return __map(__map(core ? core.snapshot : null).nativeOptions)
    }

    function __busy() {
        return !core || core.busy === true || core.commandBusy === true
    }

    function __modelBusy() {
        return !!model && model.busy === true
    }

    function __known(game) {
        return !!Backend.library && __map(Backend.library.gameById(game)).id === game
    }

    // The entry's error shows, or the client reports one.
    function __failed() {
        return String(shell.settingsEntryError || "") !== "" || (!!core && String(core.error || "") !== "")
    }

    // The game tools page of `section` is current for the game and the core ready for it.
    function __toolsReady(game, section) {
        const page = __page()
        return !!page && page.objectName === "gameToolsPage" && page.gameId === game && page.settingsSection === section
               && page.closingCore !== true && !shell.pendingSettingsEntry && !!core && core.ready === true
    }

    function __coreSettingsReady() {
        const page = __page()
        return !!page && page.objectName === "coreSettingsPage" && !shell.pendingSettingsEntry && !!core
               && core.ready === true
    }

    // The input binding page is current for the game and its model idle and loaded.
    function __inputReady(game) {
        const page = __page()
        return !!page && page.objectName === "inputBindingPage" && page.gameId === game && !!model
               && model.busy !== true && model.available === true
    }

    function __click(name) {
        const control = __inPage(name)
        if (!Steps.shown(control))
            return false
        Steps.click(control)
        return true
    }

    function __hasGroup(groups, id) {
        return Array.prototype.some.call(groups || [], group => String(__map(group).id) === id)
    }

    // A watch of a control under polling; it begins only once the core is idle, so that a
    // control the last command brings has arrived.
    function __watch(name, key, forceQueries) {
        const check = state.settingsPollCheck
        if ((!check || check.key !== key) && __busy())
            return Steps.WAIT
        return shell.watchSettingsPolling(__inPage(name), core, key, forceQueries === true)
    }

    // ---- Settings polling --------------------------------------------------------------

    function settingsPollSmokeStep(step) {
        if (__failed())
            return Steps.FAIL
        switch (step) {
        case 0:
            if (__busy() || !__known(pollGame))
                return Steps.WAIT
            shell.openSettings("game-native", pollGame)
            return Steps.ADVANCE
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            if (!__toolsReady(pollGame, "native"))
                return Steps.WAIT
            break
        case 8:
        case 9:
            if (!__toolsReady(pollGame, "audio"))
                return Steps.WAIT
            break
        case 10:
        case 11:
        case 12:
            if (!__coreSettingsReady())
                return Steps.WAIT
            break
        }
        const page = __page()
        switch (step) {
        case 1:
            return !__inPage("nativeRegion") && !__inPage("nativeConfiguration") && page.hasNativeSettings === true
                    ? Steps.ADVANCE : Steps.FAIL
        case 2: {
            // Both games must be known: an unknown one would pass for one without cabinet settings.
            const linked = __map(Backend.library.gameById(pollGame))
            const plain = __map(Backend.library.gameById(plainGame))
            return linked.cabinetSettingsSupported === true && plain.id === plainGame
                    && plain.cabinetSettingsSupported !== true ? Steps.ADVANCE : Steps.FAIL
        }
        case 3:
            if (__busy())
                return Steps.WAIT
            return __click("linkedCabinets:2") ? Steps.ADVANCE : Steps.FAIL
        case 4:
            return __watch("linkedCabinetId:0", "cabinet-id", false)
        case 5:
            if (__busy())
                return Steps.WAIT
            // The choice comes while the refresh is under way; it must not be lost.
            core.refresh()
            return __click("linkedCabinets:3") ? Steps.ADVANCE : Steps.FAIL
        case 6:
            if (__busy())
                return Steps.WAIT
            return Number(page.nativeOptions.linkedCabinets) === 3 ? Steps.ADVANCE : Steps.FAIL
        case 7:
            if (__busy())
                return Steps.WAIT
            shell.openSettings("game-audio", pollGame)
            return Steps.ADVANCE
        case 8:
            return __watch("viperAudioStretch", "audio", false)
        case 9:
            if (__busy())
                return Steps.WAIT
            shell.openSettings("system", "konami-viper")
            return Steps.ADVANCE
        case 10:
            return __watch("coreOutput", "output", true)
        case 11:
            return __watch("viperScale", "scale", true)
        case 12:
            if (__busy())
                return Steps.WAIT
            shell.goBack()
            return Steps.ADVANCE
        case 13:
            if (__page() || __busy())
                return Steps.WAIT
            return shell.openInput(pollGame) ? Steps.ADVANCE : Steps.FAIL
        case 14:
            return __groupPickerOpen()
        case 15:
            return __groupPickerStable()
        case 16:
            return !__page() && !__modelBusy() && !__busy() ? Steps.ADVANCE : Steps.WAIT
        }
        return Steps.FAIL
    }

    // Step 14: the compact overlay's group picker, opened over a surface of overlay size.
    function __groupPickerOpen() {
        if (!__inputReady(pollGame))
            return Steps.WAIT
        const surface = __inPage("inputBindingSurface")
        const picker = __inPage("inputGroupPicker")
        if (!surface || !picker || picker.count < 2)
            return Steps.FAIL
        surface.anchors.fill = undefined
        surface.width = 620
        surface.height = 620
        surface.overlayMode = true
        const check = { key: "input-groups", start: SteadyClock.now(), watch: true, models: 0, closed: 0, picker: picker,
                        delegate: null, notifications: 0 }
        state.settingsPollCheck = check
        picker.modelChanged.connect(function() {
            if (check.watch)
                check.models += 1
        })
        picker.popup.closed.connect(function() {
            if (check.watch)
                check.closed += 1
        })
        picker.popup.open()
        return Steps.ADVANCE
    }

    // Step 15: the picker's popup, its model and first delegate survive the model's change
    // notifications; then the surface goes back to the page and the page is left.
    function __groupPickerStable() {
        const check = state.settingsPollCheck
        const picker = check ? check.picker : null
        if (!check || check.key !== "input-groups" || !picker || picker.popup.visible !== true
                || picker.enabled !== true || check.models !== 0 || check.closed !== 0) {
            console.warn("Settings poll disruption", "input-groups", check ? check.models : -1,
                         check ? check.closed : -1)
            return Steps.FAIL
        }
        const first = Steps.firstDelegate(picker.popup)
        if (!first)
            return Steps.WAIT
        if (check.delegate === null)
            check.delegate = first
        else if (check.delegate !== first)
            return Steps.FAIL
        if (SteadyClock.now() - check.start < groupWatchMs) {
            check.notifications += 1
            model.changed()
            return Steps.WAIT
        }
        if (check.notifications < 3)
            return Steps.FAIL
        check.watch = false
        picker.popup.close()
        const surface = __inPage("inputBindingSurface")
        if (!surface)
            return Steps.FAIL
        surface.overlayMode = false
        surface.anchors.fill = surface.parent
        shell.goBack()
        return Steps.ADVANCE
    }

    // ---- Linked cabinets ---------------------------------------------------------------

    function viperLinkSmokeStep(step) {
        if (__failed() || (!!model && String(model.coreError || "") !== ""))
            return Steps.FAIL
        if (step === 0) {
            if (__busy() || !__known(linkGame))
                return Steps.WAIT
            shell.openSettings("game-native", linkGame)
            return Steps.ADVANCE
        }
        if (__busy() || __modelBusy())
            return Steps.WAIT
        const options = __options()
        const ids = Array.prototype.slice.call(options.cabinetIds || [])
        switch (step) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 9:
            if (!__toolsReady(linkGame, "native"))
                return Steps.WAIT
            break
        case 7:
            if (!__inputReady(linkGame))
                return Steps.WAIT
            break
        case 5:
        case 10:
            if (!__page())
                return Steps.WAIT
            break
        }
        switch (step) {
        case 1:
            return __click("linkedCabinets:4") ? Steps.ADVANCE : Steps.FAIL
        case 2: {
            const first = __inPage("linkedCabinetId:0")
            if (Number(options.boards) !== 4 || !first || first.count < 4)
                return Steps.FAIL
            Steps.choose(first, 3)
            return Steps.ADVANCE
        }
        case 3:
            if (ids[0] !== 4 || ids[3] !== 1)
                return Steps.FAIL
            return __click("cabinetDisplay:separate") ? Steps.ADVANCE : Steps.FAIL
        case 4:
            return options.separateWindows === true ? Steps.ADVANCE : Steps.FAIL
        case 5:
        case 7:
        case 10:
            if (step === 7 && !__hasGroup(__page().groups, "p4"))
                return Steps.FAIL
            shell.goBack()
            return Steps.ADVANCE
        case 6:
            if (__page())
                return Steps.WAIT
            return shell.openInput(linkGame) ? Steps.ADVANCE : Steps.FAIL
        case 8:
            if (__page())
                return Steps.WAIT
            shell.openSettings("game-native", linkGame)
            return Steps.ADVANCE
        case 9:
            return Number(options.linkedCabinets) === 4 && ids[0] === 4 && options.separateWindows === true
                    ? Steps.ADVANCE : Steps.FAIL
        case 11:
            return __page() ? Steps.WAIT : Steps.ADVANCE
        }
        return Steps.FAIL
    }
}
