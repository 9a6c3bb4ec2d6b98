import QtQuick
import Orvanel

// The shell's settings entry: before a page that talks to a game core opens (the input binding
// page, the game tools page, the core settings page), the core must hold the right session and,
// where needed, have released the game's input or taken the chosen variant's launch options. It
// shows the "Preparing core…" dialog, drives the core client step by step as the client and the
// input model report changes, and emits `pageReady` when the page can open; every failure ends in
// the same dialog with a readable reason. Only one entry runs at a time, and none while an error
// still shows. There is no time-out: the client's own deadlines end every wait in an error.
Item {
    id: entryFlow

    // The entry in progress, or null: {kind, game, section, sectionId, system, client, phase,
    // options}. Its checks change it in place.
    property var pending: null
    // The reason the last entry failed, shown until the user closes the dialog; else empty.
    property string errorText
    // The dialog once it was first opened, else null.
    readonly property var dialog: dialogLoader.item

    // The core is ready: push the page of `entry.kind` for it.
    signal pageReady(var entry)

    visible: false

    // False when refused (an entry runs or its error still shows) or blocked at once; true once
    // it started, even when it failed at once.
    function begin(kind, game, section, system, sectionId) {
        const dialog = dialogLoader.item
        if (pending || (dialog && dialog.visible && errorText !== ""))
            return false
        const cores = Backend.cores
        let client = cores ? (kind === "core" ? cores.runtimeForSystem(system) : cores.runtimeForGame(game)) : null
        if (!client)
            client = Backend.igsCore
        if (!client)
            return false
        errorText = ""
        const input = Backend.input
        const runsGame = client.active === true && client.gameId === game
        const entry = {
            kind: kind,
            game: game,
            section: section,
            sectionId: sectionId,
            system: system,
            client: client,
            phase: kind === "input" && client.configured === true && !runsGame ? "release" : "open"
        }
        pending = entry
        openDialog()

        const variant = Backend.library && typeof Backend.library.selectedVariant === "function"
                      ? Backend.library.selectedVariant(game) || {} : {}
        const options = variant.launchOptions || {}
        let accepted = false
        if (kind !== "core" && client.active !== true && variant.gameId === game && Object.keys(options).length > 0) {
            // The variant's launch options go to the core first.
            entry.phase = "configure"
            entry.options = options
            accepted = client.openTools(game)
        } else if (kind === "input" && client.active === true) {
            // Live editing of the running game, when its core takes new bindings while it runs.
            if (!runsGame || client.inputReloadSupported !== true) {
                fail(qsTranslate("Orvanel", "Stop the running game before editing these bindings."))
                return false
            }
            accepted = !!input && input.openPreview(game)
        } else if (kind === "input") {
            accepted = client.configured === true ? prepareInput(client, game) : !!input && input.openPreview(game)
        } else if (kind === "core") {
            accepted = client.openCoreSettings()
        } else {
            accepted = client.openTools(game)
        }
        if (!accepted)
            fail(kind === "input" ? (input ? input.coreError : "") : client.error)
        else
            schedule()
        return true
    }

    // One check per turn of the event loop, however many changes asked for it.
    function schedule() {
        Qt.callLater(entryFlow.check)
    }

    // Advances the entry by its phase.
    function check() {
        const entry = pending
        if (!entry)
            return
        const client = entry.client
        if (entry.refused === true) {
            fail(client.error)
            return
        }
        const input = Backend.input
        const clientReady = client.ready === true && client.busy !== true && client.gameId === entry.game

        if (entry.phase === "configure" || entry.phase === "configure-save") {
            if (client.error) {
                fail(client.error)
                return
            }
            if (!clientReady)
                return
            if (entry.phase === "configure") {
                // Sent once, and only when the core's saved choice differs.
                const saved = nativeOptionsOf(client)
                if (saved.region !== entry.options.region || saved.configuration !== entry.options.configuration) {
                    entry.phase = "configure-save"
                    client.setNativeOptions(entry.options)
                    return
                }
            }
            if (entry.kind === "input") {
                entry.phase = "release"
                if (!prepareInput(client, entry.game))
                    fail(client.error)
            } else {
                entry.phase = "open"
                schedule()
            }
            return
        }

        if (entry.phase === "release") {
            // The client's inputReady ends this phase.
            if (client.error && client.busy !== true)
                fail(client.error)
            return
        }

        const error = entry.kind === "input" ? (input ? input.coreError : "") : client.error
        if (error) {
            fail(error)
            return
        }
        const ready = entry.kind === "input" ? !!input && input.available === true && input.busy !== true : clientReady
        if (!ready)
            return
        pending = null
        if (dialogLoader.item)
            dialogLoader.item.close()
        if (entry.kind === "tools" && entry.section === "native" && nothingToConfigure(nativeOptionsOf(client))) {
            client.leaveTools()
            return
        }
        pageReady(entry)
    }

    // The core's answer to a request of the entry: a refusal of its own request ends it, whatever
    // the error reads, since nothing else would end the wait for a session that never opens.
    function commandFinished(operation, success) {
        const entry = pending
        if (!entry || success === true || operation !== ownRequest(entry))
            return
        entry.refused = true
        schedule()
    }

    // The request the entry waits on in its phase: OPEN (2), OPEN_CORE (15) or NATIVE_OPTIONS
    // (25); 0 while it waits on something else.
    function ownRequest(entry) {
        if (entry.phase === "configure-save")
            return 25
        if (entry.phase === "configure")
            return 2
        if (entry.phase !== "open" || entry.kind === "input")
            return 0
        return entry.kind === "core" ? 15 : 2
    }

    // Ends the pending entry with a readable reason and lets the core go, so that it is not left
    // holding a session for a page that never opened. The input model's error is in the user's
    // language, so a service that cannot be started is known by the model's flag, not by its text.
    function fail(message) {
        const entry = pending
        pending = null
        const text = message === undefined || message === null ? "" : String(message)
        const input = Backend.input
        if (text.indexOf("already running for this user") >= 0 && (!entry || entry.client === Backend.igsCore))
            errorText = qsTranslate("Orvanel", "IGS PC is in use by another application. Close the standalone emulator normally, then try again.")
        else if (text !== "" && input && input.serviceMissing === true && text === String(input.coreError))
            errorText = qsTranslate("Orvanel", "The input service is unavailable. Check the core installation.")
        else if (text !== "")
            errorText = text
        else
            errorText = qsTranslate("Orvanel", "The core is busy. Please try again after the current operation finishes.")
        if (entry) {
            if (entry.kind !== "input") {
                entry.client.leaveTools()
            } else if (input && input.busy !== true) {
                // While the input model works, nothing is closed under it.
                if (typeof input.closeEditor === "function")
                    input.closeEditor()
                entry.client.leaveTools()
            }
        }
        openDialog()
    }

    // A client's inputReady: the core has let the game's input go.
    function inputReady(gameId) {
        const entry = pending
        if (!entry || entry.kind !== "input" || entry.game !== gameId)
            return
        entry.phase = "open"
        const input = Backend.input
        if (!input || !input.openPreview(gameId))
            fail(input ? input.coreError : "")
        else
            schedule()
    }

    function prepareInput(client, game) {
        // A runtime that cannot release input has nothing to prepare.
        return typeof client.prepareInput === "function" && client.prepareInput(game) === true
    }

    function nativeOptionsOf(client) {
        const snapshot = client.snapshot
        return snapshot && snapshot.nativeOptions ? snapshot.nativeOptions : {}
    }

    // The cabinet section of a game with one cabinet, one board, no C09 network and no execution
    // backend has nothing to show.
    function nothingToConfigure(options) {
        return Number(options.maxLinkedCabinets ?? 1) <= 1 && Number(options.boards ?? 1) <= 1
               && options.c09NetworkSupported !== true && options.executionBackend === undefined
    }

    function openDialog() {
        dialogLoader.active = true
        dialogLoader.item.open()
    }

    // Made when it first opens: most runs never show it.
    Loader {
        id: dialogLoader
        active: false
        source: "SettingsEntryDialog.qml"
        onLoaded: item.errorText = Qt.binding(() => entryFlow.errorText)
    }

    Connections {
        target: Backend.igsCore
        ignoreUnknownSignals: true
        function onChanged() { entryFlow.schedule() }
        function onInputReady(gameId) { entryFlow.inputReady(gameId) }
    }

    Connections {
        target: Backend.viperCore
        ignoreUnknownSignals: true
        function onChanged() { entryFlow.schedule() }
        function onInputReady(gameId) { entryFlow.inputReady(gameId) }
    }

    Connections {
        target: entryFlow.pending ? entryFlow.pending.client : null
        ignoreUnknownSignals: true
        function onCommandFinished(operation, success) { entryFlow.commandFinished(operation, success) }
    }

    Connections {
        target: Backend.input
        ignoreUnknownSignals: true
        function onChanged() { entryFlow.schedule() }
    }
}
