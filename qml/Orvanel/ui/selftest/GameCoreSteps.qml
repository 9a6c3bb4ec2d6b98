import QtQuick
import Orvanel
import Orvanel.Models
import "StepUtilities.js" as Steps

// The step functions of the game-core scenarios on the IGS PC core: game settings, card readers,
// patches, core settings and the card editor ("--game-core-smoke-test"), the settings entry points
// ("--settings-nav-smoke-test") and the SD3 60 FPS patch ("--sd3-fps-smoke-test"). Each answers
// 0 (failed), 1 (done) or 2 (not yet); they wait for the core rather than fail while it works.
QtObject {
    id: root

    required property Item shell
    // Where the watch records live between the steps (selftest/SelfTestSteps.qml).
    required property QtObject state

    readonly property string pmGame: "igspc.pm2008-m203cn"
    readonly property string sd3Game: "igspc.sd3-m109cn"
    readonly property string pmPatch: "realPatch:pm2008-skip-warning-v1"
    readonly property string sd3Patch: "realPatch:sd3-60fps-v1"
    readonly property int pollMs: 2400

    readonly property var core: Backend.igsCore

    function find(name) {
        return shell.findItem(shell, name)
    }

    function __page() {
        return shell.currentInputPage()
    }

    function __map(value) {
        return value && typeof value === "object" ? value : {}
    }

    function __reader(slot) {
        const readers = __map(core ? core.snapshot : null).readers || []
        return __map(readers[slot])
    }

    function __busy() {
        return !core || core.busy === true || core.commandBusy === true
    }

    // A page is current and the core ready for it.
    function __pageReady() {
        return !!__page() && !!core && core.ready === true && !__busy()
    }

    function __homeCurrent() {
        return !!shell.currentPage && shell.currentPage.objectName === "settingsHomePage"
    }

    // An item of a dialog's content first, then anywhere in the shell.
    function __inDialog(page, name) {
        return shell.findItem(page ? page.confirmationContent : null, name) || find(name)
    }

    function __clickShown(name, page) {
        const control = page ? __inDialog(page, name) : find(name)
        if (!Steps.shown(control) || control.enabled !== true)
            return false
        Steps.click(control)
        return true
    }

    // ---- Game core ---------------------------------------------------------------------

    function gameCoreSmokeStep(step) {
        const free = [0, 10, 11, 15, 16, 17, 18, 27]
        if (free.indexOf(step) < 0 && !__pageReady())
            return Steps.WAIT
        const page = __page()
        switch (step) {
        case 0:
            if (__busy())
                return Steps.WAIT
            shell.openSettings("game-audio", pmGame)
            return Steps.ADVANCE
        case 1: {
            const volume = find("realVolume")
            if (page.settingsSection !== "audio" || find("realGameStart") || !volume)
                return Steps.FAIL
            Steps.slide(volume, 55)
            return Steps.ADVANCE
        }
        case 2:
            if (Number(__map(core.snapshot).volume) !== 55)
                return Steps.FAIL
            page.requestLeave({ kind: "settings", scope: "game-cards", scopeId: pmGame })
            return Steps.ADVANCE
        case 3:
            if (page.settingsSection !== "cards")
                return Steps.WAIT
            return __clickShown("realCardCreate0") ? Steps.ADVANCE : Steps.FAIL
        case 4:
            return __cardPolling(page)
        case 5:
            return __patchPolling(page)
        case 6:
        case 8:
            if (step === 8 && page.confirmationVisible === true)
                return Steps.WAIT // still closing
            if (step === 8 && page.dirty !== true)
                return Steps.FAIL
            shell.goBack()
            return Steps.ADVANCE
        case 7:
            if (page.confirmationVisible !== true)
                return Steps.FAIL
            return __clickShown("realPatchKeep", page) ? Steps.ADVANCE : Steps.FAIL
        case 9:
            return __clickShown("realPatchSave", page) ? Steps.ADVANCE : Steps.FAIL
        case 10:
            if (__page() || __busy())
                return Steps.WAIT
            shell.navigate("settings")
            return __homeCurrent() ? Steps.ADVANCE : Steps.FAIL
        case 11:
            shell.openSettings("system", "igspc")
            return Steps.ADVANCE
        case 12: {
            const mode = find("coreWindowMode")
            if (page.objectName !== "coreSettingsPage" || core.coreSettings !== true || find("realVolume") || !mode)
                return Steps.FAIL
            Steps.choose(mode, 1)
            return Steps.ADVANCE
        }
        case 13: {
            const output = find("coreOutput")
            if (__map(core.snapshot).startupFullscreen !== true || !output || output.count < 1)
                return Steps.FAIL
            core.setOutput("")
            return Steps.ADVANCE
        }
        case 14:
            shell.goBack()
            return Steps.ADVANCE
        case 15:
            if (__page() || __busy())
                return Steps.WAIT
            return __clickShown("openFrontendSettings") ? Steps.ADVANCE : Steps.FAIL
        case 16:
            return __frontendOnly(16) ? Steps.ADVANCE : Steps.FAIL
        case 17:
            shell.goBack()
            return __homeCurrent() ? Steps.ADVANCE : Steps.FAIL
        case 18:
            if (__busy())
                return Steps.WAIT
            shell.openSettings("game-cards", pmGame)
            state.toolsPollChecks = null
            return Steps.ADVANCE
        case 19:
            if (page.settingsSection !== "cards")
                return Steps.WAIT
            return __clickShown("realCardCreate0") ? Steps.ADVANCE : Steps.FAIL
        case 20:
            return __manualReaders()
        case 21:
            return __clickShown("realCardEdit0") ? Steps.ADVANCE : Steps.FAIL
        case 22: {
            if (page.objectName !== "cardEditorPage" || page.loading === true || page.built !== true)
                return Steps.WAIT
            const label = shell.findItem(page, "cardEditorLabel")
            if (!label || String(__map(page.document).card || "") === "")
                return Steps.FAIL
            Steps.edit(label, "Edited card", false)
            state.toolsPollChecks = { phase: "editor", start: SteadyClock.now(), editor: page, label: label,
                                      view: String(__map(page.document).view) }
            return Steps.ADVANCE
        }
        case 23: {
            const check = state.toolsPollChecks
            if (!check || check.editor !== page || page.visible !== true || page.dirty !== true
                    || page.labelDraft !== "Edited card" || String(__map(page.document).view) !== check.view
                    || shell.findItem(page, "cardEditorLabel") !== check.label)
                return Steps.FAIL
            return SteadyClock.now() - check.start < pollMs ? Steps.WAIT : Steps.ADVANCE
        }
        case 24:
            return __clickShown("cardEditorSave") ? Steps.ADVANCE : Steps.FAIL
        case 25: {
            const label = shell.findItem(page, "cardEditorLabel")
            if (String(core.error || "") !== "" || page.dirty === true || __map(page.document).label !== "Edited card"
                    || !label)
                return Steps.FAIL
            Steps.edit(label, "Unsaved card", false)
            page.requestClose(null)
            return page.confirming === true ? Steps.ADVANCE : Steps.FAIL
        }
        case 26:
            if (!__clickShown("cardEditorDiscard", page))
                return Steps.FAIL
            if (!__page() || __page().objectName !== "gameToolsPage")
                return Steps.FAIL
            shell.goBack()
            return Steps.ADVANCE
        case 27:
            return !__page() && !__busy() ? Steps.ADVANCE : Steps.WAIT
        }
        return Steps.FAIL
    }

    // Step 4: the picker of a created card keeps its popup, its delegates and its state while
    // the page polls the core.
    function __cardPolling(page) {
        const picker = find("realCardPicker0")
        const selected = String(__reader(0).selected || "")
        if (!picker || selected === "" || String(picker.currentValue) !== selected || find("gameToolsRefresh")) {
            console.warn("Card initial state", picker ? String(picker.currentValue) : "missing",
                         JSON.stringify(core.snapshot), page.settingsSection)
            return Steps.FAIL
        }
        let check = state.toolsPollChecks
        if (!check || check.phase !== "cards") {
            check = { phase: "cards", watch: true, start: SteadyClock.now(), picker: picker, disabled: 0, models: 0,
                      closed: 0, delegate: null }
            state.toolsPollChecks = check
            picker.enabledChanged.connect(function() {
                if (check.watch && picker.enabled === false)
                    check.disabled += 1
            })
            picker.modelChanged.connect(function() {
                if (check.watch)
                    check.models += 1
            })
            picker.popup.closed.connect(function() {
                if (check.watch)
                    check.closed += 1
            })
            picker.popup.open()
            return Steps.WAIT
        }
        if (check.picker !== picker || check.disabled !== 0 || check.models !== 0 || check.closed !== 0
                || picker.popup.visible !== true) {
            console.warn("Card polling stability", check.disabled, check.models, check.closed)
            return Steps.FAIL
        }
        const first = Steps.firstDelegate(picker.popup)
        if (!first || (check.delegate !== null && check.delegate !== first)) {
            console.warn("Card popup delegate", first ? "replaced" : "missing")
            return Steps.FAIL
        }
        check.delegate = first
        if (SteadyClock.now() - check.start < pollMs)
            return Steps.WAIT
        check.watch = false
        picker.popup.close()
        page.requestLeave({ kind: "settings", scope: "game-patches", scopeId: pmGame })
        return Steps.ADVANCE
    }

    // Step 5: a checked, focused patch toggle and the page's draft survive the polling.
    function __patchPolling(page) {
        if (page.settingsSection !== "patches")
            return Steps.WAIT
        const toggle = find(pmPatch)
        if (!toggle || find("gameToolsRefresh"))
            return Steps.FAIL
        let check = state.toolsPollChecks
        if (!check || check.phase !== "patches") {
            Steps.toggle(toggle, true)
            Steps.focusBy(toggle, true)
            check = { phase: "patches", watch: true, start: SteadyClock.now(), toggle: toggle, models: 0, disabled: 0,
                      draft: JSON.stringify(page.patchDraft) }
            state.toolsPollChecks = check
            page.patchModelChanged.connect(function() {
                if (check.watch)
                    check.models += 1
            })
            toggle.enabledChanged.connect(function() {
                if (check.watch && toggle.enabled === false)
                    check.disabled += 1
            })
            return Steps.WAIT
        }
        if (check.toggle !== toggle || check.models !== 0 || check.disabled !== 0 || toggle.activeFocus !== true
                || toggle.checked !== true || page.dirty !== true || JSON.stringify(page.patchDraft) !== check.draft)
            return Steps.FAIL
        if (SteadyClock.now() - check.start < pollMs)
            return Steps.WAIT
        check.watch = false
        return Steps.ADVANCE
    }

    // Step 20: re-choosing the card keeps it, "no card" ejects it, choosing it again brings it
    // back; the second reader stays empty throughout.
    function __manualReaders() {
        const picker = find("realCardPicker0")
        if (!picker || !find("realCardPicker1") || String(core.error || "") !== ""
                || String(__reader(1).selected || "") !== "")
            return Steps.FAIL
        let check = state.toolsPollChecks
        if (!check || check.phase !== "manual") {
            check = { phase: "manual", stage: 1, card: String(picker.currentValue), index: picker.currentIndex }
            state.toolsPollChecks = check
            Steps.choose(picker, check.index)
            return Steps.WAIT
        }
        const selected = String(__reader(0).selected || "")
        switch (check.stage) {
        case 1:
            if (String(picker.currentValue) !== check.card)
                return Steps.FAIL
            check.stage = 2
            Steps.choose(picker, 0)
            return Steps.WAIT
        case 2:
            if (selected !== "")
                return Steps.FAIL
            check.stage = 3
            Steps.choose(picker, check.index)
            return Steps.WAIT
        }
        return selected === check.card ? Steps.ADVANCE : Steps.FAIL
    }

    // The frontend-only settings: the one category "Interface" with the given number of rows.
    function __frontendOnly(rows) {
        const settings = Backend.settings
        if (!settings)
            return false
        const categories = Array.prototype.slice.call(settings.availableCategories || [])
        return settings.rowCount() === rows && categories.length === 1 && String(categories[0]) === "Interface"
    }

    // ---- Settings navigation -----------------------------------------------------------

    function settingsNavSmokeStep(step) {
        const configured = !!core && core.configured === true
        switch (step) {
        case 0: {
            if (configured && core.busy === true)
                return Steps.WAIT
            shell.navigate("library")
            const browser = find("libraryBrowser")
            if (!browser || typeof browser.selectGame !== "function")
                return Steps.FAIL
            browser.selectGame(pmGame)
            return Steps.ADVANCE
        }
        case 1:
            return __clickShown("configureGameButton") ? Steps.ADVANCE : Steps.FAIL
        case 2: {
            const popup = __settingsPopup()
            return popup && popup.visible === true && shell.pageStackDepth() === 1 ? Steps.ADVANCE : Steps.FAIL
        }
        case 3: {
            const popup = __settingsPopup()
            const input = popup ? __action(popup, "gameSetting:input") : null
            const audio = popup ? __action(popup, "gameSetting:audio") : null
            if (!input || !audio || input.enabled !== true || (audio.enabled === true) !== configured)
                return Steps.FAIL
            input.trigger()
            popup.close()
            return Steps.ADVANCE
        }
        case 4: {
            const page = __page()
            if (!page || page.objectName !== "inputBindingPage")
                return Steps.FAIL
            if (Backend.input && Backend.input.busy === true)
                return Steps.WAIT
            shell.goBack()
            return Steps.ADVANCE
        }
        case 5:
            if (__page())
                return Steps.WAIT
            if (shell.pageStackDepth() !== 1)
                return Steps.FAIL
            shell.navigate("settings")
            return Steps.ADVANCE
        case 6: {
            if (!__homeCurrent())
                return Steps.FAIL
            const cores = Backend.cores && Backend.cores.settingsCores ? Backend.cores.settingsCores.length : 0
            if (cores !== (configured ? 1 : 0))
                return Steps.FAIL
            return __clickShown("openFrontendSettings") ? Steps.ADVANCE : Steps.FAIL
        }
        case 7: {
            if (!__frontendOnly(16) || !find("statisticsSettings") || find("settingInput:audio.volume"))
                return Steps.FAIL
            const keys = ["interface.theme", "general.language", "interface.minimizeOnGameEntry", "interface.closeAction"]
            return keys.every(key => !!find("settingInput:" + key)) ? Steps.ADVANCE : Steps.FAIL
        }
        case 8:
            shell.goBack()
            return __homeCurrent() ? Steps.ADVANCE : Steps.FAIL
        }
        return Steps.FAIL
    }

    function __settingsPopup() {
        const details = find("gameDetailsPage")
        return details ? details.settingsPopup : null
    }

    // A menu's entry by the name of its action.
    function __action(menu, name) {
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry && entry.action && entry.action.objectName === name)
                return entry.action
        }
        return null
    }

    // ---- SD3 60 FPS patch --------------------------------------------------------------

    function sd3FpsSmokeStep(step) {
        if (step % 4 === 0) {
            if (__busy() || __page())
                return Steps.WAIT
            shell.openSettings("game-patches", sd3Game)
            return Steps.ADVANCE
        }
        if (step % 4 === 3)
            return !__page() && !__busy() ? Steps.ADVANCE : Steps.WAIT
        if (!__pageReady())
            return Steps.WAIT
        const page = __page()
        const toggle = find(sd3Patch)
        if (!toggle || page.settingsSection !== "patches" || toggle.text !== I18n.t("Unlock 60 FPS"))
            return Steps.FAIL
        switch (step) {
        case 1:
        case 5:
        case 9:
            if (toggle.checked !== (step === 9) || page.dirty === true)
                return Steps.FAIL
            Steps.toggle(toggle, !toggle.checked)
            if (page.dirty !== true)
                return Steps.FAIL
            shell.goBack()
            return page.confirmationVisible === true ? Steps.ADVANCE : Steps.FAIL
        case 2:
            return __clickShown("realPatchDiscard", page) ? Steps.ADVANCE : Steps.FAIL
        case 6:
        case 10:
            return __clickShown("realPatchSave", page) ? Steps.ADVANCE : Steps.FAIL
        case 13:
            return toggle.checked !== true && page.dirty !== true ? Steps.ADVANCE : Steps.FAIL
        case 14:
            shell.goBack()
            return Steps.ADVANCE
        }
        return Steps.FAIL
    }
}
