import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// The shell's part of the keypad scenario: the keypad and cabinet diagrams of four IGS cabinets
// in turn (PM3 with a keypad per player, WEDO2 whose one keypad selects cabinet actions, and the
// SD3 and SD2 driving cabinets with split steering). Zone clicks are the diagrams' own signals.
// Nothing is edited. A step returns 0 on a failed check, 1 to go on and 2 to wait.
QtObject {
    id: root

    required property Item shell

    readonly property var keypadNames: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"]
    readonly property var keypadIds: ["keypad-1", "keypad-2", "keypad-3", "keypad-4", "keypad-5", "keypad-6",
                                      "keypad-7", "keypad-8", "keypad-9", "keypad-star", "keypad-0", "keypad-hash"]
    readonly property var wedo2Ids: ["start1", "p2-blue3", "blue4", "start2", "p2-red2", "p2-blue1", "p2-pedal",
                                     "p2-blue4", "p2-red1", "keypad-star", "pedal", "p2-blue2"]
    // The game each opening step opens.
    readonly property var openings: ({ 0: "igspc.pm3-m100cn", 6: "igspc.wedo2-m208tw", 11: "igspc.sd3-m109cn",
                                       15: "igspc.sd2-m207cnc" })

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

    function __groups() {
        const page = __page()
        return Array.prototype.map.call(page ? page.groups || [] : [], group => typeof group === "object" && group !== null
                                                                                ? String(group.id) : String(group)).join(",")
    }

    function __rows() {
        return Array.prototype.slice.call(__model().rows || [])
    }

    function __outputs(id) {
        const model = __model()
        model.select(id)
        if (String(model.selectedId) !== id)
            return null
        return Array.prototype.map.call(model.bindingDetails || [], binding => Number(binding.output)).join(",")
    }

    // Selects each action: it must exist in the group, take a key and show the cabinet.
    function __selectable(ids) {
        const model = __model()
        const editor = __editor()
        for (const id of ids) {
            model.select(id)
            if (String(model.selectedId) !== id || model.canSetKey !== true || editor.cabinetSupported !== true)
                return false
        }
        return true
    }

    function __scrollToEnd() {
        return Steps.scrollBindingsToEnd(__editor(), __find)
    }

    // The keypad of the group: every zone selects its action and marks itself, with the group and
    // the draft untouched, and names the key it stands for.
    function __keypadCheck(groups, group, ids) {
        const model = __model()
        const editor = __editor()
        const keypad = __find("inputKeypadDiagram")
        if (__groups() !== groups || String(model.group) !== group || !Steps.shown(keypad) || keypad.width < 80
                || keypad.height < 150 || editor.keypadSupported !== true)
            return false
        for (let zone = 1; zone <= 12; ++zone) {
            Steps.clickZone(keypad, zone)
            if (String(model.selectedId) !== ids[zone - 1] || keypad.selectedZone !== zone || model.dirty === true
                    || String(model.group) !== group || String(model.selectedName) !== "Keypad · " + keypadNames[zone - 1])
                return false
        }
        return Steps.shown(__find("inputCabinetDiagram")) && __scrollToEnd()
    }

    // The cabinet's own zones select their actions without an edit.
    function __zonesSelect(zones) {
        const model = __model()
        const diagram = __find("inputCabinetDiagram")
        if (!Steps.shown(diagram))
            return false
        for (const zone in zones) {
            Steps.clickZone(diagram, Number(zone))
            if (String(model.selectedId) !== zones[zone] || model.dirty === true)
                return false
        }
        return true
    }

    function __laidOut(item) {
        return !!item && item.width > 0 && item.height > 0
    }

    function __bottom(item) {
        return item.mapToItem(null, 0, item.height).y
    }

    function __top(item) {
        return item.mapToItem(null, 0, 0).y
    }

    // SD3: split steering, and the capture status line that keeps its place while a capture runs.
    function __sd3() {
        const model = __model()
        const editor = __editor()
        if (__groups() !== "cabinet,p1")
            return false
        for (const row of __rows()) {
            const id = String(row.id)
            if (id.endsWith("_axis") || id === "steer-left" || id === "steer-right")
                return false
        }
        if (!__selectable(["steering", "gas", "brake"]) || __outputs("steering") !== "-1,1")
            return false
        const status = __find("inputCaptureStatus")
        const scroll = __find("inputScroll")
        if (!Steps.shown(status) || !scroll || status.height !== 44 || __bottom(status) > __top(scroll) + 0.5)
            return false
        editor.beginAppend()
        if (model.listening !== true || editor.bindingActive !== true || status.height !== 44)
            return false
        editor.cancelBinding()
        return model.listening !== true && model.dirty !== true && __scrollToEnd()
    }

    // SD2: the older wheel on the SD3 artwork, its zones and four steering keys.
    function __sd2() {
        const editor = __editor()
        const diagram = __find("inputCabinetDiagram")
        if (__groups() !== "cabinet,p1" || __rows().length !== 8 || editor.cabinetFamily !== "sd2" || !Steps.shown(diagram)
                || diagram.family !== "sd2")
            return false
        if (!__selectable(["steering", "gas", "brake", "gear-up", "gear-down"]))
            return false
        const zones = { 1: "steering", 4: "boost", 5: "boost", 6: "gear-up", 7: "gear-down", 14: "brake", 15: "gas" }
        return __zonesSelect(zones) && __outputs("steering") === "-1,-1,1,1" && __scrollToEnd()
    }

    function keypadSmokeStep(step) {
        const model = __model()
        if (!model)
            return Steps.FAIL
        if (String(model.coreError || "") !== "")
            return Steps.FAIL
        if (openings[step] !== undefined)
            return shell.openInput(openings[step]) === true ? Steps.ADVANCE : Steps.FAIL
        if (step === 5 || step === 10 || step === 14 || step === 18)
            return __page() || model.busy === true ? Steps.WAIT : Steps.ADVANCE
        if (!__page() || model.available !== true || model.busy === true)
            return Steps.WAIT
        // The keypad takes its size when the page next lays itself out after the model is ready.
        if ((step === 1 || step === 3 || step === 7) && !__laidOut(__find("inputKeypadDiagram")))
            return Steps.WAIT
        switch (step) {
        case 1:
            return __keypadCheck("cabinet,p1,p2", "p1", keypadIds) ? Steps.ADVANCE : Steps.FAIL
        case 2:
            model.setGroup("p2")
            return Steps.ADVANCE
        case 3:
            return __keypadCheck("cabinet,p1,p2", "p2", keypadIds.map(id => "p2-" + id)) ? Steps.ADVANCE : Steps.FAIL
        case 4:
        case 9:
        case 13:
        case 17:
            shell.goBack()
            return Steps.ADVANCE
        case 7:
            if (__find("inputGroup:p2") || __find("inputCompactGroup:p2"))
                return Steps.FAIL
            return __keypadCheck("cabinet,p1", "p1", wedo2Ids) ? Steps.ADVANCE : Steps.FAIL
        case 8: {
            model.setGroup("p2")
            const keypads = model.cabinetPresentation ? model.cabinetPresentation.keypads || {} : {}
            return String(model.group) === "p1" && keypads.p2 === undefined ? Steps.ADVANCE : Steps.FAIL
        }
        case 12:
            return __sd3() ? Steps.ADVANCE : Steps.FAIL
        case 16:
            return __sd2() ? Steps.ADVANCE : Steps.FAIL
        }
        return Steps.FAIL
    }
}
