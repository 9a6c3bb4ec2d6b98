import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// The shell's part of the binding editor scenarios against a real input service: keyboard capture
// with physical keys (the program types them after the capture steps), keep, discard and save of
// the leave prompt, a saved key that survives reopening and player 2's own cabinet zones; and the
// "Core unavailable" entry of a service that cannot open. A step returns 0 on a failed check, 1
// to go on and 2 to wait.
QtObject {
    id: root

    required property Item shell

    readonly property string game: "igspc.pm2008-m203cn"

    function __model() {
        return Backend.input
    }

    function __page() {
        return shell.currentInputPage()
    }

    function __editor() {
        const page = __page()
        return page ? page.editor : null
    }

    function __find(name) {
        return shell.findItem(shell, name)
    }

    function __warn(text) {
        console.warn("Core input UI: " + text)
    }

    function __prompt() {
        const page = __page()
        return !!page && page.confirmationVisible === true
    }

    // Clicking cabinet zones 1 to 6 selects each cabinet id in turn, with the draft clean.
    function __zonesSelect(prefix) {
        const model = __model()
        const editor = __editor()
        const diagram = __find("inputCabinetDiagram")
        const ids = editor ? editor.cabinetIds : []
        if (!diagram || ids.length !== 6)
            return false
        for (let zone = 1; zone <= 6; ++zone) {
            Steps.clickZone(diagram, zone)
            const id = String(model.selectedId)
            if (id !== String(ids[zone - 1]) || model.dirty === true || !id.startsWith(prefix))
                return false
        }
        return true
    }

    // The editor as the service opened it, and "blue1" with the expected key.
    function __check(key) {
        const model = __model()
        const page = __page()
        const editor = __editor()
        if (model.busy === true || !page || model.available !== true || !editor || !(editor.width > 0))
            return Steps.WAIT
        const devices = Array.prototype.slice.call(model.devices || [])
        if (devices.length > 0 || model.dirty === true) {
            __warn("devices=" + devices.length + ", dirty=" + (model.dirty === true))
            return Steps.FAIL
        }
        if (!shell.bindingToolbarValid(page) || !shell.inputRowsValid(page))
            return Steps.WAIT
        model.select("blue1")
        const diagram = __find("inputCabinetDiagram")
        const visible = Steps.shown(diagram)
        const zone = diagram ? diagram.selectedZone : 0
        if (editor.cabinetSupported !== true || !visible || zone !== 4) {
            __warn("cabinet supported=" + (editor.cabinetSupported === true) + ", visible=" + visible + ", zone=" + zone)
            return Steps.FAIL
        }
        if (!__zonesSelect(""))
            return Steps.FAIL
        model.select("blue1")
        if (String(model.selectedKey) !== key) {
            __warn("selected key=" + model.selectedKey)
            return Steps.FAIL
        }
        return Steps.ADVANCE
    }

    // Starts a capture of the selected action's first binding (or a new one when it has none).
    function __capture() {
        const model = __model()
        const hasBinding = Array.prototype.slice.call(model.selectedBindings || []).length > 0
        const target = __find(hasBinding ? "inputBinding:0" : "inputAppend")
        if (!Steps.shown(target) || target.enabled !== true || __find("corePhysicalKey"))
            return Steps.FAIL
        Steps.click(target)
        return model.listening === true ? Steps.ADVANCE : Steps.FAIL
    }

    function __captured(key) {
        const model = __model()
        if (model.busy === true)
            return Steps.WAIT
        if (model.listening === true || String(model.selectedKey) !== key)
            return Steps.FAIL
        shell.goBack()
        return Steps.ADVANCE
    }

    function __resolve(answer, dirtyAfter) {
        if (!__prompt())
            return Steps.FAIL
        __page().resolvePreview(answer)
        if (dirtyAfter !== undefined && (__model().dirty === true) !== dirtyAfter)
            return Steps.FAIL
        return Steps.ADVANCE
    }

    function __closed() {
        const model = __model()
        if (__page() || model.busy === true)
            return Steps.WAIT
        return model.dirty === true ? Steps.FAIL : Steps.ADVANCE
    }

    function coreInputSmokeStep(step) {
        const model = __model()
        if (!model || model.realCore !== true || String(model.coreError || "") !== "")
            return Steps.FAIL
        switch (step) {
        case 0:
        case 8:
        case 14:
            return shell.openInput(game) === true ? Steps.ADVANCE : Steps.FAIL
        case 1:
        case 9:
            return __check("F")
        case 15:
            return __check("H")
        case 2:
        case 10:
            return __capture()
        case 3:
        case 11:
            return __captured("H")
        case 4:
            return __resolve("keep", true)
        case 5:
            shell.goBack()
            return Steps.ADVANCE
        case 6:
        case 18:
            return __resolve("discard")
        case 7:
        case 13:
        case 19:
            return __closed()
        case 12:
            return __resolve("save")
        case 16:
            model.setGroup("p2")
            if (!__zonesSelect("p2-"))
                return Steps.FAIL
            model.setGroup("p2")
            if (String(model.group) !== "p2" || String(model.selectedKey) !== "")
                return Steps.FAIL
            return __capture()
        case 17:
            return __captured("D")
        }
        return Steps.FAIL
    }

    // A service that cannot open: the settings entry ends in "Core unavailable", never a page.
    function coreInputFailureSmokeStep(step) {
        const model = __model()
        if (step === 0)
            return shell.openInput(game) === true ? Steps.ADVANCE : Steps.FAIL
        if (step === 1) {
            if (shell.pendingSettingsEntry)
                return Steps.WAIT
            const dialog = shell.settingsEntryDialog
            if (__page() || !dialog || dialog.visible !== true || String(shell.settingsEntryError) === ""
                    || dialog.title !== qsTranslate("Orvanel", "Core unavailable") || !dialog.footer
                    || dialog.footer.visible !== true)
                return Steps.FAIL
            dialog.close()
            return Steps.ADVANCE
        }
        if (step === 2)
            return __page() || (model && model.busy === true) ? Steps.WAIT : Steps.ADVANCE
        return Steps.FAIL
    }
}
