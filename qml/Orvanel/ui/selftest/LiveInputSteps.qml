import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// The shell's part of the live input scenario against a real input service whose private test
// devices a feeder plays step by step: live stick and trigger values on the PlayStation layout, a
// gamepad button and a raw device's button learned while a capture runs, then saved. A step
// returns 0 on a failed check, 1 to go on and 2 to wait.
QtObject {
    id: root

    required property Item shell

    readonly property string game: "igspc.pm2008-m203cn"
    readonly property string pad: "Orvanel private pad"
    readonly property string stickAxis: "e:2:0:0"
    // The device section's height when the capture began.
    property real sectionHeight: -1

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

    function __list(value) {
        return Array.prototype.slice.call(value || [])
    }

    function __analog(id) {
        const values = __model().analogValues || {}
        const value = values[id]
        return typeof value === "number" ? value : NaN
    }

    function __ready() {
        const model = __model()
        return !!__page() && model.available === true && model.busy !== true
    }

    // The section's height as laid out now: a step can run between a model change and the polish
    // that lays the page out again, and would read the old height. The section lays itself out
    // first, so that the page's column then gives it its new height.
    function __sectionHeight() {
        const section = __find("inputDeviceSection")
        if (!section)
            return -1
        section.ensurePolished()
        section.parent.ensurePolished()
        return section.height
    }

    function __lastBinding() {
        const details = __list(__model().bindingDetails)
        return details.length > 0 ? details[details.length - 1] : ({})
    }

    function __beginCapture() {
        const append = __find("inputAppend")
        if (!Steps.shown(append) || append.enabled !== true)
            return Steps.FAIL
        sectionHeight = __sectionHeight()
        Steps.click(append)
        return __editor().bindingActive === true ? Steps.ADVANCE : Steps.FAIL
    }

    // Both sticks on the diagram, each stick axis a diagram control of its own, the left trigger
    // analogue, and the raw stick axis among the raw rows only.
    function __sticks() {
        const model = __model()
        const editor = __editor()
        if (!(__analog(stickAxis) > 0.4))
            return Steps.WAIT
        const left = __find("inputStick:left")
        if (!Steps.shown(left) || !Steps.shown(__find("inputStick:right")))
            return Steps.FAIL
        const controls = __list(model.deviceControls)
        const extras = __list(model.extraControls).map(control => String(control.id))
        const previews = __list(editor.previewRows).map(row => String(row.id))
        for (const semantic of ["leftx", "lefty", "rightx", "righty"]) {
            const control = controls.find(entry => String(entry.semantic) === semantic && entry.diagram === true)
            if (!control || !__find("inputControl:" + control.id) || extras.indexOf(String(control.id)) >= 0
                    || previews.indexOf(String(control.id)) >= 0)
                return Steps.FAIL
        }
        const trigger = controls.find(entry => String(entry.semantic) === "lefttrigger")
        const triggerItem = trigger ? __find("inputControl:" + trigger.id) : null
        if (!triggerItem || triggerItem.analogTrigger !== true)
            return Steps.FAIL
        editor.showRawInput = true
        const raw = __list(editor.previewRows).find(row => String(row.id) === stickAxis)
        editor.showRawInput = false
        if (!raw || String(raw.rawLabel) !== "Axis 0")
            return Steps.FAIL
        return left.xValue > 0.4 && left.xValue < 0.6 && model.dirty !== true ? Steps.ADVANCE : Steps.FAIL
    }

    function liveInputSmokeStep(step) {
        const model = __model()
        if (!model || model.realCore !== true || String(model.coreError || "") !== "")
            return Steps.FAIL
        switch (step) {
        case 0:
            return shell.openInput(game) === true ? Steps.ADVANCE : Steps.FAIL
        case 1: {
            if (!__ready())
                return Steps.WAIT
            const device = __list(model.devices).find(entry => String(entry.name) === pad)
            if (!device)
                return Steps.WAIT
            if (String(model.deviceId) !== String(device.id))
                model.selectDevice(String(device.id))
            if (model.available !== true || model.deviceReady !== true)
                return Steps.WAIT
            model.select("blue1")
            return model.layoutFamily === "playstation" && Steps.shown(__find("inputDiagram")) ? Steps.ADVANCE
                                                                                               : Steps.FAIL
        }
        case 2:
            return __ready() ? __sticks() : Steps.WAIT
        case 3:
            if (!__ready() || __analog(stickAxis) !== 0)
                return Steps.WAIT
            return __beginCapture()
        case 4:
        case 8:
            if (Math.abs(__sectionHeight() - sectionHeight) > 1)
                return Steps.FAIL
            return String(model.liveStatus) === "Listening for input" ? Steps.ADVANCE : Steps.WAIT
        case 5:
            if (model.deviceLearning === true || model.dirty !== true)
                return Steps.WAIT
            return __editor().bindingActive !== true && String(__lastBinding().semantic) === "east" ? Steps.ADVANCE
                                                                                                    : Steps.FAIL
        case 6: {
            const raw = __list(__editor().visibleDevices).find(entry => String(entry.name).indexOf("raw") >= 0)
            if (__list(model.devices).length !== 2 || !raw)
                return Steps.WAIT
            if (!Steps.shown(__find("inputDevice")))
                return Steps.FAIL
            model.selectDevice(String(raw.id))
            return Steps.ADVANCE
        }
        case 7:
            if (!__ready() || model.deviceReady !== true)
                return Steps.WAIT
            if (model.layoutFamily !== "none" || __list(model.extraControls).length < 80)
                return Steps.FAIL
            return __beginCapture()
        case 9:
            if (model.deviceLearning === true)
                return Steps.WAIT
            if (__editor().bindingActive === true || String(__lastBinding().label) !== "Button 73")
                return Steps.FAIL
            __editor().allExtras = true
            return __find("inputControl:e:1:73:0") ? Steps.ADVANCE : Steps.WAIT
        case 10:
            shell.goBack()
            return Steps.ADVANCE
        case 11: {
            const page = __page()
            if (!page || page.confirmationVisible !== true)
                return Steps.FAIL
            page.resolvePreview("save")
            return Steps.ADVANCE
        }
        case 12:
            if (__page() || model.busy === true)
                return Steps.WAIT
            return model.dirty === true ? Steps.FAIL : Steps.ADVANCE
        }
        return Steps.FAIL
    }
}
