import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The main window's content below the title bar: the sidebar, the top bar and the page stack.
// The shell is the one router of the interface: the sidebar, the top bar, pages, back-end
// objects and the application ask it to show a section, a page or a dialog, and no page pushes
// another itself. Pages that hold drafts or a core session (`isInputPage`) are asked before
// they are left, and the interrupted navigation resumes as a route once they agree.
Rectangle {
    id: root

    readonly property Item currentPage: pageStack.currentItem
    readonly property string currentSection: {
        const section = currentPage && currentPage.sectionId ? String(currentPage.sectionId) : ""
        return section !== "" ? section : "library"
    }
    // While a binding or a device is being learned, Escape and Alt+Left belong to the editor.
    readonly property bool inputLearning: !!Backend.input
                                          && (Backend.input.listening === true || Backend.input.deviceLearning === true)

    // The control each page last had focus on: records {page, item}, one per page.
    property var pageFocus: []

    // Dialogs of the package, library and report capabilities, one instance each, opened by
    // the routes below; null until those capabilities provide them.
    property QtObject installDialog: null
    property QtObject addGameDialog: null
    property QtObject reportDialog: null
    // The library and the screenshot library: each is null until it is first shown, then kept
    // for the shell's life (`library()`, `screenshotLibrary()`).
    readonly property Item libraryPage: libraryLoader.item
    readonly property Item screenshotLibraryPage: screenshotLibraryLoader.item
    // The Viper family's launch dialog: null until its first use.
    readonly property QtObject viperLaunch: viperLaunchLoader.item

    // The open session window of each game without a core window of its own, by game id.
    property var sessionWindows: ({})
    // One per game without a core window, loaded when the first game starts.
    property Component sessionWindowComponent: null
    // The settings entry in progress (or null), and the reason the last one failed while the
    // dialog shows it (else empty).
    property alias pendingSettingsEntry: settingsEntry.pending
    property alias settingsEntryError: settingsEntry.errorText
    readonly property alias settingsEntryDialog: settingsEntry.dialog

    objectName: "shell"
    color: Theme.window

    // The first page: the day's notice when it is due, else the library. Neither is made before.
    Component.onCompleted: pushPage(sectionPage(Backend.dailyNotice ? "announcements" : "library"), {}, true)

    // ---- Navigation -------------------------------------------------------------------------

    function navigate(section, bypassGuard) {
        if (!bypassGuard && requestInputLeave({ kind: "section", section: section }))
            return
        if (section === "library" && libraryPage && libraryPage.canGoBack === true)
            libraryPage.goBack()
        const current = pageStack.currentItem
        if ((section === "library" && !!current && current === libraryPage)
                || (section === "screenshots" && !!current && current === screenshotLibraryPage))
            return
        // Decided before the stack changes: the hint follows the first step out of the notice.
        const hintDue = Backend.firstUseHints && currentSection === "announcements" && section !== "announcements"
                        && !coreInstalled() && !!Backend.startup && Backend.startup.hintDue("installation") === true
        if (!!current && current === screenshotLibraryPage && typeof screenshotLibraryPage.rememberScroll === "function")
            screenshotLibraryPage.rememberScroll()
        pageStack.clear(StackView.Immediate)
        pushPage(sectionPage(section), {}, true)
        if (hintDue)
            dialog(installationHint).open()
    }

    function openSystem(systemId, bypassGuard) {
        if (!bypassGuard && requestInputLeave({ kind: "system", systemId: systemId }))
            return
        navigate("library", true)
        if (typeof libraryPage.selectSystem === "function")
            libraryPage.selectSystem(systemId)
    }

    function openInstallCenter() {
        if (currentObjectName() !== "installCenterPage")
            pushPage(installCenterPage, {}, false)
    }

    function openUpdates(application, bypassGuard) {
        if (!bypassGuard && requestInputLeave({ kind: "updates", application: application === true }))
            return
        if (application !== true)
            openInstallCenter()
        else if (currentObjectName() !== "appUpdatePage")
            pushPage(appUpdatePage, {}, false)
    }

    // The update closes every game and input page on its way; an open input page is asked
    // first and applies it once it has been left.
    function applyUpdate() {
        if (!requestInputLeave({ kind: "apply-update" }) && Backend.updater)
            Backend.updater.apply()
    }

    function openReport() {
        const page = pageStack.currentItem
        const game = page && page.gameId ? String(page.gameId)
                   : page && page.selectedGameId ? String(page.selectedGameId) : ""
        const attempt = page && page.record && page.record.attempt ? String(page.record.attempt) : ""
        beginReport(game, attempt !== "" ? "session/" + attempt : "")
    }

    function openSettings(scope, scopeId, bypassGuard) {
        if (scope === "reports") {
            beginReport(scopeId, "")
            return
        }
        if (!bypassGuard && requestInputLeave({ kind: "settings", scope: scope, scopeId: scopeId }))
            return
        if (scope === "diagnostics") {
            pushPage(diagnosticsPage, { gameId: scopeId, sectionId: currentSection }, false)
        } else if (scope === "frontend") {
            pushPage(settingsPage, { settingScope: "global", frontendOnly: true, sectionId: "settings" }, false)
        } else if (scope === "system") {
            const cores = Backend.cores && Backend.cores.settingsCores ? Backend.cores.settingsCores : []
            if (!Array.prototype.some.call(cores, core => core && core.systemId === scopeId && core.configurable === true))
                return
            if (Backend.cores.runtimeForSystem(scopeId))
                beginSettingsEntry("core", "@core", "", scopeId)
            else
                pushPage(settingsPage, { settingScope: "system", settingScopeId: scopeId, coreOnly: true,
                                         sectionId: currentSection }, false)
        } else if (scope === "game" || String(scope).startsWith("game-")) {
            openGameSettings(scope, scopeId)
        }
    }

    function openGameSettings(scope, gameId) {
        if (!Backend.library)
            return
        const game = Backend.library.gameById(gameId) || {}
        if (game.placeholder === true)
            return
        const runtime = Backend.cores ? Backend.cores.runtimeForGame(gameId) : null
        const section = scope === "game" ? (runtime ? "audio" : "input") : String(scope).substring(5)
        if (section === "native" && game.cabinetSettingsSupported !== true)
            return
        if (section === "input")
            openInput(gameId)
        else if (runtime && ["audio", "cards", "patches", "display", "native"].indexOf(section) >= 0)
            beginSettingsEntry("tools", gameId, section)
    }

    // The page addresses of the application's page option and of the self-test mode.
    function showPage(page) {
        const address = String(page)
        const after = prefix => address.substring(prefix.length)
        if (address.startsWith("game:")) {
            navigate("library")
            // A guarded page may keep the library from being shown, and so from being made.
            if (libraryPage && libraryPage.selectedGameId !== undefined)
                libraryPage.selectedGameId = after("game:")
        } else if (address === "install") {
            navigate("systems")
            openInstallCenter()
        } else if (address.startsWith("package-folder:")) {
            navigate("library")
            packageDialog().openFolder(after("package-folder:"))
        } else if (address === "add-game") {
            navigate("library")
            addGame("")
        } else if (address === "storage") {
            navigate("settings")
            pushPage(storagePage, {}, false)
        } else if (address.startsWith("tools:")) {
            openSettings("game", after("tools:"))
        } else if (address.startsWith("input:")) {
            openSettings("game-input", after("input:"))
        } else if (address.startsWith("settings:")) {
            navigate("settings")
            openSettings("frontend", "")
        } else if (address.startsWith("system:")) {
            openSystem(after("system:"))
        } else {
            navigate(address)
        }
    }

    function goBack() {
        if (requestInputLeave({ kind: "back" }))
            return
        const page = pageStack.currentItem
        if (page && page.canGoBack === true && typeof page.goBack === "function")
            page.goBack()
        else if (pageStack.depth > 1)
            pageStack.pop()
    }

    // Opens the input bindings of a game with the preview model; editing against a running
    // core goes through the settings entry.
    function openInput(gameId) {
        if (currentInputPage())
            return false
        const input = Backend.input
        if (!input)
            return false
        if (input.realCore === true)
            return beginSettingsEntry("input", gameId)
        if (!input.openPreview(gameId))
            return false
        pushPage(inputPage, { gameId: gameId, sectionId: currentSection }, true)
        return true
    }

    // ---- Game sessions ----------------------------------------------------------------------

    // A game started or asked to come to the front. A native core shows its own game window, so
    // only the notification area's rule applies; every other game gets one reused session window.
    function openSession(gameId) {
        const sessions = Backend.sessions
        if (sessions && sessions.gameState(gameId).native === true) {
            if (Backend.tray)
                Backend.tray.onGameEntered()
            return
        }
        let window = sessionWindows[gameId]
        if (!window) {
            if (!sessionWindowComponent)
                sessionWindowComponent = Qt.createComponent("components/SessionWindow.qml")
            window = sessionWindowComponent.createObject(root, { gameId: gameId })
            if (!window)
                return
            sessionWindows[gameId] = window
            window.dismissed.connect(id => { delete root.sessionWindows[id] })
        }
        window.showNormal()
        if (Backend.tray)
            Backend.tray.onGameEntered()
        window.raise()
        window.requestActivate()
    }

    // A running core's in-game controls: bindings, volume, window settings, stop.
    function performSessionAction(game, action) {
        switch (action) {
        case 1:
            openSessionSettings("input", game)
            break
        case 2:
            openSessionSettings("audio", game)
            break
        case 3:
            openSessionSettings("display", game)
            break
        case 4:
            if (Backend.sessions)
                Backend.sessions.stopGame(game)
            break
        }
    }

    function openSessionSettings(section, game) {
        if (Backend.tray)
            Backend.tray.showMainWindow()
        openSettings("game-" + section, game)
    }

    // ---- Settings entry ---------------------------------------------------------------------
    // The flow itself is `settingsEntry` below; these are its names on the shell.

    // Refused (false) while an entry runs or its error still shows.
    function beginSettingsEntry(kind, game, section, system) {
        return settingsEntry.begin(kind, game, section || "", system || "igspc", currentSection)
    }

    function checkSettingsEntry() {
        settingsEntry.check()
    }

    function failSettingsEntry(message) {
        settingsEntry.fail(message)
    }

    // The core is ready for the entry's page.
    function openSettingsEntryPage(entry) {
        if (entry.kind === "input")
            pushPage(inputPage, { gameId: entry.game, sectionId: entry.sectionId }, true)
        else if (entry.kind === "core")
            pushPage(coreSettingsPage, { sectionId: entry.sectionId, systemId: entry.system }, false)
        else
            pushPage(gameToolsPage, { gameId: entry.game, settingsSection: entry.section, sectionId: entry.sectionId },
                     false)
    }

    // ---- Leave guard ------------------------------------------------------------------------

    function currentInputPage() {
        const page = pageStack.currentItem
        return page && page.isInputPage === true ? page : null
    }

    // True when a guarded page has been asked: the caller stops, and the page's approval
    // resumes the route. The shell keeps no pending route of its own.
    function requestInputLeave(route) {
        const page = currentInputPage()
        if (!page)
            return false
        if (typeof page.requestLeave !== "function") {
            console.warn("Guarded page", page.objectName, "cannot be asked to leave")
            return false
        }
        page.requestLeave(route)
        return true
    }

    // Handler of `leaveApproved` of the input binding, game tools and core settings pages.
    function finishInputNavigation(route) {
        popPageAtOnce()
        if (route && route.kind !== "back")
            resumeRoute(route)
    }

    // Handler of the card editor's `leaveApproved`: the card editor lies on the game tools
    // page, so a route that leaves both asks the tools page next.
    function finishCardNavigation(route) {
        popPageAtOnce()
        if (route && route.kind !== "back" && !requestInputLeave(route))
            resumeRoute(route)
    }

    function confirmInputQuit() {
        return requestInputLeave({ kind: "quit" })
    }

    function resumeRoute(route) {
        switch (route.kind) {
        case "section":
            navigate(route.section, true)
            break
        case "system":
            openSystem(route.systemId, true)
            break
        case "settings":
            openSettings(route.scope, route.scopeId, true)
            break
        case "updates":
            openUpdates(route.application, true)
            break
        case "apply-update":
            if (Backend.updater)
                Backend.updater.apply()
            break
        case "quit":
            if (Backend.tray)
                Backend.tray.requestQuit()
            break
        }
    }

    // ---- Screenshot mode --------------------------------------------------------------------

    function openCombo(name) {
        const combo = findItem(root, name)
        if (!combo || !combo.visible || !combo.popup)
            return false
        combo.popup.open()
        return true
    }

    function setSearch(text) {
        const field = findItem(root, "librarySearch")
        if (!field)
            return
        field.text = text
        field.forceActiveFocus()
    }

    function selectPreviewDevice(id) {
        if (Backend.input)
            Backend.input.selectDevice(id)
    }

    // ---- Self-test step protocol ------------------------------------------------------------
    // The state the self-test step functions keep between steps and the checks they share live
    // in selftest/SelfTestSteps.qml; the shell only forwards, under the names the steps use.

    property alias smokeFavoriteBefore: selfTestSteps.smokeFavoriteBefore
    property alias smokeMinimizeBefore: selfTestSteps.smokeMinimizeBefore
    property alias smokeVolumeBefore: selfTestSteps.smokeVolumeBefore
    property alias smokeSpeedBefore: selfTestSteps.smokeSpeedBefore
    property alias smokeListScroll: selfTestSteps.smokeListScroll
    property alias expandedDeviceSectionHeight: selfTestSteps.expandedDeviceSectionHeight
    property alias captureDeviceSectionHeight: selfTestSteps.captureDeviceSectionHeight
    property alias firstUseCheckInstallation: selfTestSteps.firstUseCheckInstallation
    property alias firstUseCheckHotkeys: selfTestSteps.firstUseCheckHotkeys
    property alias inputSummaryChecks: selfTestSteps.inputSummaryChecks
    property alias coreRefreshChecks: selfTestSteps.coreRefreshChecks
    property alias entryFlashChecks: selfTestSteps.entryFlashChecks
    property alias toolsPollChecks: selfTestSteps.toolsPollChecks
    property alias viperLaunchCheck: selfTestSteps.viperLaunchCheck
    property alias settingsPollCheck: selfTestSteps.settingsPollCheck
    property alias sd1InputReadyAt: selfTestSteps.sd1InputReadyAt
    property alias cardSmoke: selfTestSteps.cardSmoke
    property alias cardPerf: selfTestSteps.cardPerf
    property alias racingSmoke: selfTestSteps.racingSmoke
    property alias navigationStateChecks: selfTestSteps.navigationStateChecks
    property alias gridCheck: selfTestSteps.gridCheck
    property alias overlaySmokeEditor: selfTestSteps.overlaySmokeEditor

    function smokeFocusControl(control) { return selfTestSteps.smokeFocusControl(control) }
    function popupRowsIntact(name) { return selfTestSteps.popupRowsIntact(name) }
    function libraryMemoryIntact() { return selfTestSteps.libraryMemoryIntact() }
    function gameListGutterValid() { return selfTestSteps.gameListGutterValid() }
    function inputDeviceHeaderValid(page) { return selfTestSteps.inputDeviceHeaderValid(page) }
    function inputRowsValid(page) { return selfTestSteps.inputRowsValid(page) }
    function inputColumnsValid(page) { return selfTestSteps.inputColumnsValid(page) }
    function inputDetailLayoutValid(page) { return selfTestSteps.inputDetailLayoutValid(page) }
    function bindingToolbarValid(page) { return selfTestSteps.bindingToolbarValid(page) }

    function watchSettingsPolling(item, client, key, forceQueries) {
        return selfTestSteps.watchSettingsPolling(item, client, key, forceQueries)
    }

    function pageStackDepth() {
        return pageStack.depth
    }

    // True while a push or pop still runs its transition: the stack drops presses until it ends.
    function pageStackBusy() {
        return pageStack.busy
    }

    // The settings page of any scope, past the guards of ordinary navigation: scenarios show
    // options that no menu offers.
    function openFixtureSettings(scope, id) {
        pushPage(settingsPage, { settingScope: scope === undefined ? "global" : scope,
                                 settingScopeId: id === undefined ? "" : id, sectionId: "settings" }, false)
    }

    SelfTestSteps {
        id: selfTestSteps
        shell: root
    }

    // The scenarios' step groups, made on the first step a self-test asks for.
    property QtObject __scenarios: null

    function scenarios() {
        if (!__scenarios) {
            const component = Qt.createComponent("selftest/ShellScenarios.qml")
            __scenarios = component.createObject(root, {
                shell: root, state: selfTestSteps, stack: pageStack, installationHint: installationHint,
                inputPage: inputPage, coreSettingsPage: coreSettingsPage, gameToolsPage: gameToolsPage,
                appUpdatePage: appUpdatePage, packageManagerPage: packageManagerPage,
                controllerProfileFixture: controllerProfileFixture
            })
            if (!__scenarios)
                console.warn("Cannot make the self-test scenarios:", component.errorString())
        }
        return __scenarios
    }

    // The scenarios' step functions, each group in a file of its own.
    function updateSettingsSmokeStep(step) { return scenarios().updateSteps.updateSettingsSmokeStep(step) }
    function updatePresentationCheckStep(step, status) { return scenarios().updateSteps.updatePresentationCheckStep(step, status) }
    function noticeSmokeStep(step) { return scenarios().updateSteps.noticeSmokeStep(step) }
    function coreCatalogSmokeStep(step) { return scenarios().updateSteps.coreCatalogSmokeStep(step) }

    function windowPlacementCheckStep(step) { return scenarios().coreOptionSteps.windowPlacementCheckStep(step) }
    function displayModeCheckStep(step) { return scenarios().coreOptionSteps.displayModeCheckStep(step) }
    function emulationModeCheckStep(step) { return scenarios().coreOptionSteps.emulationModeCheckStep(step) }
    function gpuSelectionCheckStep(step) { return scenarios().coreOptionSteps.gpuSelectionCheckStep(step) }
    function backendCheckStep(step) { return scenarios().coreOptionSteps.backendCheckStep(step) }

    function gridViewSmokeStep(step) { return scenarios().librarySteps.gridViewSmokeStep(step) }
    function backdropViewStep(step, title) { return scenarios().librarySteps.backdropViewStep(step, title) }
    function screenshotLibrarySmokeStep(step) { return scenarios().librarySteps.screenshotLibrarySmokeStep(step) }

    function smokeStep(step) { return scenarios().smokeSteps.smokeStep(step) }
    function smokeGameHeader() { return scenarios().smokeSteps.smokeGameHeader() }
    function smokeControlsStep(phase, dark) { return scenarios().smokeSteps.smokeControlsStep(phase, dark) }
    function smokeSupportedSystemsStep(phase, dark) { return scenarios().smokeSteps.smokeSupportedSystemsStep(phase, dark) }
    function smokeSystemArtwork() { return scenarios().smokeSteps.smokeSystemArtwork() }
    function smokeTheme(name) { scenarios().smokeSteps.setTheme(name) }

    function navigationStateSmokeStep(step) { return scenarios().startSteps.navigationStateSmokeStep(step) }
    function firstUseCheckStep(step, cancel) { return scenarios().startSteps.firstUseCheckStep(step, cancel) }

    // The report, launch diagnostics and session settings scenarios.
    function prepareReportSmoke() { return scenarios().reportSteps.prepareReportSmoke() }
    function reportsSmokeStep(step, destination) { return scenarios().reportSteps.reportsSmokeStep(step, destination) }
    function diagnosticsSmokeStep(step) { return scenarios().reportSteps.diagnosticsSmokeStep(step) }
    function sessionSettingsSmokeStep(step) { return scenarios().sessionSettingsSteps.sessionSettingsSmokeStep(step) }

    // The game-core scenarios on the IGS PC core.
    function gameCoreSmokeStep(step) { return scenarios().gameCoreSteps.gameCoreSmokeStep(step) }
    function settingsNavSmokeStep(step) { return scenarios().gameCoreSteps.settingsNavSmokeStep(step) }
    function sd3FpsSmokeStep(step) { return scenarios().gameCoreSteps.sd3FpsSmokeStep(step) }

    // The core settings under the core's own reports, and the SD1 view and driving bindings.
    function coreRefreshSmokeStep(step) { return scenarios().igsCoreSteps.coreRefreshSmokeStep(step) }
    function sd1SmokeStep(step) { return scenarios().igsCoreSteps.sd1SmokeStep(step) }

    // The Viper core's settings under polling and its linked cabinets.
    function settingsPollSmokeStep(step) { return scenarios().viperSettingsSteps.settingsPollSmokeStep(step) }
    function viperLinkSmokeStep(step) { return scenarios().viperSettingsSteps.viperLinkSmokeStep(step) }

    // The Viper scenarios: version choice and launch options, and settings routing.
    function viperLaunchSmokeStep(step) { return scenarios().viperLaunchSteps.viperLaunchSmokeStep(step) }
    function viperSmokeStep(step) { return scenarios().viperLaunchSteps.viperSmokeStep(step) }

    // The player card scenarios.
    function pm1CardSmokeStep(step) { return scenarios().cardSteps.pm1CardSmokeStep(step) }
    function racingCardSmokeStep(step) { return scenarios().cardSteps.racingCardSmokeStep(step) }
    function pm2CardCheckStep(step) { return scenarios().cardSteps.pm2CardCheckStep(step) }

    function cardEditorSmokeStep(step) { return scenarios().cardEditorSteps.cardEditorSmokeStep(step) }

    function cardPerformanceSmokeStep(step) { return scenarios().cardPerformanceSteps.cardPerformanceSmokeStep(step) }

    function inputSmokeStep(step) { return scenarios().inputSteps.inputSmokeStep(step) }
    function inputSmokeState() { return scenarios().inputSteps.inputSmokeState() }
    function inputOverlaySmokeStep(step) { return scenarios().inputSteps.inputOverlaySmokeStep(step) }

    function controllerProfileSmokeStep(phase, data) { return scenarios().controllerProfileSteps.controllerProfileSmokeStep(phase, data) }

    function inputSummaryCheck(step, surface) { return scenarios().inputSummarySteps.inputSummaryCheck(step, surface) }

    function coreInputSmokeStep(step) { return scenarios().coreInputSteps.coreInputSmokeStep(step) }
    function coreInputFailureSmokeStep(step) { return scenarios().coreInputSteps.coreInputFailureSmokeStep(step) }

    function liveInputSmokeStep(step) { return scenarios().liveInputSteps.liveInputSmokeStep(step) }

    function keypadSmokeStep(step) { return scenarios().keypadSteps.keypadSmokeStep(step) }

    function positionInputCheck(step) { return scenarios().positionSteps.positionInputCheck(step) }

    // ---- End of the self-test step protocol -------------------------------------------------

    // ---- Focus memory -----------------------------------------------------------------------

    function inside(item, page) {
        for (let node = item; node; node = node.parent) {
            if (node === page)
                return true
        }
        return false
    }

    // Records the focused control of the current page. Focus in dialogs never counts: their
    // content lies in the window's popup layer, not inside a page. Nor does the page itself:
    // the stack focuses a page it makes current, and remembering that would keep the focus
    // on the page instead of its first control.
    function recordPageFocus() {
        const window = root.Window.window
        const page = pageStack.currentItem
        const item = window ? window.activeFocusItem : null
        if (!page || !item || item === page || !inside(item, page))
            return
        const records = pageFocus.filter(record => alive(record.page) && alive(record.item) && record.page !== page)
        records.push({ page: page, item: item })
        pageFocus = records
    }

    function restorePageFocus() {
        const page = pageStack.currentItem
        if (!page)
            return
        // The controls draw their ring only for keyboard reasons.
        const reason = Theme.keyboardNavigation ? Qt.TabFocusReason : Qt.OtherFocusReason
        for (const record of pageFocus) {
            if (record.page === page && alive(record.item) && record.item.visible && record.item.enabled) {
                record.item.forceActiveFocus(reason)
                return
            }
        }
        // Bounded: a chain that never comes back to the page must not hang the interface.
        let item = page.nextItemInFocusChain(true)
        for (let steps = 0; item && item !== page && steps < 500; ++steps) {
            if (inside(item, page) && item.visible && item.enabled && item.activeFocusOnTab) {
                item.forceActiveFocus(reason)
                return
            }
            item = item.nextItemInFocusChain(true)
        }
    }

    // Depth-first, pre-order, over visual children. Popup content is not a visual child of
    // the item a popup is declared in: search from its contentItem or the popup layer.
    function findItem(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const found = findItem(children[i], name)
            if (found)
                return found
        }
        return null
    }

    // ---- Helpers ----------------------------------------------------------------------------

    // A destroyed page or control still answers as an object in a record, but has lost its
    // methods.
    function alive(item) {
        return !!item && typeof item.forceActiveFocus === "function"
    }

    function coreInstalled() {
        const cores = Backend.cores ? Backend.cores.settingsCores : null
        return !!cores && cores.length > 0
    }

    function currentObjectName() {
        return pageStack.currentItem ? pageStack.currentItem.objectName : ""
    }

    function sectionPage(section) {
        switch (section) {
        case "library":
            return library()
        case "screenshots":
            return screenshotLibrary()
        case "systems":
            return systemsPage
        case "announcements":
            return announcementsPage
        default:
            return settingsHomePage
        }
    }

    // Every push goes through here: the stack's transitions, or none at all. A page of the shell
    // made from its file (`LazyPage`) is loaded now and wired once it exists.
    function pushPage(page, properties, immediate) {
        const operation = immediate ? StackView.Immediate : StackView.PushTransition
        if (!page || page.lazyPage !== true)
            return pageStack.push(page, properties || {}, operation)
        const item = pageStack.push(page.component(), page.propertiesWith(properties), operation)
        page.wire(item)
        return item
    }

    function popPageAtOnce() {
        pageStack.pop(StackView.Immediate)
    }

    // The one install dialog: the one set from outside, else the shell's own, made now.
    function packageDialog() {
        if (!installDialog)
            installDialog = dialog(installDialogLoader)
        return installDialog
    }

    // The dialog or kept page a loader below holds, made on its first use.
    function dialog(loader) {
        loader.active = true
        return loader.item
    }

    // The one Viper launch dialog, made now when it does not exist yet.
    function viperLaunchDialog() {
        return dialog(viperLaunchLoader)
    }

    // The add-game dialog: the one set from outside, else the shell's own, made now.
    function addGame(systemId) {
        if (!addGameDialog)
            addGameDialog = dialog(addGameLoader)
        addGameDialog.begin(systemId)
    }

    // The report dialog is made on its first use and kept: its form survives closing it.
    function beginReport(game, incident) {
        if (!reportDialog)
            reportDialog = dialog(reportLoader)
        reportDialog.begin(game, incident)
    }

    // The library and the gallery are made on their first showing and kept for the shell's
    // life, so that their selection, filters and scroll positions survive every navigation.
    function library() {
        return dialog(libraryLoader)
    }

    function screenshotLibrary() {
        return dialog(screenshotLibraryLoader)
    }

    // ---- Layout -----------------------------------------------------------------------------

    Keys.onEscapePressed: function(event) {
        const page = pageStack.currentItem
        if (!inputLearning && (pageStack.depth > 1 || (page && page.canGoBack === true))) {
            goBack()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    Shortcut {
        sequence: "Alt+Left"
        context: Qt.WindowShortcut
        // Not while a dialog, menu or other popup is open: the popup layer is visible then.
        enabled: pageStack.depth > 1 && !root.inputLearning && !(root.Overlay.overlay && root.Overlay.overlay.visible)
        onActivated: root.goBack()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.sidebarWidth
            currentSection: root.currentSection
            onNavigateRequested: function(section) { root.navigate(section) }
            onAboutRequested: root.dialog(aboutDialog).open()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            TopBar {
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.topBarHeight
                sectionTitle: root.currentPage && root.currentPage.pageTitle ? String(root.currentPage.pageTitle) : "Orvanel"
                canGoBack: pageStack.depth > 1 || (!!root.currentPage && root.currentPage.canGoBack === true)
                viewSwitchVisible: !!root.currentPage && root.currentPage.supportsViewSwitch === true
                zoomVisible: viewSwitchVisible && !!Backend.library && Backend.library.viewMode === "grid"
                             && root.currentPage.canGoBack !== true
                onBackRequested: root.goBack()
                onViewRequested: function(mode) {
                    const page = root.currentPage
                    if (mode === "grid" && page && page.canGoBack === true)
                        page.goBack()
                    if (Backend.library)
                        Backend.library.viewMode = mode
                }
            }

            StackView {
                id: pageStack

                objectName: "pageStack"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 } }
                pushExit: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 90 } }
                popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 } }
                popExit: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 90 } }

                onCurrentItemChanged: Qt.callLater(root.restorePageFocus)
            }
        }
    }

    // ---- Pages ------------------------------------------------------------------------------
    // The library and the gallery live as long as the shell, so their selection, filters and
    // scroll positions survive every navigation; every other page is made at each push and
    // destroyed when it leaves the stack. Each page component shows a placeholder until the
    // capability that owns the page replaces it (and wires the page's signals here).

    // The loaders stay hidden: a page the stack gives back returns to its loader, and must not
    // show outside the page area.
    Loader {
        id: libraryLoader
        active: false
        visible: false
        source: "pages/LibraryPage.qml"
    }

    Connections {
        target: root.libraryPage
        function onAddRequested(systemId) { root.addGame(systemId) }
        function onSettingsRequested(scope, scopeId) { root.openSettings(scope, scopeId) }
    }

    Loader {
        id: screenshotLibraryLoader
        active: false
        visible: false
        source: "pages/ScreenshotLibraryPage.qml"
    }

    // The other pages are made from their files at each push. Their types load in the background
    // once the window has shown, one page every tick in the order people most often go, or at a
    // page's first push if that comes first. Each page's signals reach the shell through its
    // `wiring`.
    Connections {
        id: firstFrame
        target: root.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false
            pagePreload.start()
        }
    }

    Timer {
        id: pagePreload

        property int next: 0
        readonly property var pages: [settingsHomePage, systemsPage, gameToolsPage, inputPage, settingsPage,
                                      coreSettingsPage, installCenterPage, cardEditorPage, packageManagerPage,
                                      diagnosticsPage, appUpdatePage, storagePage, crosshairProfilesPage,
                                      announcementsPage]

        interval: 100
        repeat: true
        onTriggered: {
            pages[next++].preload()
            if (next >= pages.length)
                stop()
        }
    }

    LazyPage {
        id: announcementsPage
        source: Qt.resolvedUrl("pages/AnnouncementsPage.qml")
    }

    LazyPage {
        id: systemsPage
        source: Qt.resolvedUrl("pages/SystemsPage.qml")
        wiring: Component {
            Connections {
                function onSystemRequested(systemId) { root.openSystem(systemId) }
                function onInstallRequested() { root.openInstallCenter() }
                function onSettingsRequested(systemId) { root.openSettings("system", systemId) }
                function onAddRequested(systemId) { root.addGame(systemId) }
                function onManageRequested(systemId, name) {
                    root.pushPage(packageManagerPage, { systemId: systemId, systemName: name }, false)
                }
            }
        }
    }

    LazyPage {
        id: packageManagerPage
        source: Qt.resolvedUrl("pages/PackageManagerPage.qml")
        wiring: Component {
            Connections {
                function onInstallRequested() { root.openInstallCenter() }
            }
        }
    }

    LazyPage {
        id: settingsHomePage
        source: Qt.resolvedUrl("pages/SettingsHomePage.qml")
        wiring: Component {
            Connections {
                function onInterfaceRequested() { root.openSettings("frontend", "") }
                function onCrosshairsRequested() { root.pushPage(crosshairProfilesPage, {}, false) }
                function onStorageRequested() { root.pushPage(storagePage, {}, false) }
                function onUpdatesRequested() { root.openUpdates(true) }
                function onCoreRequested(systemId) { root.openSettings("system", systemId) }
            }
        }
    }

    // The crosshair profile library, opened from the settings home page.
    LazyPage {
        id: crosshairProfilesPage
        source: Qt.resolvedUrl("pages/CrosshairProfilesPage.qml")
    }

    LazyPage {
        id: installCenterPage
        source: Qt.resolvedUrl("pages/InstallCenterPage.qml")
        wiring: Component {
            Connections {
                function onLocalInstallRequested() { root.packageDialog().chooseLocal() }
                function onInstallationRequested() { root.packageDialog().open() }
                function onManageRequested(systemId, name) {
                    root.pushPage(packageManagerPage, { systemId: systemId, systemName: name }, false)
                }
            }
        }
    }

    LazyPage {
        id: appUpdatePage
        source: Qt.resolvedUrl("pages/AppUpdatePage.qml")
        wiring: Component {
            Connections {
                function onApplyRequested() { root.applyUpdate() }
            }
        }
    }

    // A new page at every opening: each one measures once.
    LazyPage {
        id: storagePage
        source: Qt.resolvedUrl("pages/StoragePage.qml")
    }

    LazyPage {
        id: settingsPage
        source: Qt.resolvedUrl("pages/SettingsPage.qml")
        // The shell's name for it, by which its routes are checked.
        properties: ({ objectName: "settingsPage" })
        wiring: Component {
            Connections {
                function onInputRequested(gameId) { root.openInput(gameId) }
            }
        }
    }

    LazyPage {
        id: diagnosticsPage
        source: Qt.resolvedUrl("pages/LaunchDiagnosticsPage.qml")
        wiring: Component {
            Connections {
                function onReportRequested(game, attempt) {
                    root.beginReport(game, attempt !== "" ? "session/" + attempt : "")
                }
            }
        }
    }

    LazyPage {
        id: inputPage
        source: Qt.resolvedUrl("input/InputBindingPage.qml")
        wiring: Component {
            Connections {
                function onLeaveApproved(route) { root.finishInputNavigation(route) }
            }
        }
    }

    // The pages the settings entry opens once their core is ready; leaving them lets their
    // core's session go.
    LazyPage {
        id: gameToolsPage
        source: Qt.resolvedUrl("pages/GameToolsPage.qml")
        wiring: Component {
            Connections {
                id: tools
                // The card editor opens from here: its file loads now if the preload has not come to it.
                Component.onCompleted: cardEditorPage.preload()
                function onLeaveApproved(route) { root.finishInputNavigation(route) }
                function onEditCard(card) {
                    root.pushPage(cardEditorPage, { gameId: tools.target.gameId, sectionId: tools.target.sectionId,
                                                    cardId: card }, false)
                }
            }
        }
    }

    // The card editor lies on the game tools page, so a route that leaves both is handed on to
    // that page.
    LazyPage {
        id: cardEditorPage
        source: Qt.resolvedUrl("pages/CardEditorPage.qml")
        wiring: Component {
            Connections {
                function onLeaveApproved(route) { root.finishCardNavigation(route) }
            }
        }
    }

    LazyPage {
        id: coreSettingsPage
        source: Qt.resolvedUrl("pages/CoreSettingsPage.qml")
        wiring: Component {
            Connections {
                function onLeaveApproved(route) { root.finishInputNavigation(route) }
            }
        }
    }

    // One synthetic controller profile on its own, pushed by the self-test mode.
    LazyPage {
        id: controllerProfileFixture
        source: Qt.resolvedUrl("selftest/ControllerProfileFixture.qml")
    }

    // ---- Session windows and the settings entry --------------------------------------------

    // The launch dialog of the Viper family, made on its first use (`viperLaunchDialog()`).
    // Nothing opens it: launch options are chosen on the details page.
    Loader {
        id: viperLaunchLoader
        active: false
        source: "components/ViperLaunchDialog.qml"
    }

    Connections {
        target: viperLaunchLoader.item
        function onStartRequested(gameId) {
            if (Backend.sessions)
                Backend.sessions.startGame(gameId)
        }
    }

    SettingsEntry {
        id: settingsEntry
        onPageReady: entry => root.openSettingsEntryPage(entry)
    }

    // ---- Dialogs ----------------------------------------------------------------------------
    // Each is made from its file when it first opens (`dialog`): most runs never show them, and
    // building them hidden, or even loading their types, would only delay the first frame.

    // Every way to add a game ends here: the systems page, the browser's add button and the
    // "add-game" page request. Packages go on to the install dialog.
    Loader {
        id: addGameLoader
        active: false
        source: "components/AddGameDialog.qml"
    }

    Connections {
        target: root.addGameDialog
        ignoreUnknownSignals: true
        function onPackageRequested() {
            const install = root.packageDialog()
            if (typeof install.chooseLocal === "function")
                install.chooseLocal(true)
        }
        function onPackageFolderRequested() {
            const install = root.packageDialog()
            if (typeof install.chooseFolder === "function")
                install.chooseFolder()
        }
    }

    Loader {
        id: reportLoader
        active: false
        source: "components/ReportDialog.qml"
    }

    // Made on first use like the others: the package manager asks for consent or a game
    // directory only in answer to the dialog's own calls, so nothing is missed before it exists.
    Loader {
        id: installDialogLoader
        active: false
        source: "components/InstallDialog.qml"
    }

    Loader {
        id: aboutDialog
        active: false
        source: "components/AboutDialog.qml"
    }

    Loader {
        id: installationHint
        active: false
        source: "components/InstallationHint.qml"
    }

    Connections {
        target: installationHint.item
        function onInstallRequested() { root.openInstallCenter() }
    }

    Loader {
        id: linkFailureDialog
        active: false
        source: "components/LinkFailureDialog.qml"
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root.recordPageFocus() }
    }

    Connections {
        target: Backend.links
        ignoreUnknownSignals: true
        function onFailed(url) {
            const dialog = root.dialog(linkFailureDialog)
            dialog.failedUrl = url
            dialog.open()
        }
    }

    Connections {
        target: Backend.sessions
        ignoreUnknownSignals: true
        function onGameStarted(gameId) { root.openSession(gameId) }
        function onForegroundRequested(gameId) { root.openSession(gameId) }
    }

    // A running core's in-game controls.
    Connections {
        target: Backend.igsCore
        ignoreUnknownSignals: true
        function onControlsActionRequested(game, action) { root.performSessionAction(game, action) }
    }

    Connections {
        target: Backend.viperCore
        ignoreUnknownSignals: true
        function onControlsActionRequested(game, action) { root.performSessionAction(game, action) }
    }

    // A core package that the release feed has downloaded and verified: show it in full
    // package mode, whatever the install dialog was last used for.
    Connections {
        target: Backend.feed
        ignoreUnknownSignals: true
        function onPackageReady(archive, releaseToken) {
            const install = root.packageDialog()
            install.gamesOnly = false
            install.folderMode = false
            install.open()
        }
    }

    // The developer preview of input glyphs covers the whole shell and takes the keyboard.
    Loader {
        objectName: "inputGlyphPreviewLoader"
        anchors.fill: parent
        z: 1000
        active: Backend.glyphPreview
        focus: active
        source: "input/InputGlyphPreview.qml"
        onLoaded: item.forceActiveFocus()
    }
}
