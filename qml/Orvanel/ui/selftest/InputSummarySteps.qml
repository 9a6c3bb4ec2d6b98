import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// The shell's part of the input summary scenario on the light-gun game "Police 911 2": the shared
// aim and position cards of the editor, the aim dialog with its crosshair dialog and test window
// in the editor's own window (also when the editor floats), cancelling and applying, and a
// position clear that waits for apply. A step returns 0 on a failed check, 1 to go on and 2 to
// wait.
QtObject {
    id: root

    required property Item shell
    required property QtObject inputPage
    // The shell's state holder: `inputSummaryChecks` keeps what step 1 recorded.
    required property QtObject state

    readonly property string game: "konami-viper.p9112-japan"
    readonly property string privateSource: "Orvanel private"

    function __model() {
        return Backend.input
    }

    function __editor() {
        const page = shell.currentInputPage()
        return page ? page.editor : null
    }

    function __find(item, name) {
        return item ? shell.findItem(item, name) : null
    }

    function __checks() {
        return state.inputSummaryChecks || ({})
    }

    function __remember(key, value) {
        const checks = Object.assign({}, __checks())
        checks[key] = value
        state.inputSummaryChecks = checks
    }

    function __windowOf(dialog) {
        const content = dialog ? dialog.contentItem : null
        return content ? content.Window.window : null
    }

    function __aimJson() {
        return JSON.stringify(__model().aimConfiguration)
    }

    function __crosshair() {
        const library = Backend.crosshairs
        return library ? library.gameProfile(game, 1) : ({})
    }

    function __sourceName() {
        const position = __model().positionConfiguration || ({})
        return String(position.sourceName || "")
    }

    // The index of the first entry whose name starts with the private fixture's name, or -1.
    function __privateIndex(entries) {
        const list = entries || []
        for (let i = 0; i < list.length; ++i) {
            if (String(list[i].name || "").startsWith(privateSource))
                return i
        }
        return -1
    }

    // A dialog's control, in its content or its footer.
    function __inDialog(dialog, name) {
        if (!dialog)
            return null
        return __find(dialog.contentItem, name) || __find(dialog.footer, name) || __find(dialog.header, name)
    }

    function __clickIn(dialog, name) {
        const control = __inDialog(dialog, name)
        if (!control || !control.visible || !control.enabled)
            return false
        Steps.click(control)
        return true
    }

    function __clickCard(name) {
        const control = __find(__editor(), name)
        if (!control || !control.visible || !control.enabled)
            return false
        Steps.click(control)
        return true
    }

    function __open(surface) {
        const model = __model()
        if (!model || model.openPreview(game) !== true)
            return 0
        shell.pushPage(inputPage, { gameId: game, sectionId: "library" }, true)
        const page = shell.currentInputPage()
        if (!page)
            return 0
        if (surface === "compact") {
            shell.width = 700
            shell.height = 840
            page.editor.compact = true
        } else if (surface === "floating") {
            page.setFloating(true)
        }
        state.inputSummaryChecks = ({})
        return 1
    }

    function __cards() {
        const editor = __editor()
        if (!editor)
            return 0
        __model().setGroup("p1")
        const aim = __find(editor, "inputAimAction")
        const position = __find(editor, "inputPositionAction")
        if (!Steps.shown(aim) || !Steps.shown(position) || aim.settingsObjectName !== "adjustPlayerAim"
                || position.settingsObjectName !== "configureHeadPosition" || !Steps.near(aim.width, position.width, 0.5)
                || String(position.summary) === "")
            return 0
        for (const name of ["openGameCrosshairs", "testPlayerAim", "bindPlayerTrigger"]) {
            if (__find(editor, name))
                return 0
        }
        state.inputSummaryChecks = { aim: __aimJson(), appearance: __crosshair(), owner: editor.Window.window,
                                     aimSourceChosen: false, displayChosen: false, waitReported: false }
        return __model().dirty === true ? 0 : 1
    }

    // Step 3: the private source and the whole-desktop display chosen, then the crosshair dialog.
    function __prepareAim() {
        const editor = __editor()
        const aim = editor ? editor.aimingDialog : null
        if (!aim || aim.visible !== true)
            return 2
        const checks = __checks()
        if (!checks.aimSourceChosen) {
            const picker = __inDialog(aim, "aimSourcePicker")
            const index = picker ? __privateIndex(aim.aimingSources) : -1
            if (index < 0)
                return 2
            Steps.choose(picker, index)
            __remember("aimSourceChosen", true)
            return 2
        }
        if (!checks.displayChosen) {
            if (aim.bindingModel.deviceReady !== true || aim.pendingInit === true)
                return 2
            const picker = __inDialog(aim, "aimDisplayPicker")
            const entries = picker ? (picker.model || []) : []
            let index = -1
            for (let i = 0; i < entries.length; ++i) {
                if (String(entries[i].id) === "") {
                    index = i
                    break
                }
            }
            if (index < 0)
                return 0
            Steps.choose(picker, index)
            __remember("displayChosen", true)
            return 2
        }
        if (aim.canApply !== true) {
            if (!checks.waitReported) {
                console.warn("Summary test aim validation: " + aim.validationMessage)
                __remember("waitReported", true)
            }
            return 2
        }
        if (editor.dialogVisible !== true || __windowOf(aim) !== checks.owner)
            return 0
        return __clickIn(aim, "openGameCrosshairs") ? 1 : 0
    }

    function __editCrosshair() {
        const aim = __editor().aimingDialog
        const crosshairs = aim ? aim.crosshairDialog : null
        if (!crosshairs || crosshairs.visible !== true)
            return 2
        if (__windowOf(crosshairs) !== __checks().owner)
            return 0
        crosshairs.edit({ size: 42 })
        return 1
    }

    function __crosshairSaved() {
        const aim = __editor().aimingDialog
        if (aim.crosshairDialog.visible === true)
            return 2
        const owner = __checks().owner
        const test = __inDialog(aim, "testAimDraft")
        const window = aim.testWindow
        return aim.visible === true && aim.pendingCrosshairSize === 42 && Number(__crosshair().size) === 42
               && !!test && test.enabled === true && window.ownerWindow === owner && window.transientParent === owner
               ? 1 : 0
    }

    function __positionDialog() {
        const editor = __editor()
        return editor ? editor.positionDialog : null
    }

    function __choosePosition() {
        const position = __positionDialog()
        if (!position || position.visible !== true || __editor().dialogVisible !== true
                || __windowOf(position) !== __checks().owner)
            return 0
        const picker = __inDialog(position, "positionDevice")
        const index = picker ? __privateIndex(position.sources) : -1
        if (index < 0)
            return 2
        Steps.choose(picker, index)
        return 1
    }

    function __applyPosition() {
        const position = __positionDialog()
        const apply = position ? __inDialog(position, "applyPositionConfiguration") : null
        if (!apply || apply.enabled !== true)
            return 2
        Steps.click(apply)
        return __model().dirty === true ? 1 : 0
    }

    function __clearPosition(apply) {
        const position = __positionDialog()
        if (!position || !__clickIn(position, "clearPositionConfiguration"))
            return 0
        if (!apply) {
            position.close()
            return __model().dirty !== true && __sourceName() !== "" ? 1 : 0
        }
        const applyButton = __inDialog(position, "applyPositionConfiguration")
        if (!applyButton || applyButton.enabled !== true)
            return 0
        Steps.click(applyButton)
        return __model().dirty === true && __sourceName() === "" ? 1 : 0
    }

    function inputSummaryCheck(step, surface) {
        const model = __model()
        if (step === 0)
            return __open(String(surface || ""))
        if (!model || model.available !== true || model.busy === true || model.deviceCommandBusy === true
                || shell.pageStackBusy())
            return 2
        switch (step) {
        case 1:
            return __cards()
        case 2:
        case 8:
        case 14:
            return __clickCard(step === 2 ? "adjustPlayerAim" : "configureHeadPosition") ? 1 : 0
        case 3:
            return __prepareAim()
        case 4:
            return __editCrosshair()
        case 5:
            return __clickIn(__editor().aimingDialog.crosshairDialog, "saveGameCrosshairs") ? 1 : 0
        case 6:
            return __crosshairSaved()
        case 7:
            __editor().aimingDialog.close()
            return __aimJson() === __checks().aim && model.dirty !== true ? 1 : 0
        case 9:
            return __choosePosition()
        case 10:
            return __applyPosition()
        case 11: {
            const editor = __editor()
            const position = __find(editor, "inputPositionAction")
            const aim = __find(editor, "inputAimAction")
            const source = __sourceName()
            if (!position || !aim || source === "" || String(position.summary).indexOf(source) < 0
                    || String(aim.summary) === "")
                return 0
            model.savePreview()
            return 1
        }
        case 12:
            if (model.dirty === true)
                return 2
            return __clickCard("configureHeadPosition") ? 1 : 0
        case 13:
            return __clearPosition(false)
        case 15:
            return __clearPosition(true)
        case 16:
            model.discard()
            return 1
        case 17:
            return model.dirty !== true && __sourceName() !== "" && __aimJson() === __checks().aim ? 1 : 0
        }
        return 0
    }
}
