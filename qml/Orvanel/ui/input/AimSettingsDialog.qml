import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "AimRules.js" as AimRules

// How one player's light-gun aim is driven: the device, its behaviour, axes, calibration and
// display. Every valid change is previewed live through the binding model while the editor's
// draft stays as it was; "Apply" writes the aim into the draft and stages the crosshair size.
AppDialog {
    id: dialog

    required property var bindingModel
    property var draft: ({})
    property string sourceId: ""
    property string savedSourceId: ""
    property string previousSource: ""
    property int aimMode: 0
    property var axes: []
    property var displays: []
    property var displayBindings: ({})
    property string detecting: ""
    property var captureBaseline: ({})
    property var testedAimValues: null
    property int pendingCrosshairSize: 24
    property string crosshairBefore: ""
    property bool removeDefaultButtons: false
    property string initializedSource: ""
    property string localError: ""
    property bool preparing: true
    property bool pendingInit: false
    property bool waitingForMotion: false
    property bool rebinding: false
    property bool advanced: false
    property bool previewReady: false
    property bool switchingSource: false
    property bool previewSuspended: false

    readonly property var __model: bindingModel
    readonly property var aimingSources: (__model ? __model.devices : []).filter(d => Number(d.kind) !== 0
        && Number(d.kind) !== 5 && d.diagnostic !== true && Number(d.pointerDomain) !== 5)
    readonly property var source: {
        const devices = __model ? __model.devices : []
        for (let i = 0; i < devices.length; ++i)
            if (devices[i].id === sourceId && sourceId !== "")
                return devices[i]
        return ({})
    }
    readonly property int player: {
        const number = parseInt(String(__model ? __model.group : "").substring(1), 10)
        return number > 0 ? number : 1
    }
    readonly property var gameScreens: (__model ? __model.aimSurfaces : []).map(s => Object.assign({}, s, { label: I18n.t(s.name) }))
    readonly property var modes: __model && __model.deviceId === sourceId && sourceId !== ""
        ? AimRules.aimModes(__model.deviceControls, Number(source.pointerDomain)).map(m => ({ value: m.value, name: I18n.t(m.name) }))
        : []
    readonly property string targetScreen: content.screenId !== "" ? content.screenId : draft.surface ? String(draft.surface) : ""
    readonly property string validationMessage: {
        const available = (__model ? __model.aimDisplays : []).filter(d => d.available === true).map(d => String(d.id))
        const rule = AimRules.validationRule({
            sourceId: sourceId, sourceConnected: source.id !== undefined, switchingSource: switchingSource,
            modelDeviceId: __model ? __model.deviceId : "", deviceReady: __model ? __model.deviceReady : false,
            waitingForMotion: waitingForMotion, pendingInit: pendingInit,
            modeOffered: modes.some(m => m.value === aimMode),
            xAxis: content.axisAt(content.xAxisIndex) ? content.xAxisIndex : -1,
            yAxis: content.axisAt(content.yAxisIndex) ? content.yAxisIndex : -1,
            target: targetScreen, aimMode: aimMode, pointerDomain: Number(source.pointerDomain),
            displayBindings: displayBindings, availableDisplays: available })
        return rule === "" ? "" : I18n.t(rule)
    }
    readonly property bool canApply: validationMessage === "" && previewReady
    readonly property bool dialogVisible: visible || testWindow.dialogVisible || crosshairDialog.visible
    readonly property alias companions: embedded
    readonly property var crosshairDialog: embedded.crosshairDialog
    readonly property var testWindow: embedded.testWindow

    objectName: "aimSettingsDialog"
    title: qsTranslate("Orvanel", "Player %1 aiming").arg(player)
    width: Math.min(850, Math.max(0, (parent ? parent.width : 882) - 32))
    height: Math.min(790, Math.max(0, (parent ? parent.height : 822) - 32))
    closePolicy: Popup.CloseOnEscape

    function begin() {
        switchingSource = true
        initializedSource = ""
        removeDefaultButtons = false
        const saved = __model.aimConfiguration
        testedAimValues = null
        previousSource = __model.deviceId
        savedSourceId = saved.deviceId ? String(saved.deviceId) : ""
        sourceId = saved.configured === true ? savedSourceId
                 : aimingSources.some(d => d.id === __model.deviceId) ? __model.deviceId : ""
        rebinding = saved.configured !== true
        const staged = __model.draftCrosshairSize(player)
        const library = Backend.crosshairs
        pendingCrosshairSize = staged !== 0 ? staged : library ? Number(library.gameProfile(__model.gameId, player).size) : 24
        preparing = pendingInit = true
        waitingForMotion = previewReady = advanced = false
        detecting = ""
        localError = ""
        const copy = Object.assign({}, saved)
        if (rebinding)
            Object.assign(copy, { mode: 0, calibration: [1, 0, 0, 0, 1, 0], reverseX: false, reverseY: false,
                                  sensitivityX: 0.0025, sensitivityY: 0.0025, speedX: 1, speedY: 1, deadzone: 0.12, exponent: 1 })
        draft = copy
        aimMode = draft.mode === undefined || !isFinite(Number(draft.mode)) ? 0 : Number(draft.mode)
        content.loadControls(draft)
        const bindings = {}
        const stored = Array.isArray(draft.displays) ? draft.displays : []
        for (let i = 0; i < stored.length; ++i)
            bindings[String(stored[i].surface)] = stored[i].display === undefined ? "" : String(stored[i].display)
        const screens = __model.aimSurfaces
        for (let j = 0; j < screens.length; ++j)
            if (!(String(screens[j].id) in bindings))
                bindings[String(screens[j].id)] = ""
        displayBindings = bindings
        content.selectScreen(draft.surface)
        __model.selectDevice(sourceId)
        open()
        switchingSource = false
        if (sourceId !== "")
            initializeSource()
        else
            pendingInit = preparing = false
        return true
    }

    function values() {
        const tuned = content.tuning()
        const tested = testedAimValues
        const list = []
        for (const screen in displayBindings)
            list.push({ surface: screen, display: displayBindings[screen] })
        return {
            mode: aimMode,
            xIndex: content.axisAt(content.xAxisIndex) ? Number(content.axisAt(content.xAxisIndex).index) : -1,
            yIndex: content.axisAt(content.yAxisIndex) ? Number(content.axisAt(content.yAxisIndex).index) : -1,
            sensitivityX: tested ? tested.sensitivityX : tuned.sensitivityX,
            sensitivityY: tested ? tested.sensitivityY : tuned.sensitivityY,
            speedX: tested ? tested.speedX : tuned.speedX,
            speedY: tested ? tested.speedY : tuned.speedY,
            deadzone: tuned.deadzone,
            exponent: tuned.exponent,
            reverseX: tuned.reverseX,
            reverseY: tuned.reverseY,
            displays: list,
            surface: targetScreen,
            calibration: AimRules.storedCalibration(draft.calibration),
            removeDefaultPointerButtons: removeDefaultButtons || (rebinding && source.backend !== "viper-window"),
            replaceSource: rebinding,
            bindMouseTrigger: rebinding
        }
    }

    function preview() {
        if (!visible || preparing || pendingInit || switchingSource || validationMessage !== "") {
            previewReady = false
            return false
        }
        previewReady = __model.previewAimConfiguration(values())
        return previewReady
    }

    function sourceSignature() {
        return sourceId + ":" + source.pointerDomain + ":" + JSON.stringify(__model.deviceControls)
    }

    function syncChoices() {
        const kind = aimMode === 0 ? 4 : aimMode === 1 ? 3 : 2
        const next = __model.deviceControls.filter(c => Number(c.elementKind) === kind && Number(c.channel) === 0)
        if (JSON.stringify(next) !== JSON.stringify(axes))
            axes = next
        const absolute = aimMode === 0 && Number(source.pointerDomain) !== 1
        const choices = absolute ? [] : [{ id: "", name: qsTranslate("Orvanel", "Current game window"),
                                           label: qsTranslate("Orvanel", "Current game window"), available: true }]
        const known = __model.aimDisplays
        for (let i = 0; i < known.length; ++i)
            if (known[i].available === true)
                choices.push(known[i])
        if (JSON.stringify(choices) !== JSON.stringify(displays))
            displays = choices
    }

    function initializeSource() {
        if (switchingSource || !pendingInit || !__model.deviceReady || __model.deviceId !== sourceId)
            return
        if (rebinding || !modes.some(m => m.value === aimMode)) {
            const detected = __model.newAimMode()
            if (detected < 0 && source.backend === "pointer" && Number(source.pointerDomain) === 0
                    && modes.some(m => m.value === 1)) {
                waitingForMotion = true
                return
            }
            aimMode = detected
        }
        waitingForMotion = false
        syncChoices()
        if (rebinding)
            content.selectAxes(axes.length > 0 ? 0 : -1, axes.length > 1 ? 1 : -1)
        else
            content.selectAxes(axes.findIndex(a => Number(a.index) === Number(draft.xIndex)),
                               axes.findIndex(a => Number(a.index) === Number(draft.yIndex)))
        const target = targetScreen
        if (aimMode === 0 && Number(source.pointerDomain) !== 1 && !displayBindings[target] && displays.length === 1) {
            const bindings = Object.assign({}, displayBindings)
            bindings[target] = String(displays[0].id)
            displayBindings = bindings
        }
        initializedSource = sourceSignature()
        pendingInit = preparing = previewSuspended = false
        preview()
    }

    function refreshSource() {
        if (!visible || switchingSource || embedded.testWindow.visible)
            return
        if (!__model.deviceReady || __model.deviceId !== sourceId) {
            previewReady = false
            previewSuspended = true
            return
        }
        if (initializedSource !== sourceSignature()) {
            pendingInit = preparing = true
            previewReady = false
        }
        syncChoices()
        initializeSource()
        if (!pendingInit && previewSuspended) {
            previewSuspended = false
            if (validationMessage === "")
                preview()
        }
    }

    function chooseSource(id) {
        if (id === sourceId)
            return
        switchingSource = true
        initializedSource = ""
        previewReady = false
        axes = []
        __model.endAimPreview()
        testedAimValues = null
        sourceId = id
        rebinding = id !== savedSourceId || draft.configured !== true
        if (!rebinding)
            aimMode = draft.mode === undefined ? 0 : Number(draft.mode)
        pendingInit = preparing = id !== ""
        previewReady = waitingForMotion = false
        detecting = ""
        localError = ""
        __model.selectDevice(id)
        switchingSource = false
        initializeSource()
    }

    function detectAxis(axis) {
        detecting = axis
        captureBaseline = __model.aimAxisReadings(aimMode)
    }

    function observeAxis() {
        if (detecting === "" || !__model.deviceReady)
            return
        const result = AimRules.scoreAxes(axes, __model.aimAxisReadings(aimMode), captureBaseline, aimMode === 1)
        captureBaseline = result.baseline
        if (result.winner < 0)
            return
        const position = axes.findIndex(a => Number(a.index) === result.winner)
        if (detecting === "x")
            content.selectAxes(position, content.yAxisIndex)
        else
            content.selectAxes(content.xAxisIndex, position)
        detecting = ""
        preview()
    }

    function apply() {
        if (!canApply || !__model.setAimConfiguration(values()))
            return false
        if (!__model.stageCrosshairSize(pendingCrosshairSize))
            return false
        close()
        return true
    }

    // The aim test's kept adjustments: shown in the spin boxes, sent as tested until one changes.
    // `sent` holds the values the test began from.
    function takeTested(values, size, sent) {
        content.takeTested(values, sent)
        pendingCrosshairSize = size
        testedAimValues = values
        // The test's prompt pauses the live input, so the device may read as not ready and the
        // preview be refused: the first refresh after the test previews again.
        if (!preview())
            previewSuspended = true
    }

    onClosed: {
        embedded.identification.clear()
        embedded.crosshairDialog.close()
        if (embedded.testWindow.visible)
            embedded.testWindow.close()
        detecting = ""
        preparing = true
        __model.endAimPreview()
        __model.selectDevice(previousSource)
    }

    AimSettingsCompanions {
        id: embedded

        host: dialog
    }

    contentItem: AimSettingsContent {
        id: content

        host: dialog
    }
}
