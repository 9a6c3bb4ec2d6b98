import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// The shell's part of the binding editor scenarios over the preview model: the editor walk of
// the PM2008 cabinet and the floating editor window. The program presses, releases and types
// between the steps; a step checks what that left and makes the next user action itself
// (clicks are the controls' own signals here, never pointer events). Each step returns true to
// go on and false when a check fails.
QtObject {
    id: root

    required property Item shell
    // The shell's state holder: the floating scenario remembers its editor there.
    required property QtObject state

    readonly property string game: "igspc.pm2008-m203cn"
    readonly property string pair: "sample-xbox/east,sample-xbox/raw/21"
    readonly property string triple: pair + ",sample-ps/touchpad"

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

    function __values() {
        return Array.prototype.join.call(__model().selectedBindings || [], ",")
    }

    function __clean() {
        return __model().dirty !== true
    }

    function __pressed() {
        const diagram = __find("inputDiagram")
        return diagram ? String(diagram.pressedControl || "") : ""
    }

    function __click(name) {
        const item = __find(name)
        if (!item || !item.visible || !item.enabled) {
            console.warn("Input step: no control to click:", name)
            return false
        }
        Steps.click(item)
        return true
    }

    function __choose(name, index) {
        const combo = __find(name)
        if (!Steps.shown(combo))
            return false
        Steps.choose(combo, index)
        return true
    }

    function __prompt(kind) {
        const page = __page()
        if (!page || page.confirmationVisible !== true)
            return false
        return kind === undefined || (!!page.pendingRoute && page.pendingRoute.kind === kind)
    }

    function __resolve(answer) {
        const page = __page()
        if (!page)
            return false
        page.resolvePreview(answer)
        return true
    }

    function __groupIds(groups) {
        return Array.prototype.map.call(groups || [], group => typeof group === "object" && group !== null
                                                                ? String(group.id) : String(group)).join(",")
    }

    // Clicks the cabinet zones 1 to 6: each selects its cabinet action and marks its zone
    // without an edit; `prefix` is what every selected id starts with.
    function __zonesSelect(prefix) {
        const editor = __editor()
        const diagram = __find("inputCabinetDiagram")
        if (!editor || !diagram || editor.cabinetIds.length !== 6)
            return false
        for (let zone = 1; zone <= 6; ++zone) {
            Steps.clickZone(diagram, zone)
            const id = String(__model().selectedId)
            if (id !== String(editor.cabinetIds[zone - 1]) || diagram.selectedZone !== zone || !__clean()
                    || !id.startsWith(prefix))
                return false
        }
        return true
    }

    // The page address opens the bindings through the library; a library without the game
    // (a fresh one) still has its preview.
    function __showInput() {
        shell.showPage("input:" + game)
        if (!__page())
            shell.openInput(game)
    }

    function __openInput() {
        return shell.openInput(game) === true && !!__page()
    }

    function __escapeInEditor() {
        const editor = __editor()
        editor.keyPressed({ key: Qt.Key_Escape, modifiers: Qt.NoModifier, text: "", accepted: false })
    }

    function __below(upper, lower) {
        const a = upper.mapToItem(null, 0, upper.height)
        const b = lower.mapToItem(null, 0, 0)
        return a.y <= b.y + 0.5
    }

    function __inside(item, ancestor) {
        for (let node = item; node; node = node.parent) {
            if (node === ancestor)
                return true
        }
        return false
    }

    // The binding chips of the layout fixture, at steps 82 and 84.
    function __chipsValid(editor) {
        const model = __model()
        const page = __page()
        if (!shell.inputColumnsValid(page) || model.selectedBindings.length !== 8)
            return false
        const row = __find("inputAction:" + model.selectedId)
        if (!row || row.height <= 43)
            return false
        const details = model.bindingDetails
        for (let i = 0; i < 8; ++i) {
            const chip = __find("inputBinding:" + i)
            const label = __find("inputBindingLabel:" + i)
            const device = __find("inputBindingDevice:" + i)
            if (!chip || !label || !device)
                return false
            if (label.truncated === true || label.contentHeight > label.height + 1 || chip.width > chip.parent.width + 1)
                return false
            if (device.truncated !== true || device.width > 112
                    || String(device.text) !== String(I18n.t(String(details[i].deviceName))))
                return false
        }
        return true
    }

    function inputSmokeState() {
        const page = shell.currentPage
        const input = __page()
        const back = __find("backButton")
        const model = __model()
        return JSON.stringify({
            page: page ? String(page.objectName) : "",
            depth: shell.pageStackDepth(),
            dirty: !!model && model.dirty === true,
            prompt: !!input && input.confirmationVisible === true,
            pending: input && input.pendingRoute ? input.pendingRoute : null,
            backDown: !!back && back.down === true,
            backHover: !!back && back.hovered === true,
            backVisible: !!back && back.visible === true
        })
    }

    function inputSmokeStep(step) {
        const model = __model()
        if (!model)
            return false
        if (step > 0 && [29, 35, 48, 49, 50, 51, 52, 53, 54, 69, 80, 87].indexOf(step) < 0 && !__page()) {
            // Steps 28, 34, 47, 68 and 86 leave the page within the step; their checks follow.
            if ([28, 34, 47, 68, 86].indexOf(step) < 0)
                return false
        }
        const editor = __editor()
        const page = __page()
        switch (step) {
        case 0:
            __showInput()
            model.selectDevice("sample-xbox")
            return !!__page()
        case 1: {
            if (!shell.inputDetailLayoutValid(page) || editor.cabinetFamily !== "pm2008" || editor.cabinetIds.length !== 6
                    || __groupIds(page.groups) !== "cabinet,p1,p2")
                return false
            const keyboard = { keyboard: true, kind: "keyboard", label: "Numpad3", deviceName: "internal-role",
                               available: true }
            if (editor.bindingLabel(keyboard) !== I18n.t("Keyboard") + " · Numpad3")
                return false
            const diagram = __find("inputCabinetDiagram")
            if (!editor.cabinetSupported || !Steps.shown(diagram) || diagram.selectedZone !== 4 || !__zonesSelect(""))
                return false
            model.select("p1.face.left")
            const body = __find("inputControllerBody")
            const trigger = __find("inputControl:lefttrigger")
            const shoulder = __find("inputControl:leftshoulder")
            return editor.testing && !editor.bindingActive && __clean() && !!body && body.status === Image.Ready
                   && !__find("inputBindMode") && !__find("inputTestMode") && !__find("inputLayout")
                   && !!trigger && !!shoulder && __inside(trigger, __find("inputTopView")) && __below(trigger, shoulder)
        }
        case 2: case 6: case 8: case 9: case 11: case 14: case 18: case 19: case 21: case 24: case 27: case 31:
        case 32: case 37: case 39: case 41: case 44: case 45: case 51: case 56: case 59: case 60: case 63: case 66:
        case 70: case 73: case 77:
            return true
        case 3:
            return __pressed() === "east" && __clean() && __values() === "sample-xbox/south"
        case 4:
            return __pressed() === "" && __clean() && __click("inputBinding:0")
        case 5:
            return editor.replacingBinding && !editor.testing
        case 7:
            return __values() === "sample-xbox/east" && !__clean() && editor.testing && !editor.bindingActive
                   && __click("inputAppend")
        case 10:
            return __values() === pair && !editor.bindingActive && editor.testing
        case 12:
            return __pressed() === "north" && __values() === pair
        case 13:
            return __values() === pair && __pressed() === "" && __click("inputBinding:1")
        case 15:
            if (editor.bindingActive || !__click("inputAppend") || !__click("inputAction:p1.rim.left") || editor.bindingActive)
                return false
            return __click("inputAction:p1.face.left") && __click("inputAppend") && __choose("inputDevice", 1)
        case 16:
            return shell.inputDetailLayoutValid(page) && !editor.bindingActive && model.layoutFamily === "playstation"
                   && __values() === pair
        case 17:
            if (!__click("inputBinding:0") || !editor.replacingBinding || editor.captureDevice !== "sample-ps"
                    || model.deviceId !== "sample-ps")
                return false
            __escapeInEditor()
            return __click("inputAppend")
        case 20:
            return __values() === triple && editor.testing && __choose("inputDevice", 2)
        case 22:
            return __pressed() === "south" && __values() === triple && model.layoutFamily === "switch"
        case 23: {
            if (!__click("inputAppend") || !__click("inputPrimaryKeyboardBinding"))
                return false
            const remove = __find("inputRemove")
            if (model.listening !== true || editor.bindingActive || !editor.testing || !remove || remove.enabled)
                return false
            if (Backend.settings) {
                Backend.settings.configure("global")
                Backend.settings.setSettingValue("interface.theme", "Silver fox")
            }
            return true
        }
        case 25:
            if (model.selectedKey !== "H" || model.listening === true || !editor.testing)
                return false
            shell.goBack()
            return true
        case 26:
            return __prompt() && __resolve("keep")
        case 28:
            return __prompt("section") && __resolve("discard")
        case 29:
            if (__page() || !__clean() || shell.currentSection !== "settings")
                return false
            shell.openSettings("game", game)
            shell.openInput(game)
            model.selectDevice("sample-xbox")
            return !!__page() && model.selectedKey === "F" && __values() === "sample-xbox/south"
        case 30:
            return __click("inputBinding:0")
        case 33:
            if (__values() !== "sample-xbox/north" || !editor.testing)
                return false
            shell.goBack()
            return true
        case 34:
            return __prompt() && __resolve("save")
        case 35:
            return !__page() && __clean() && __openInput() && __values() === "sample-xbox/north"
        case 36:
            return __click("inputLearn")
        case 38:
            return model.listening !== true && editor.testing && __click("inputBinding:0")
        case 40:
            return !editor.bindingActive && __click("inputGroup:p2")
        case 42: {
            if (model.selectedBindings.length !== 0 || !__clean() || __pressed() !== "south" || !__zonesSelect("p2."))
                return false
            model.setGroup("cabinet")
            const diagram = __find("inputCabinetDiagram")
            if (editor.cabinetSupported || Steps.shown(diagram))
                return false
            model.setGroup("p2")
            return true
        }
        case 43:
            return model.selectedBindings.length === 0 && __clean() && __click("inputAppend")
        case 46:
            if (__values() !== "sample-xbox/south" || !editor.testing)
                return false
            shell.goBack()
            return true
        case 47:
            return __prompt() && __resolve("discard")
        case 48:
            return __openInput() && model.bindControl("lefttrigger", false) === true
        case 49:
            if (!Backend.tray)
                return false
            Backend.tray.requestQuit()
            return true
        case 50:
            return __prompt("quit") && __resolve("keep")
        case 52: {
            const tray = Backend.tray
            if (!tray || tray.closePromptVisible !== true || !page || page.confirmationVisible === true
                    || page.pendingRoute !== null || __clean())
                return false
            tray.resolveClose("cancel")
            return true
        }
        case 53:
            model.discard()
            shell.goBack()
            return true
        case 54:
            return !__page() && __openInput()
        case 55:
            model.selectDevice("sample-raw")
            return model.deviceId === "sample-raw"
        case 57:
            return __pressed() === "button/21" && __clean() && __values() === "sample-xbox/north"
        case 58:
            return __clean() && editor.testing && __click("inputAppend")
        case 61:
            if (model.selectedBindings.indexOf("sample-raw/button/21") < 0 || !editor.testing)
                return false
            model.selectDevice("sample-xbox")
            return true
        case 62: {
            if (!shell.inputDetailLayoutValid(page))
                return false
            if (editor.independentPanels) {
                const pane = __find("inputActionsPane")
                if (!pane || !(pane.contentHeight > pane.height))
                    return false
                editor.scrollBindingsToEnd()
                return true
            }
            const scroll = __find("inputScroll")
            const flick = scroll ? scroll.contentItem : null
            if (!scroll || !flick || !(flick.contentHeight > scroll.availableHeight))
                return false
            flick.contentY = Math.max(0, flick.contentHeight - flick.height)
            return true
        }
        case 64:
            return __prompt("section") && __resolve("keep")
        case 65:
            return page.confirmationVisible !== true
        case 67:
            return __prompt("back")
        case 68:
            return __resolve("discard")
        case 69: {
            if (__page() || !__clean() || !__openInput())
                return false
            const opened = __editor()
            opened.beginAppend()
            model.select("p1.face.right")
            if (opened.bindingActive)
                return false
            model.select("p1.face.left")
            opened.beginAppend()
            model.selectDevice("sample-ps")
            if (opened.bindingActive || !__clean())
                return false
            model.selectDevice("sample-xbox")
            return true
        }
        case 71:
            editor.beginAppend()
            return editor.appendBinding
        case 72:
            if (!__clean() || __values() !== "sample-xbox/north" || !editor.appendBinding)
                return false
            __escapeInEditor()
            return !editor.bindingActive
        case 74: {
            const combo = __find("inputDevice")
            const name = __find("inputDeviceName")
            return shell.inputDeviceHeaderValid(page) && editor.visibleDevices.length === 1 && !Steps.shown(combo)
                   && Steps.shown(name) && model.layoutFamily === "playstation" && !editor.bindingActive && __clean()
        }
        case 75: {
            const combo = __find("inputDevice")
            const name = __find("inputDeviceName")
            const devices = editor.visibleDevices
            if (!shell.inputDeviceHeaderValid(page) || !Steps.shown(combo) || Steps.shown(name) || devices.length !== 2
                    || combo.textAt(0) === combo.textAt(1))
                return false
            combo.popup.open()
            return true
        }
        case 76: {
            const combo = __find("inputDevice")
            return !!combo && combo.popup.opened === true && String(combo.textAt(1)).indexOf("2") >= 0
        }
        case 78:
            return model.deviceId === "pad-b" && model.layoutFamily === "playstation" && __clean()
        case 79: {
            const combo = __find("inputDevice")
            const name = __find("inputDeviceName")
            const append = __find("inputAppend")
            if (!shell.inputDeviceHeaderValid(page) || editor.visibleDevices.length !== 0 || Steps.shown(combo)
                    || !Steps.shown(name) || !append || append.enabled || editor.bindingActive || !__clean())
                return false
            shell.goBack()
            return true
        }
        case 80:
            return !__page() && __openInput()
        case 81:
            model.selectDevice("layout-fixture")
            while (model.selectedBindings.length > 0) {
                const before = model.selectedBindings.length
                model.removePad()
                if (model.selectedBindings.length >= before)
                    return false
            }
            for (let i = 0; i < 8; ++i) {
                if (model.bindControl("binding-" + i, true) !== true)
                    return false
            }
            return true
        case 82:
            return __chipsValid(editor)
        case 83:
            return __click("inputExpandControls")
        case 84:
            if (!__chipsValid(editor) || editor.allExtras !== true || !__find("inputControl:binding-40"))
                return false
            state.expandedDeviceSectionHeight = __find("inputDeviceSection") ? __find("inputDeviceSection").implicitHeight : 0
            return true
        case 85:
            if (!__click("inputExpandControls"))
                return false
            shell.goBack()
            return true
        case 86: {
            const section = __find("inputDeviceSection")
            if (editor.allExtras === true || !shell.inputRowsValid(page) || !section
                    || !(section.implicitHeight < state.expandedDeviceSectionHeight) || !__prompt())
                return false
            return __resolve("discard")
        }
        case 87:
            return !__page() && __clean()
        }
        return false
    }

    function inputOverlaySmokeStep(step) {
        const model = __model()
        const page = __page()
        if (!model || (step > 0 && !page))
            return false
        const editor = page ? page.editor : null
        switch (step) {
        case 0:
            __showInput()
            return !!__page()
        case 1:
            model.setGroup("p1")
            model.select("p1.face.left")
            model.beginLearning()
            if (model.captureKey("Z") !== true || __clean())
                return false
            state.overlaySmokeEditor = editor
            page.setFloating(true)
            return true
        case 2:
        case 3:
            if (page.floating !== true || !page.editorWindow || page.editorWindow.visible !== true
                    || editor !== state.overlaySmokeEditor || model.selectedKey !== (step === 2 ? "Z" : "Y") || __clean())
                return false
            if (step === 2)
                model.beginLearning()
            return true
        case 4:
            page.editorWindow.close()
            return true
        case 5:
            if (page.floating === true || editor !== state.overlaySmokeEditor || __clean())
                return false
            page.setFloating(true)
            return true
        case 6:
            page.requestLeave({ kind: "back" })
            return page.confirmationVisible === true
        case 7:
            page.resolvePreview("keep")
            if (page.floating !== true || __clean() || page.confirmationVisible === true)
                return false
            page.setFloating(false)
            return true
        case 8:
            page.requestLeave({ kind: "back" })
            return page.confirmationVisible === true
        case 9:
            page.resolvePreview("discard")
            return __clean()
        }
        return false
    }
}
