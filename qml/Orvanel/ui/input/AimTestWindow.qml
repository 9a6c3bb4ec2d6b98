import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Orvanel
import "AimRules.js" as AimRules

// One player's light-gun aim tried full screen on the display the aim is bound to. The binding
// model turns the device's input into `aimPosition` and the trigger into `previewActions`; this
// window only draws them. Holding Control pauses the test for tuning the sight size and the
// sensitivity; leaving after a change asks whether to keep it.
Window {
    id: window

    required property var bindingModel
    property var ownerWindow: null
    property bool inputEditorHost: true
    property string previousSource: ""
    property bool restoreSource: false
    property bool restoreOwnerFocus: false
    property bool allowClose: false
    property var initialAim: ({})
    property var workingAim: ({})
    property var appearance: ({})
    property int initialSize: 24
    property int sightSize: 24
    property int sensitivityStep: 5
    property string localError: ""
    property var pendingTest: ({})
    property var shots: []

    readonly property bool aimChanged: JSON.stringify(workingAim) !== JSON.stringify(initialAim)
    readonly property bool adjusted: aimChanged || sightSize !== initialSize
    readonly property bool tuning: bindingModel ? bindingModel.aimTestTuning === true : false
    readonly property bool canAdjustSensitivity: Number(workingAim.mode) === 1 || Number(workingAim.mode) === 3
    readonly property real sensitivityX: __percent(Number(workingAim.mode) === 1 ? workingAim.sensitivityX : workingAim.speedX)
    readonly property real sensitivityY: __percent(Number(workingAim.mode) === 1 ? workingAim.sensitivityY : workingAim.speedY)
    // A position whose coordinates are no finite numbers counts as none.
    readonly property var point: {
        const p = bindingModel && bindingModel.aimPosition ? bindingModel.aimPosition : ({})
        return p.valid === true && !(isFinite(Number(p.x)) && isFinite(Number(p.y))) ? Object.assign({}, p, { valid: false }) : p
    }
    readonly property var config: bindingModel && bindingModel.aimConfiguration ? bindingModel.aimConfiguration : ({})
    readonly property var player: config.player ? config.player : ({})
    readonly property var __actions: bindingModel && bindingModel.previewActions ? bindingModel.previewActions : ({})
    readonly property bool outside: point.outside === true || __pressed(player.offscreen) || __pressed(player.reload)
    readonly property bool trigger: __pressed(player.trigger)
    readonly property int playerNumber: {
        const number = parseInt(String(bindingModel ? bindingModel.group : "").substring(1), 10)
        return number > 0 ? number : 1
    }
    readonly property int shotCount: shots.length
    readonly property bool dialogVisible: visible || introduction.visible || introductionCrosshairs.visible
    readonly property bool focused: bindingModel ? bindingModel.aimTestFocused === true : false
    // A player whose crosshair is off still needs a sight to test with: the plain cross stands in,
    // drawn at the sight size; nothing stored changes.
    readonly property var sightAppearance: {
        let base = appearance
        if (appearance.visibility === "off" || appearance.templateId === "builtin-none") {
            const library = Backend.crosshairs
            base = library ? library.profile("builtin-cross") : ({})
        }
        return Object.assign({}, base, { size: sightSize })
    }
    readonly property Item overlayParent: ownerWindow && ownerWindow.contentItem ? ownerWindow.contentItem : null

    signal adjustmentsAccepted(var values, int size)

    objectName: "aimTestWindow"
    flags: Qt.Window | Qt.FramelessWindowHint
    transientParent: ownerWindow
    color: "#10141c"
    title: qsTranslate("Orvanel", "Device test")
    visible: false

    function __pressed(action) {
        if (action === undefined || action === null || action === "")
            return false
        const value = Number(__actions[action])
        return isFinite(value) && value !== 0
    }

    // Mode 1 counts sensitivities against 0.0025, the other modes speeds against 1.
    function __percent(value) {
        const number = Number(value)
        const base = Number(workingAim.mode) === 1 ? 0.0025 : 1
        return (isFinite(number) && number !== 0 ? number : base) / base * 100
    }

    function begin(assigned, values, size) {
        const startup = Backend.startup
        if (Backend.firstUseHints && startup && startup.hintDue("aim-test")) {
            pendingTest = { assigned: assigned, values: values, size: size }
            introduction.open()
            return
        }
        startTest(assigned, values, size)
    }

    function startTest(assigned, values, size) {
        previousSource = bindingModel.deviceId
        restoreSource = assigned === true
        allowClose = false
        restoreOwnerFocus = false
        localError = ""
        initialAim = Object.assign({}, values ? values : config)
        workingAim = Object.assign({}, initialAim)
        const library = Backend.crosshairs
        appearance = library ? Object.assign({}, library.gameProfile(bindingModel.gameId, playerNumber)) : ({})
        const staged = bindingModel.draftCrosshairSize(playerNumber)
        initialSize = Number(size) !== 0 && size !== undefined && size !== null ? Number(size)
                    : staged !== 0 ? staged : Number(appearance.size) > 0 ? Number(appearance.size) : 24
        sightSize = initialSize
        if (restoreSource)
            bindingModel.selectDevice(config.deviceId)
        startTimer.attempts = 0
        startTimer.restart()
    }

    function clearShots() { shots = [] }

    function expireShots() {
        const now = Date.now()
        const kept = shots.filter(shot => shot.expires > now)
        if (kept.length !== shots.length)
            shots = kept
    }

    function recordShot() {
        expireShots()
        shots = shots.concat([{ x: point.x, y: point.y, expires: Date.now() + 5000 }]).slice(-3)
    }

    function resizeSight(steps) {
        if (!tuning || exitPrompt.visible)
            return
        sightSize = Math.min(128, Math.max(8, sightSize + steps))
    }

    function adjustSensitivity(steps) {
        if (!tuning || exitPrompt.visible || !canAdjustSensitivity)
            return
        const x = sensitivityX, y = sensitivityY
        const f = AimRules.sensitivityFactor(x, y, steps, sensitivityStep)
        const next = Object.assign({}, workingAim)
        if (Number(workingAim.mode) === 1) {
            next.sensitivityX = x * f / 100 * 0.0025
            next.sensitivityY = y * f / 100 * 0.0025
        } else {
            next.speedX = x * f / 100
            next.speedY = y * f / 100
        }
        if (bindingModel.previewAimConfiguration(next))
            workingAim = next
    }

    function finish(keep) {
        if (keep && restoreSource) {
            if (aimChanged && !bindingModel.setAimConfiguration(workingAim)) {
                localError = bindingModel.coreError
                return
            }
            if (sightSize !== initialSize && !bindingModel.stageCrosshairSize(sightSize)) {
                localError = bindingModel.coreError
                return
            }
        } else if (keep) {
            adjustmentsAccepted(workingAim, sightSize)
        } else {
            bindingModel.previewAimConfiguration(initialAim)
        }
        allowClose = true
        exitPrompt.close()
        window.close()
    }

    function restoreFocus() {
        if (restoreOwnerFocus && ownerWindow && ownerWindow.active) {
            restoreOwnerFocus = false
            bindingModel.setEditorFocus(true)
        }
    }

    onClosing: close => {
        if (adjusted && !allowClose) {
            close.accepted = false
            bindingModel.setAimTestModal(true)
            exitPrompt.open()
            return
        }
        clearShots()
        bindingModel.endAimTest()
        if (restoreSource)
            bindingModel.selectDevice(previousSource)
        restoreOwnerFocus = true
        if (ownerWindow)
            ownerWindow.requestActivate()
        Qt.callLater(restoreFocus)
    }

    onTriggerChanged: {
        if (trigger && visible && !tuning && focused && point.valid === true && !outside)
            recordShot()
    }

    Connections {
        target: window.ownerWindow
        ignoreUnknownSignals: true
        function onActiveChanged() { window.restoreFocus() }
    }

    Connections {
        target: window.bindingModel
        function onEditorClosed() {
            if (!window.visible)
                return
            window.allowClose = true
            window.close()
        }
        function onAimTestShortcut(action, steps) {
            if (action === 1)
                window.resizeSight(steps)
            else if (action === 2)
                window.adjustSensitivity(steps)
            else if (action === 0)
                window.close()
        }
    }

    Timer {
        id: startTimer

        property int attempts: 0

        objectName: "aimTestStartTimer"
        interval: 80
        repeat: true
        onRunningChanged: {
            if (running)
                attempts = 0
        }
        onTriggered: {
            if (!window.bindingModel.deviceReady) {
                ++attempts
                if (attempts > 30) {
                    stop()
                    // An abandoned start puts the device back like a refused one.
                    if (window.restoreSource)
                        window.bindingModel.selectDevice(window.previousSource)
                }
                return
            }
            stop()
            if (window.bindingModel.beginAimTest(window)) {
                window.clearShots()
                window.showFullScreen()
                window.requestActivate()
            } else if (window.restoreSource) {
                window.bindingModel.selectDevice(window.previousSource)
            }
        }
    }

    Timer {
        interval: 100
        repeat: true
        running: window.shotCount > 0
        onTriggered: window.expireShots()
    }

    AimTestCanvas {
        id: canvas

        anchors.fill: parent
        focus: true
        host: window
    }

    GameCrosshairDialog {
        id: introductionCrosshairs

        parent: window.overlayParent
    }

    AimTestDialogs {
        id: dialogs

        host: window
        introductionParent: window.overlayParent
        promptParent: canvas
        onConfigureCrosshair: introductionCrosshairs.begin(window.bindingModel.gameId, window.bindingModel.aimPlayers.length,
                                                           window.playerNumber)
    }

    readonly property alias introduction: dialogs.introduction
    readonly property alias exitPrompt: dialogs.exitPrompt
}
