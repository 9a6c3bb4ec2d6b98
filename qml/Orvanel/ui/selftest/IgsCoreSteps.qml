import QtQuick
import Orvanel
import Orvanel.Models
import "StepUtilities.js" as Steps

// Two more of the game-core scenarios on the IGS PC core: the core settings page holding still
// while the core reports of its own accord, then its start-up window and automatic output
// ("--core-refresh-smoke-test"); and the SD1 game's view mode and its two driving cabinets in the
// binding editor, with a key of player 2 saved and read back ("--sd1-ui-smoke-test"). Each step
// answers 0 (failed), 1 (done) or 2 (not yet); they wait for the core rather than fail while it
// works.
QtObject {
    id: root

    required property Item shell
    // Where the watch records live between the steps (selftest/SelfTestSteps.qml).
    required property QtObject state

    readonly property string sd1Game: "igspc.sd1-m112cn"
    // How long the output popup is watched, and how long the SD1 bindings rest before their image.
    readonly property int refreshWatchMs: 3500
    readonly property int sd1SettleMs: 400
    // The keyboard usage of the key "H".
    readonly property int keyH: 11

    readonly property var core: Backend.igsCore

    function find(name) {
        return shell.findItem(shell, name)
    }

    function __page() {
        return shell.currentInputPage()
    }

    function __snapshot() {
        const snapshot = core ? core.snapshot : null
        return snapshot && typeof snapshot === "object" ? snapshot : {}
    }

    function __busy() {
        return !core || core.busy === true || core.commandBusy === true
    }

    // A page is current and its push has finished: until then the page is not wholly shown.
    function __pageSettled() {
        return !!__page() && !shell.pageStackBusy()
    }

    function __coreError() {
        return !!core && String(core.error || "") !== ""
    }

    // ---- Core refresh ------------------------------------------------------------------

    function coreRefreshSmokeStep(step) {
        const flash = state.entryFlashChecks
        if (step > 0 && (!flash || flash.falseErrors > 0)) {
            console.warn("Core refresh: the settings entry showed \"Core unavailable\" without an error")
            return Steps.FAIL
        }
        if (step === 0) {
            if (__busy())
                return Steps.WAIT
            __watchEntryDialog()
            shell.navigate("settings")
            shell.openSettings("system", "igspc")
            return Steps.ADVANCE
        }
        if (step === 8) {
            if (__page() || __busy())
                return Steps.WAIT
            flash.watch = false
            return Steps.ADVANCE
        }

        const page = __page()
        if (!__pageSettled() || !core || core.ready !== true)
            return Steps.WAIT
        const output = find("coreOutput")
        const mode = find("coreWindowMode")
        if (__coreError() || page.objectName !== "coreSettingsPage" || !output || !mode)
            return Steps.FAIL
        if (step >= 3 && __busy())
            return Steps.WAIT
        const check = state.coreRefreshChecks
        switch (step) {
        case 1:
            if (__busy())
                return Steps.WAIT
            __watchOutputs(output, mode)
            return Steps.ADVANCE
        case 2:
            return __outputsHold(output, mode)
        case 3:
            if (!check)
                return Steps.FAIL
            check.watch = false
            output.popup.close()
            Steps.choose(mode, check.fullscreen ? 0 : 1)
            return Steps.ADVANCE
        case 4: {
            const automatic = __automaticOutput(output)
            if (!check || (__snapshot().startupFullscreen === true) === check.fullscreen || automatic < 0)
                return Steps.FAIL
            Steps.choose(output, automatic)
            return Steps.ADVANCE
        }
        case 5:
            if (String(__snapshot().selectedOutput) !== "")
                return Steps.FAIL
            core.refreshOutputs()
            return Steps.ADVANCE
        case 6:
            return output.count > 0 && String(output.currentValue) === "" ? Steps.ADVANCE : Steps.FAIL
        case 7:
            shell.goBack()
            return Steps.ADVANCE
        }
        return Steps.FAIL
    }

    // Counts every look of the settings entry dialog that says "Core unavailable" while no error
    // is set. The dialog is made when it first opens, so the watch also follows its creation.
    function __watchEntryDialog() {
        const check = { watch: true, falseErrors: 0 }
        state.entryFlashChecks = check
        const look = function() {
            const dialog = shell.settingsEntryDialog
            if (check.watch && dialog && dialog.visible === true && String(shell.settingsEntryError || "") === ""
                    && dialog.title === qsTranslate("Orvanel", "Core unavailable"))
                check.falseErrors += 1
        }
        let watched = null
        const attach = function() {
            const dialog = shell.settingsEntryDialog
            if (!dialog || dialog === watched)
                return
            watched = dialog
            dialog.titleChanged.connect(look)
            dialog.visibleChanged.connect(look)
            look()
        }
        shell.settingsEntryDialogChanged.connect(attach)
        attach()
    }

    // Step 1: the output popup opens under a watch of both combo boxes and of the core's reports.
    function __watchOutputs(output, mode) {
        const check = { watch: true, disabled: 0, models: 0, closed: 0, events: 0, start: SteadyClock.now(),
                        fullscreen: __snapshot().startupFullscreen === true, delegate: null }
        state.coreRefreshChecks = check
        for (const combo of [output, mode]) {
            combo.enabledChanged.connect(function() {
                if (check.watch && combo.enabled === false)
                    check.disabled += 1
            })
        }
        output.modelChanged.connect(function() {
            if (check.watch)
                check.models += 1
        })
        output.popup.closed.connect(function() {
            if (check.watch)
                check.closed += 1
        })
        core.changed.connect(function() {
            if (check.watch)
                check.events += 1
        })
        output.popup.open()
    }

    // Step 2: while the core reports, the popup stays open with the same rows, both combo boxes
    // stay enabled and the window mode keeps showing the saved flag.
    function __outputsHold(output, mode) {
        const check = state.coreRefreshChecks
        if (!check)
            return Steps.FAIL
        const elapsed = SteadyClock.now() - check.start
        const first = Steps.firstDelegate(output.popup)
        if (__busy() || output.popup.visible !== true || output.enabled !== true || mode.enabled !== true
                || check.disabled !== 0 || check.models !== 0 || check.closed !== 0
                || (check.delegate !== null && first !== check.delegate) || (mode.currentIndex === 1) !== check.fullscreen) {
            console.warn("Core refresh disruption", "busy=" + __busy(), "open=" + (output.popup.visible === true),
                         "disabled=" + check.disabled, "models=" + check.models, "closed=" + check.closed,
                         "delegate=" + (first ? (check.delegate === null || first === check.delegate ? "same" : "replaced") : "missing"),
                         "mode=" + mode.currentIndex)
            return Steps.FAIL
        }
        // The list makes its rows once the popup is shown; until then there is nothing to keep.
        if (!first)
            return elapsed < refreshWatchMs ? Steps.WAIT : Steps.FAIL
        check.delegate = first
        if (elapsed < refreshWatchMs)
            return Steps.WAIT
        if (check.events < 3) {
            console.warn("Core refresh: only " + check.events + " reports of the core arrived")
            return Steps.FAIL
        }
        return Steps.ADVANCE
    }

    // The entry of the automatic output (the empty id), or -1.
    function __automaticOutput(output) {
        const outputs = Array.prototype.slice.call(output.model || [])
        return outputs.findIndex(entry => !!entry && String(entry.id) === "")
    }

    // ---- SD1 ---------------------------------------------------------------------------

    function sd1SmokeStep(step) {
        const model = Backend.input
        if (__coreError() || !model || (model.realCore === true && String(model.coreError || "") !== ""))
            return Steps.FAIL
        switch (step) {
        case 0: {
            const game = Backend.library ? Backend.library.gameById(sd1Game) : null
            if (!game || String(game.id || "") !== sd1Game || game.placeholder === true || __busy())
                return Steps.WAIT
            state.sd1InputReadyAt = 0
            shell.openSettings("game-display", sd1Game)
            return Steps.ADVANCE
        }
        case 1: {
            if (!__pageSettled() || !core || core.ready !== true || __busy())
                return Steps.WAIT
            const view = find("sd1ViewMode")
            if (!Steps.shown(view) || view.enabled !== true || view.count !== 4 || __snapshot().sd1ViewSupported !== true)
                return Steps.FAIL
            Steps.choose(view, 3)
            return Steps.ADVANCE
        }
        case 2:
            if (__busy())
                return Steps.WAIT
            return Number(__snapshot().sd1View) === 3 ? Steps.ADVANCE : Steps.FAIL
        case 3:
            shell.goBack()
            return Steps.ADVANCE
        case 4:
        case 8:
            if (__busy() || __page() || model.busy === true)
                return Steps.WAIT
            return shell.openInput(sd1Game) === true ? Steps.ADVANCE : Steps.FAIL
        case 5:
            if (!__editorReady(model))
                return Steps.WAIT
            return __sd1Bindings(model)
        case 6:
            if (model.busy === true)
                return Steps.WAIT
            if (!__selectIn(model, "p2", "start2") || model.setPhysicalKey(keyH) !== true)
                return Steps.FAIL
            shell.goBack()
            return Steps.ADVANCE
        case 7: {
            const page = __page()
            if (!page || page.confirmationVisible !== true || model.busy === true)
                return Steps.WAIT
            page.resolvePreview("save")
            return Steps.ADVANCE
        }
        case 9:
            if (!__editorReady(model))
                return Steps.WAIT
            if (!__selectIn(model, "p2", "start2") || String(model.selectedKey) !== "H") {
                console.warn("SD1 input: start2 reads", model.selectedKey)
                return Steps.FAIL
            }
            shell.goBack()
            return Steps.ADVANCE
        case 10:
            return !__page() && model.busy !== true && !__busy() ? Steps.ADVANCE : Steps.WAIT
        }
        return Steps.FAIL
    }

    function __editorReady(model) {
        const page = __page()
        return __pageSettled() && page.objectName === "inputBindingPage" && model.available === true && model.busy !== true
               && !!page.editor && page.editor.width > 0
    }

    function __selectIn(model, group, id) {
        model.setGroup(group)
        model.select(id)
        return String(model.group) === group && String(model.selectedId) === id
    }

    // The rows of a group as {id, name}; null when the model has no such group.
    function __rows(model, group) {
        model.setGroup(group)
        if (String(model.group) !== group)
            return null
        return Array.prototype.map.call(model.rows || [], row => ({ id: String(row.id), name: String(row.name) }))
    }

    function __coin(row) {
        return row.id.indexOf("coin") >= 0
    }

    // Step 5: the cabinet's two coins, eight actions a player with one steering action each, and
    // the buttons beside each wheel on the diagram's places for them. The first time it all holds
    // the bindings scroll to their end; the step ends once they have rested there.
    function __sd1Bindings(model) {
        if (state.sd1InputReadyAt > 0)
            return SteadyClock.now() - state.sd1InputReadyAt >= sd1SettleMs ? Steps.ADVANCE : Steps.WAIT
        const editor = __page().editor
        const fault = __sd1Fault(model, editor)
        if (fault !== "") {
            console.warn("SD1 input: " + fault)
            return Steps.FAIL
        }
        state.sd1InputReadyAt = SteadyClock.now()
        Steps.scrollBindingsToEnd(editor, find)
        return Steps.WAIT
    }

    // What breaks the SD1 cabinet in the editor, or an empty text.
    function __sd1Fault(model, editor) {
        const cabinet = __rows(model, "cabinet")
        const coins = cabinet ? cabinet.filter(__coin) : []
        if (coins.length !== 2 || coins.map(row => row.id).sort().join(",") !== "coin,p2-coin"
                || coins[0].name === coins[1].name)
            return "cabinet coins " + JSON.stringify(coins)
        const p1 = __rows(model, "p1")
        if (!p1 || p1.length !== 8 || p1.some(__coin))
            return "player 1 rows " + JSON.stringify(p1)
        const p2 = __rows(model, "p2")
        if (!p2 || p2.length !== p1.length || p2.some(__coin)
                || p2.some(row => row.id.endsWith("_axis") || row.id.indexOf("steer-left") >= 0
                           || row.id.indexOf("steer-right") >= 0))
            return "player 2 rows " + JSON.stringify(p2)

        model.select("p2-steering")
        const details = Array.prototype.slice.call(model.bindingDetails || [])
        const outputs = details.map(binding => Number(binding.output)).sort((a, b) => a - b).join(",")
        if (String(model.selectedId) !== "p2-steering" || model.selectedKind !== 1 || details.length !== 2
                || !details.every(binding => binding.directional === true) || outputs !== "-1,1")
            return "p2-steering kind " + model.selectedKind + ", outputs " + outputs
        if (editor.cabinetFamily !== "sd1" || editor.cabinetSupported !== true || !Steps.shown(find("inputCabinetDiagram")))
            return "cabinet " + editor.cabinetFamily + ", supported " + (editor.cabinetSupported === true)
        const ids = p2.map(row => row.id)
        if (!["p2-steering", "p2-gas", "p2-brake", "start2"].every(id => ids.indexOf(id) >= 0))
            return "player 2 lacks a driving action: " + ids.join(",")

        for (const prefix of ["", "p2-"]) {
            const fault = __menuZones(model, editor, prefix)
            if (fault !== "")
                return fault
        }
        return model.dirty === true ? "the checks left an edit" : ""
    }

    // The button left of the wheel is zones 4 and 5, the right one zone 13; the menu buttons of
    // the newer wheel (zones 8 to 11) are gone.
    function __menuZones(model, editor, prefix) {
        const left = prefix + "menu-left"
        const right = prefix + "menu-right"
        if (!__selectIn(model, prefix === "" ? "p1" : "p2", left))
            return "no " + left
        const diagram = find("inputCabinetDiagram")
        if (!Steps.shown(diagram))
            return "no diagram for " + left
        for (const zone of [4, 5]) {
            Steps.clickZone(diagram, zone)
            if (String(model.selectedId) !== left)
                return "zone " + zone + " selected " + model.selectedId
        }
        const ids = Array.prototype.map.call(editor.cabinetIds || [], String)
        if (ids[3] !== left || ids[4] !== left)
            return "cabinet ids " + ids.join(",")
        Steps.clickZone(diagram, 13)
        if (String(model.selectedId) !== right || ids[12] !== right)
            return "zone 13 selected " + model.selectedId + ", cabinet ids " + ids.join(",")
        if ([7, 8, 9, 10].some(index => ids[index] !== ""))
            return "menu buttons on the diagram: " + ids.join(",")
        return ""
    }
}
