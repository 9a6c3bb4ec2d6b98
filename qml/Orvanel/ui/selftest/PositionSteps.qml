import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// The shell's part of the head-position scenario on the light-gun game "Police 911 2": the
// private position source chosen and cancelled, then chosen again with the incremental mode,
// applied, the recenter action bound to Home, saved and reopened with the saved mode. A step
// returns 0 on a failed check, 1 to go on and 2 to wait.
QtObject {
    id: root

    required property Item shell
    required property QtObject inputPage

    readonly property string game: "konami-viper.p9112-japan"
    readonly property string privateSource: "Orvanel private"
    readonly property string recenterAction: "body-recenter"
    // The keyboard usage of Home.
    readonly property int recenterKey: 74

    function __model() {
        return Backend.input
    }

    function __editor() {
        const page = shell.currentInputPage()
        return page ? page.editor : null
    }

    // The current page's position dialog, once its loader made it.
    function __dialog() {
        const page = shell.currentInputPage()
        return page ? page.positionDialog : null
    }

    function __inDialog(dialog, name) {
        if (!dialog)
            return null
        return shell.findItem(dialog.contentItem, name) || shell.findItem(dialog.footer, name)
    }

    function __sourceName() {
        const position = __model().positionConfiguration || ({})
        return String(position.sourceName || "")
    }

    // Clicks the editor's head-position card; false when it is not shown.
    function __openDialog() {
        const editor = __editor()
        const card = editor ? shell.findItem(editor, "configureHeadPosition") : null
        if (!Steps.shown(card) || card.enabled !== true)
            return false
        Steps.click(card)
        return true
    }

    // The first source whose name starts with the private fixture's name; waits while there is
    // none (the device list fills in after the service answers).
    function __chooseSource() {
        const dialog = __dialog()
        if (!dialog || dialog.visible !== true)
            return 2
        const picker = __inDialog(dialog, "positionDevice")
        if (!picker)
            return 0
        const sources = dialog.sources || []
        for (let i = 0; i < sources.length; ++i) {
            if (String(sources[i].name || "").startsWith(privateSource)) {
                Steps.choose(picker, i)
                return 1
            }
        }
        return 2
    }

    // The enabled apply button of the shown dialog, or null while it is not ready.
    function __readyApply() {
        const dialog = __dialog()
        if (!dialog || dialog.visible !== true)
            return null
        const apply = __inDialog(dialog, "applyPositionConfiguration")
        return apply && apply.enabled === true ? apply : null
    }

    function __open() {
        const model = __model()
        if (!model || model.openPreview(game) !== true)
            return 0
        shell.pushPage(inputPage, { gameId: game, sectionId: "library" }, true)
        return shell.currentInputPage() ? 1 : 0
    }

    function positionInputCheck(step) {
        const model = __model()
        if (step === 0)
            return __open()
        if (!model || model.available !== true || model.busy === true || model.deviceCommandBusy === true)
            return 2
        switch (step) {
        case 1:
            model.setGroup("p1")
            return __openDialog() ? 1 : 0
        case 2:
        case 5:
            return __chooseSource()
        case 3: {
            if (!__readyApply())
                return 2
            __dialog().close()
            return model.dirty !== true ? 1 : 0
        }
        case 4:
        case 9:
            if (step === 9 && model.dirty === true)
                return 2
            return __openDialog() ? 1 : 0
        case 6: {
            const mode = __inDialog(__dialog(), "positionMode")
            if (!mode || mode.count < 2)
                return 0
            Steps.choose(mode, 1)
            return 1
        }
        case 7: {
            const apply = __readyApply()
            if (!apply)
                return 2
            Steps.click(apply)
            return model.dirty === true && Number(model.positionConfiguration.mode) === 1 ? 1 : 0
        }
        case 8:
            model.select(recenterAction)
            if (model.selectedId !== recenterAction || model.setPhysicalKey(recenterKey) !== true)
                return 0
            model.savePreview()
            return 1
        case 10: {
            const dialog = __dialog()
            if (!dialog || dialog.visible !== true)
                return 2
            if (dialog.positionMode !== 1)
                return 0
            dialog.close()
            return 1
        }
        case 11:
            return model.dirty !== true && __sourceName() !== "" ? 1 : 0
        }
        return 0
    }
}
