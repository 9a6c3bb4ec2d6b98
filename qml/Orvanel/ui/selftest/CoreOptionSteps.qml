import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// Self-test steps of the Viper core's options: image scaling, emulation mode and graphics device
// (each chosen, saved and read back after the page is opened again), the execution backend at
// core and game scope, and the start-up display of a game. Three-state: 1 advances, 2 waits for
// the core or a page, 0 fails. The shell forwards its step functions of the same names here.
QtObject {
    id: root

    required property Item shell

    readonly property string __placementGame: "konami-viper.jpark3"
    readonly property string __backendGame: "konami-viper.wcombat"

    // The rounds of the three option scenarios, by step: "open" the core settings (from the
    // settings home page), "choose" an entry after checking the shown value, "confirm" the saved
    // value (and leave), "check" the shown value and leave.
    readonly property var __displayRounds: [
        null,
        { kind: "open" },
        { kind: "choose", value: "fit", index: 1 },
        { kind: "confirm", value: "stretch", back: true },
        { kind: "open" },
        { kind: "choose", value: "stretch", index: 0 },
        { kind: "confirm", value: "fit", back: false }
    ]
    readonly property var __emulationRounds: [
        null,
        { kind: "open", absent: "openPerformanceSettings" },
        { kind: "choose", value: "fast", index: 1 },
        { kind: "confirm", value: "accurate", back: true, anyPage: true },
        { kind: "open" },
        { kind: "choose", value: "accurate", index: 0 },
        { kind: "confirm", value: "fast", back: true, anyPage: true },
        { kind: "open" },
        { kind: "check", value: "fast" }
    ]
    readonly property var __gpuRounds: [
        null,
        { kind: "open" },
        { kind: "choose", value: "automatic", index: 2 },
        { kind: "confirm", value: "integrated", back: true, anyPage: true },
        { kind: "open" },
        { kind: "choose", value: "integrated", index: 1 },
        { kind: "confirm", value: "discrete", back: true, anyPage: true },
        { kind: "open" },
        { kind: "choose", value: "discrete", index: 0 },
        { kind: "confirm", value: "automatic", back: true, anyPage: true },
        { kind: "open" },
        { kind: "check", value: "automatic" }
    ]

    // ---- Shared ----------------------------------------------------------------------------

    function __core() {
        return Backend.viperCore
    }

    function __pageIs(name) {
        return !!shell.currentPage && shell.currentPage.objectName === name
    }

    function __inPage(name) {
        return shell.currentPage ? shell.findItem(shell.currentPage, name) : null
    }

    function __coreIdle() {
        const core = __core()
        return !!core && core.ready === true && core.commandBusy !== true
    }

    // The native options of the scope the core shows now (the core, or the open game).
    function __options() {
        const core = __core()
        const snapshot = core && core.snapshot ? core.snapshot : null
        return snapshot && snapshot.nativeOptions ? snapshot.nativeOptions : ({})
    }

    function __openViperSettings() {
        shell.openSettings("system", "konami-viper")
    }

    // One step of an option scenario: `rounds` by step, `option` the native option, `comboName`
    // its combo box with `entries` entries.
    function __optionStep(step, rounds, option, comboName, entries) {
        if (step === 0) {
            shell.navigate("settings", true)
            return 1
        }
        const round = rounds[step]
        if (!round)
            return 0
        if (round.kind === "open") {
            if (!__pageIs("settingsHomePage") || !__viperOpenable())
                return 2
            if (round.absent && shell.findItem(shell, round.absent))
                return 0
            __openViperSettings()
            return 1
        }
        if (round.kind === "confirm" && round.anyPage) {
            const core = __core()
            if (!core || core.commandBusy === true)
                return 2
            if (__options()[option] !== round.value)
                return 0
            shell.goBack()
            return 1
        }
        if (!__pageIs("coreSettingsPage") || !__coreIdle())
            return 2
        const combo = __inPage(comboName)
        if (!combo || !combo.visible || combo.count !== entries)
            return 0
        switch (round.kind) {
        case "choose":
            if (combo.currentValue !== round.value)
                return 0
            Steps.choose(combo, round.index)
            return 1
        case "confirm":
            if (__options()[option] !== round.value)
                return 0
            if (round.back)
                shell.goBack()
            return 1
        case "check":
            if (combo.currentValue !== round.value)
                return 0
            shell.goBack()
            return 1
        }
        return 0
    }

    function displayModeCheckStep(step) {
        return __optionStep(step, __displayRounds, "displayMode", "coreImageScaling", 2)
    }

    function emulationModeCheckStep(step) {
        return __optionStep(step, __emulationRounds, "emulationMode", "coreEmulationMode", 2)
    }

    function gpuSelectionCheckStep(step) {
        return __optionStep(step, __gpuRounds, "gpuSelection", "coreGpuSelection", 3)
    }

    // ---- Execution backend -----------------------------------------------------------------

    function __viperConfigurable() {
        const cores = Backend.cores && Backend.cores.settingsCores ? Backend.cores.settingsCores : []
        return Array.prototype.some.call(cores, core => core && core.systemId === "konami-viper" && core.configurable === true)
    }

    // The shell opens the settings of a configurable core only, and the client refuses a core
    // session while it is still busy with another one (the catalogue's at the start).
    function __viperOpenable() {
        const core = __core()
        return __viperConfigurable() && !!core && core.busy !== true && core.active !== true
    }

    // The core page's three controls, or null while the page is not there yet.
    function __coreBackendControls() {
        if (!__pageIs("coreSettingsPage"))
            return null
        const backend = __inPage("coreExecutionBackend")
        const automatic = __inPage("automaticCoreBackend")
        const mode = __inPage("coreEmulationMode")
        return backend && automatic && mode ? { backend: backend, automatic: automatic, mode: mode } : null
    }

    function __gameBackendControls() {
        if (!__pageIs("gameToolsPage"))
            return null
        const backend = __inPage("gameExecutionBackend")
        const inherit = __inPage("inheritGameBackend")
        return backend && inherit && backend.count === 2 ? { backend: backend, inherit: inherit } : null
    }

    function backendCheckStep(step) {
        const options = __options()
        if (step === 0) {
            if (!__viperOpenable())
                return 2
            shell.navigate("settings", true)
            __openViperSettings()
            return 1
        }
        if (step === 11) {
            const core = __core()
            if (!core || core.busy === true || core.commandBusy === true || __pageIs("gameToolsPage"))
                return 2
            shell.openSettings("game-native", __backendGame)
            return 1
        }
        // Leaving the core page lets the core go: the reopening waits for it to be free, not ready.
        if (step === 6) {
            if (!__pageIs("settingsHomePage") || !__viperOpenable())
                return 2
            __openViperSettings()
            return 1
        }
        if (!__coreIdle())
            return 2
        if (step >= 1 && step <= 5) {
            if (!__pageIs("coreSettingsPage"))
                return 2
            const core = __coreBackendControls()
            if (!core || core.backend.count !== 2)
                return 0
            switch (step) {
            case 1:
                if (!core.automatic.checked || core.mode.currentValue !== "accurate")
                    return 0
                Steps.toggle(core.automatic, false)
                return 1
            case 2:
                if (options.executionBackend !== "emulated")
                    return 2
                Steps.choose(core.backend, 0)
                return 1
            case 3:
                if (options.executionBackend !== "native")
                    return 2
                if (core.mode.enabled || core.mode.currentValue !== "accurate")
                    return 0
                Steps.choose(core.backend, 1)
                return 1
            case 4:
                if (options.executionBackend !== "emulated")
                    return 2
                if (!core.mode.enabled)
                    return 0
                Steps.toggle(core.automatic, true)
                return 1
            case 5:
                if (options.executionBackendInherited !== true)
                    return 2
                shell.goBack()
                return 1
            }
        }
        if (step === 7) {
            const core = __coreBackendControls()
            if (!core)
                return 2
            if (!core.automatic.checked || core.mode.currentValue !== "accurate")
                return 0
            shell.openSettings("game-native", __backendGame)
            return 1
        }
        if (step < 8 || step > 13)
            return 0
        const game = __gameBackendControls()
        if (!game)
            return 2
        switch (step) {
        case 8:
            if (!game.inherit.checked || options.executionBackendEffective !== "native" || options.nativeAvailable !== true)
                return 0
            Steps.toggle(game.inherit, false)
            return 1
        case 9:
            if (options.executionBackendInherited !== false)
                return 2
            Steps.choose(game.backend, 1)
            return 1
        case 10:
            if (options.executionBackend !== "emulated")
                return 2
            shell.goBack()
            return 1
        case 12:
            if (game.inherit.checked || options.executionBackend !== "emulated")
                return 0
            Steps.toggle(game.inherit, true)
            return 1
        case 13:
            if (options.executionBackendInherited !== true)
                return 2
            if (options.executionBackendEffective !== "native" || options.emulationMode !== "accurate")
                return 0
            shell.goBack()
            return 1
        }
        return 0
    }

    // ---- Start-up display ------------------------------------------------------------------

    function __availableDisplays() {
        const placement = Backend.placement
        const displays = placement && placement.displays ? placement.displays : []
        return Array.prototype.filter.call(displays, display => display && display.available === true)
    }

    function __openGameDisplay() {
        shell.openSettings("game-display", __placementGame)
    }

    function windowPlacementCheckStep(step) {
        const placement = Backend.placement
        const core = __core()
        const displays = __availableDisplays()
        if (!placement || displays.length === 0 || shell.settingsEntryError !== "" || (core && core.error))
            return 0
        const first = String(displays[0].id)
        const last = String(displays[displays.length - 1].id)
        const combo = __inPage("startupDisplay0")
        switch (step) {
        case 0: {
            const game = Backend.library ? Backend.library.gameById(__placementGame) : null
            if (!game || Object.keys(game).length === 0)
                return 2
            shell.navigate("settings")
            shell.openSettings("frontend", "")
            return 1
        }
        case 1:
            // The game page opens at the end of this step: not while the core is still busy
            // with its catalogue.
            if (!combo || !__viperOpenable())
                return 2
            Steps.choose(combo, combo.count - 1)
            if (placement.selection() !== last)
                return 0
            shell.goBack()
            __openGameDisplay()
            return 1
        case 2:
            if (!__pageIs("gameToolsPage") || !combo || !__coreIdle())
                return 2
            if (core.windowPlacementSupported !== true || combo.currentIndex !== 0)
                return 0
            Steps.choose(combo, combo.indexOfValue(first))
            placement.setSelection("", 0, "")
            return 1
        case 3:
            if (!combo || combo.currentValue !== first || placement.selection(__placementGame) !== first)
                return 0
            placement.setSelection(__placementGame, 0, "disconnected-fixture")
            return 1
        case 4:
            if (!combo || combo.currentIndex !== -1)
                return 0
            Steps.choose(combo, 0)
            if (placement.selection(__placementGame) !== "inherit")
                return 0
            shell.goBack()
            return 1
        case 5:
            // Leaving the game page lets the core go: the reopening waits for it to be free.
            if (__pageIs("gameToolsPage") || !__viperOpenable())
                return 2
            __openGameDisplay()
            return 1
        case 6:
            if (!__pageIs("gameToolsPage") || !combo)
                return 2
            return combo.currentIndex === 0 ? 1 : 0
        }
        return 0
    }
}
