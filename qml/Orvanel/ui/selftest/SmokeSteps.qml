import QtQuick
import QtQuick.Controls
import Orvanel
import "StepUtilities.js" as Steps

// The shell's half of the broad smoke scenario: sections, sessions, languages and themes,
// popups, the library's memory of selection, search, filters and scroll offsets, the focus
// decorations of controls and the supported-system cards. The window checks itself and its
// close prompt first (WindowSmokeSteps.qml), then calls `smokeStep` here.
QtObject {
    id: root

    required property Item shell
    required property Item libraryPage

    readonly property var __brandSteps: [0, 9, 93]
    readonly property var __gutterSteps: [1, 3, 97, 106]
    readonly property var __headerSteps: [1, 3, 12, 18, 20, 35, 93, 97, 106, 194, 204]

    function __find(name) {
        return shell.findItem(shell, name)
    }

    function __inPage(name) {
        return shell.currentPage ? shell.findItem(shell.currentPage, name) : null
    }

    function __same(a, b) {
        return String(a) === String(b)
    }

    function __rect(item, reference) {
        const point = item.mapToItem(reference, 0, 0)
        return { x: point.x, y: point.y, width: item.width, height: item.height,
                 right: point.x + item.width, bottom: point.y + item.height }
    }

    function __setting(key, value) {
        const settings = Backend.settings
        if (!settings)
            return
        settings.configure("global")
        settings.setSettingValue(key, value)
    }

    function setTheme(name) {
        __setting("interface.theme", name)
    }

    function setLanguage(name) {
        __setting("general.language", name)
    }

    function __category(name) {
        if (Backend.settings)
            Backend.settings.currentCategory = name
    }

    function __locale() {
        return typeof translationManager !== "undefined" && translationManager ? String(translationManager.locale) : ""
    }

    function __picker() {
        return libraryPage.systemPicker
    }

    function __pickerHolds(value) {
        return String(__picker().currentValue) === value
    }

    function __listCount() {
        const list = __find("gameList")
        return list ? list.count : -1
    }

    function __selected() {
        return String(libraryPage.selectedGameId)
    }

    function __isFavorite(id) {
        const game = Backend.library ? Backend.library.gameById(id) : null
        return !!game && game.favorite === true
    }

    function __setFavorite(id, favorite) {
        if (Backend.library && __isFavorite(id) !== favorite)
            Backend.library.toggleFavorite(id)
    }

    function __details() {
        return shell.findItem(libraryPage, "gameDetailsScroll")
    }

    function __clickPlay() {
        const play = __inPage("playButton")
        if (!play || !play.visible)
            return false
        play.clicked()
        return true
    }

    // ---- Fixed checks ----------------------------------------------------------------------

    // The sidebar's brand block and the first navigation entries below it.
    function brandValid() {
        const sidebar = __find("sidebar")
        const icon = __find("sidebarBrandIcon")
        const name = __find("sidebarBrandName")
        const subtitle = __find("sidebarBrandSubtitle")
        const notices = __find("navigation:announcements")
        const systems = __find("navigation:systems")
        const library = __find("navigation:library")
        if (!sidebar || !icon || !name || !subtitle || !notices || !systems || !library)
            return false
        const i = __rect(icon, sidebar)
        const n = __rect(name, sidebar)
        const s = __rect(subtitle, sidebar)
        const a = __rect(notices, sidebar)
        const centre = sidebar.width / 2
        return icon.status === Image.Ready && icon.width === 144 && icon.height === 144
               && icon.sourceSize.width === 288 && icon.sourceSize.height === 288
               && i.x >= 14 && i.right <= sidebar.width - 14
               && n.y >= i.bottom + 4 && s.y >= n.bottom && s.y <= n.bottom + 1
               && subtitle.text === "emulator" && subtitle.font.letterSpacing <= 0.5
               && Steps.near(i.x + i.width / 2, centre) && Steps.near(n.x + n.width / 2, centre)
               && Steps.near(s.x + s.width / 2, centre)
               && Steps.near(a.y, s.bottom + 24) && __rect(systems, sidebar).y >= a.bottom
               && __rect(library, sidebar).y >= __rect(systems, sidebar).bottom
    }

    function smokeGameHeader() {
        const page = __inPage("gameDetailsPage")
        if (!page)
            return false
        const names = ["gameDetailsScroll", "gameHero", "gameDetailsBody", "gameActionBar", "gameLaunchActions",
                       "gameLastPlayed", "gameLastPlayedValue", "configureGameButton", "favoriteGameButton",
                       "gameHeroTitle", "playButton", "placeholderGameTitle"]
        const item = {}
        for (const name of names) {
            item[name] = shell.findItem(page, name)
            if (!item[name])
                return false
        }
        if (shell.findItem(page, "stopButton"))
            return false
        const scroll = item.gameDetailsScroll
        const hero = item.gameHero
        const body = item.gameDetailsBody
        const bar = item.gameActionBar
        const placeholder = item.placeholderGameTitle
        if (page.titleOnly === true) {
            return !hero.visible && !body.visible && !bar.visible && placeholder.visible
                   && Steps.near(__rect(placeholder, scroll.contentItem).x, Theme.pageMargin, 0.5)
                   && Steps.near(__rect(placeholder, scroll.contentItem).y, 40, 0.5)
        }
        if (page.gameId === "")
            return !hero.visible && !body.visible && !bar.visible && !placeholder.visible

        const content = scroll.contentItem
        const play = item.playButton
        const launch = item.gameLaunchActions
        const lastPlayed = item.gameLastPlayed
        const lastValue = item.gameLastPlayedValue
        const configure = item.configureGameButton
        const favorite = item.favoriteGameButton
        const h = __rect(hero, content)
        const b = __rect(bar, content)
        const barCentre = b.y + b.height / 2
        const centreOf = control => __rect(control, content).y + control.height / 2
        if (![play, lastPlayed, configure, favorite].every(control => Steps.near(centreOf(control), barCentre)))
            return false
        const titleRect = __rect(item.gameHeroTitle, content)
        if (!hero.visible || hero.radius !== undefined && hero.radius !== 0 || hero.height < 160
                || !Steps.near(h.x, 0) || !Steps.near(h.y, 0) || !Steps.near(hero.width, scroll.width)
                || scroll.contentWidth !== scroll.width || titleRect.bottom > h.bottom - Theme.pageMargin)
            return false
        if (!Steps.near(titleRect.x, Theme.pageMargin) || !Steps.near(__rect(play, content).x, Theme.pageMargin)
                || !Steps.near(__rect(body, content).x, Theme.pageMargin))
            return false
        if (!bar.visible || bar.height !== 68 || !Steps.near(b.x, 0) || !Steps.near(b.y, h.bottom)
                || !Steps.near(bar.width, hero.width))
            return false
        const launchRect = __rect(launch, bar)
        if (play.width !== 144 || play.height !== 44 || !Steps.near(launch.width, play.width)
                || __rect(lastPlayed, bar).x < launchRect.right + 19)
            return false
        const game = page.game || {}
        const lastText = game.lastPlayed ? I18n.t(game.lastPlayed) : qsTranslate("Orvanel", "Never")
        if (lastValue.text !== lastText || lastValue.truncated)
            return false
        const configureRect = __rect(configure, bar)
        const favoriteRect = __rect(favorite, bar)
        if (configure.iconName !== "settings" || configure.tooltip !== qsTranslate("Orvanel", "Configure")
                || configureRect.x < __rect(lastPlayed, bar).right
                || favorite.iconName !== "favorite" || favorite.iconFilled !== (game.favorite === true)
                || !Steps.near(favoriteRect.x, configureRect.right + Theme.actionColumnSpacing)
                || !Steps.near(favoriteRect.right, bar.width - Theme.actionRightMargin))
            return false
        const state = page.session ? String(page.session.state || "") : ""
        const active = !!page.session && page.session.active === true
        const label = state === "Stopping" ? qsTranslate("Orvanel", "Stopping…")
                    : state === "Running" ? qsTranslate("Orvanel", "Stop")
                    : active ? qsTranslate("Orvanel", "Cancel") : qsTranslate("Orvanel", "Play")
        if (play.enabled === (state === "Stopping") || play.text !== label)
            return false
        const bodyRect = __rect(body, content)
        return Steps.near(bodyRect.y, b.bottom + 22) && Steps.near(body.width, scroll.width - 2 * Theme.pageMargin)
    }

    function smokeSystemArtwork() {
        const install = __find("systemInstallCard")
        const installTitle = install ? shell.findItem(install, "installCardTitle") : null
        if (!install || !installTitle || install.symbol !== "package-install")
            return false
        const installTitleRect = __rect(installTitle, install)
        let statusY = null
        for (const id of ["igspc", "konami-viper"]) {
            const card = __find("systemCard:" + id)
            const art = card ? shell.findItem(card, "systemArtwork:" + id) : null
            const title = card ? shell.findItem(card, "systemCardTitle:" + id) : null
            if (!card || !art || !title || shell.findItem(card, "systemArtworkNote:" + id))
                return false
            const source = String(art.source)
            if (art.status !== Image.Ready || !source.startsWith("qrc:/system-art/") || !source.endsWith(".svg")
                    || art.fillMode !== Image.PreserveAspectFit || !art.smooth || !art.mipmap || art.opacity <= 0
                    || !__same(title.color, Theme.text))
                return false
            const titleRect = __rect(title, card)
            if (!Steps.near(titleRect.x, installTitleRect.x, 0) || !Steps.near(titleRect.y, installTitleRect.y, 0))
                return false
            const status = shell.findItem(card, "tileStatus")
            if (status) {
                const y = __rect(status, card).y
                if (statusY !== null && !Steps.near(y, statusY, 0))
                    return false
                statusY = y
            }
            const menu = shell.findItem(card, "systemMenu:" + id)
            if (!menu || menu.visible === (card.placeholder === true))
                return false
            const artRect = __rect(art, card)
            if (artRect.x < titleRect.right || artRect.right > card.width - 20 || artRect.y < 12
                    || artRect.bottom > card.height - 12)
                return false
            if (id === "konami-viper" && (source !== "qrc:/system-art/viper.svg" || art.sourceSize.width !== 720
                                          || art.sourceSize.height !== 224
                                          || !__same(card.artworkTint, Theme.dark ? "#3b2632" : "#fbe8ec")))
                return false
        }
        return true
    }

    // ---- The settings controls round -------------------------------------------------------

    function __backButtonPressedLook(phase) {
        const back = __find("backButton")
        if (!back || !back.hovered || back.keyboardFocusVisible === true)
            return false
        const background = back.background
        if (background && background.border && background.border.width !== 0)
            return false
        const ink = back.ink !== undefined ? back.ink : back.foreground
        if (!__same(ink, Theme.text) || (background && __same(ink, background.color)))
            return false
        return phase < 3 || back.down
    }

    function smokeControlsStep(phase, dark) {
        const focus = name => shell.smokeFocusControl(__find(name))
        switch (phase) {
        case 0:
            setTheme(dark ? "Graphite" : "Silver fox")
            shell.navigate("systems")
            shell.openFixtureSettings("system", "konami-viper")
            return true
        case 1:
            for (const id of ["library", "systems"]) {
                const icon = __find("navigationIcon:" + id)
                if (!icon || icon.name !== id || String(icon.pathData || "").length < 20 || icon.width !== 22
                        || icon.height !== 22)
                    return false
            }
            return true
        case 2: case 3: case 4: case 5: case 6:
            return __backButtonPressedLook(phase)
        case 7: {
            const back = __find("backButton")
            if (!shell.smokeFocusControl(back))
                return false
            back.clicked()
            return true
        }
        case 8:
            if (!focus("systemCard:konami-viper"))
                return false
            shell.navigate("library")
            libraryPage.selectSystem("")
            return true
        case 9:
            for (const name of ["navigation:library", "navigation:systems", "navigation:settings",
                                "gameItem:igspc.rf5-m102cn", "favoriteFilter", "favoriteGameButton",
                                "configureGameButton", "systemPicker"]) {
                if (!focus(name)) {
                    console.error("Unexpected focus decoration:", name)
                    return false
                }
            }
            shell.navigate("settings")
            shell.openFixtureSettings()
            __category("Interface")
            return true
        case 10: {
            if (!focus("settingInput:interface.minimizeOnGameEntry") || !focus("settingInput:interface.closeAction"))
                return false
            shell.smokeMinimizeBefore = __find("settingInput:interface.minimizeOnGameEntry").checked
            return true
        }
        case 11: {
            const control = __find("settingInput:interface.minimizeOnGameEntry")
            const frame = control ? Steps.descendant(control, "keyboardFocusFrame") : null
            return !!control && control.down && control.keyboardFocusVisible !== true && !(frame && frame.visible)
        }
        case 12: {
            const control = __find("settingInput:interface.minimizeOnGameEntry")
            if (!control || control.checked === shell.smokeMinimizeBefore)
                return false
            __setting("interface.minimizeOnGameEntry", shell.smokeMinimizeBefore)
            __category("Audio")
            return true
        }
        case 13: {
            if (!focus("settingInput:audio.volume"))
                return false
            shell.smokeVolumeBefore = __find("settingInput:audio.volume").value
            return true
        }
        case 14: {
            const slider = __find("settingInput:audio.volume")
            const frame = slider ? Steps.descendant(slider, "keyboardFocusFrame") : null
            return !!slider && slider.pressed && slider.keyboardFocusVisible !== true && !(frame && frame.visible)
        }
        case 15: {
            const slider = __find("settingInput:audio.volume")
            if (!slider || !Steps.near(slider.value, 0.5, 0.01))
                return false
            __setting("audio.volume", shell.smokeVolumeBefore)
            __category("Emulation")
            return true
        }
        case 16: {
            if (!focus("settingInput:emulation.speedLimit"))
                return false
            shell.smokeSpeedBefore = __find("settingInput:emulation.speedLimit").value
            __setting("emulation.speedLimit", 100)
            return true
        }
        case 17: case 18: {
            const spin = __find("settingInput:emulation.speedLimit")
            if (!spin || spin.keyboardFocusVisible === true || !spin.background || spin.background.border.width !== 1)
                return false
            if (phase === 17)
                return Steps.spinHeldUp(spin, 100)
            // The pointer held the indicator as long as the machine let it: any number of steps up.
            if (!Steps.spinSteppedUp(spin, 100))
                return false
            const field = spin.contentItem
            field.forceActiveFocus(Qt.MouseFocusReason)
            field.selectAll()
            field.text = "135"
            return true
        }
        case 19: {
            const navigation = __find("navigation:settings")
            if (!navigation)
                return false
            navigation.forceActiveFocus(Qt.MouseFocusReason)
            return true
        }
        case 20: {
            const spin = __find("settingInput:emulation.speedLimit")
            if (!spin || spin.value !== 135)
                return false
            __setting("emulation.speedLimit", shell.smokeSpeedBefore)
            return true
        }
        case 23:
            if (dark)
                setTheme("Silver fox")
            return true
        }
        return true
    }

    // ---- The supported systems round -------------------------------------------------------

    function smokeSupportedSystemsStep(phase, dark) {
        const picker = __picker()
        switch (phase) {
        case 0:
            setTheme(dark ? "Graphite" : "Silver fox")
            shell.navigate("systems")
            return true
        case 1: {
            if (!smokeSystemArtwork() || __find("systemCard:sega-nu"))
                return false
            const card = __find("systemCard:konami-viper")
            if (!card)
                return false
            card.clicked()
            return true
        }
        case 2:
            return shell.currentPage === libraryPage && shell.currentSection === "library"
                   && __pickerHolds("konami-viper") && __listCount() === 2
        case 3:
            return picker.count === 3 && picker.valueAt(2) === "konami-viper"
        case 4:
            return shell.openCombo("systemPicker")
        case 5: case 6: case 7:
            return shell.popupRowsIntact("systemPicker")
        case 8:
            return __pickerHolds("konami-viper") && !picker.popup.visible
        case 9:
            Steps.choose(picker, 0)
            libraryPage.selectGame("igspc.rf5-m102cn")
            if (dark)
                setTheme("Silver fox")
            return true
        }
        return true
    }

    // ---- The steps -------------------------------------------------------------------------

    function __searchField() {
        return libraryPage.searchField
    }

    function __popupList(popup) {
        return popup ? popup.contentItem : null
    }

    function __settingsSteps(step) {
        switch (step) {
        case 26:
            shell.navigate("settings")
            shell.openFixtureSettings()
            setLanguage("english")
            __category("Input")
            return true
        case 27: {
            const field = __find("settingInput:input.profile")
            if (!field || !__same(field.color, Theme.text))
                return false
            Steps.edit(field, "自定义输入 abc")
            setLanguage("chinese-simplified")
            return true
        }
        case 28: {
            const field = __find("settingInput:input.profile")
            if (__locale() !== "zh_CN" || !shell.currentPage || shell.currentPage.pageTitle !== "设置" || !field
                    || field.text !== "自定义输入 abc")
                return false
            __category("General")
            return true
        }
        case 29: {
            const combo = __find("settingInput:general.language")
            if (!combo || combo.displayText !== "简体中文")
                return false
            combo.popup.open()
            return true
        }
        case 30: {
            const combo = __find("settingInput:general.language")
            if (!combo)
                return false
            combo.popup.close()
            __category("Emulation")
            return true
        }
        case 31: case 32: {
            const spin = __find("settingInput:emulation.speedLimit")
            if (!spin || !spin.contentItem || !__same(spin.contentItem.color, Theme.text))
                return false
            if (step === 31) {
                setTheme("Graphite")
                return true
            }
            if (!Theme.dark)
                return false
            shell.navigate("library")
            const search = __searchField()
            search.forceActiveFocus(Qt.MouseFocusReason)
            search.insert(0, "Rock")
            search.select(0, 2)
            return true
        }
        case 33: {
            const search = __searchField()
            if (search.text !== "Rock" || !__same(search.color, Theme.text)
                    || !__same(search.selectedTextColor, Theme.primaryText))
                return false
            setLanguage("english")
            return true
        }
        case 34:
            if (!shell.currentPage || shell.currentPage.pageTitle !== "Library" || __searchField().text !== "Rock")
                return false
            setTheme("Silver fox")
            return true
        case 35: {
            const search = __searchField()
            return __same(search.color, Theme.text) && __same(search.placeholderTextColor, Theme.textFaint)
        }
        }
        return true
    }

    function __pickerSteps(step) {
        const picker = __picker()
        switch (step) {
        case 41:
            shell.navigate("library")
            shell.setSearch("")
            return shell.openCombo("systemPicker")
        case 42: {
            const list = __popupList(picker.popup)
            const row = list && list.itemAtIndex ? list.itemAtIndex(2) : null
            const bar = list ? list.ScrollBar.vertical : null
            if (!picker.popup.visible || !__same(picker.popup.background.color, Theme.panel) || !row
                    || !Steps.near(row.width, list.width) || row.height < 30 || (bar && bar.visible))
                return false
            row.clicked()
            return true
        }
        case 43:
            if (!__pickerHolds("konami-viper") || picker.popup.visible)
                return false
            setTheme("Graphite")
            picker.popup.open()
            return true
        case 44:
            if (!Theme.dark || !__same(picker.popup.background.color, Theme.panel)
                    || !__same(picker.popup.background.border.color, Theme.border))
                return false
            picker.popup.close()
            setTheme("Silver fox")
            return true
        case 60:
            shell.navigate("library")
            return true
        case 61:
            return shell.openCombo("systemPicker")
        case 65:
            return shell.popupRowsIntact("systemPicker")
        case 68:
            if (!__pickerHolds("konami-viper") || picker.popup.visible)
                return false
            setTheme("Graphite")
            picker.popup.open()
            return true
        case 72:
            if (!shell.popupRowsIntact("systemPicker"))
                return false
            picker.popup.close()
            shell.showPage("settings:General")
            return true
        case 73:
            return shell.openCombo("settingInput:general.language")
        case 77:
            return shell.popupRowsIntact("settingInput:general.language")
        case 80:
            if (!Backend.settings || Backend.settings.language !== "chinese-simplified" || __locale() !== "zh_CN")
                return false
            setTheme("Silver fox")
            return true
        }
        return true
    }

    function __memorySteps(step) {
        const list = __find("gameList")
        const details = __details()
        const favoriteFilter = libraryPage.favoriteFilter
        switch (step) {
        case 92:
            shell.navigate("library")
            shell.setSearch("")
            Steps.choose(__picker(), 0)
            favoriteFilter.checked = false
            // Enough margin for the details to scroll by 40 at this height: the sample game's texts
            // set in the bundled fonts leave only 33 px of overflow with a margin of 120.
            if (details)
                details.bottomMargin = 160
            return !!details
        case 93:
            if (!list)
                return false
            shell.smokeListScroll = Math.min(15, Math.max(0, list.contentHeight - list.height))
            list.contentY = list.originY + shell.smokeListScroll
            return true
        case 95:
            if (__selected() !== "igspc.rf4-e201cn" || !details
                    || details.contentHeight + details.bottomMargin - details.height < 40)
                return false
            details.contentY = 40
            shell.navigate("settings")
            shell.openFixtureSettings()
            return true
        case 96: case 99: case 104: case 107:
            shell.navigate("library")
            return true
        case 97:
            if (__selected() !== "igspc.rf4-e201cn" || !details || details.contentY !== 40 || !list
                    || list.contentY - list.originY !== shell.smokeListScroll)
                return false
            shell.setSearch("no-such-game-before-system-entry")
            favoriteFilter.checked = true
            shell.navigate("systems")
            shell.openSystem("konami-viper")
            return true
        case 98:
            if (shell.currentPage !== libraryPage || shell.currentSection !== "library" || !__pickerHolds("konami-viper")
                    || favoriteFilter.checked || __listCount() !== 2 || __searchField().text !== "")
                return false
            __searchField().text = "Silent"
            return true
        case 100:
            if (shell.currentPage !== libraryPage || __searchField().text !== "Silent" || !__pickerHolds("konami-viper"))
                return false
            shell.navigate("library")
            libraryPage.selectSystem("igspc")
            libraryPage.selectGame("igspc.rf4-e201cn")
            shell.setSearch("Rock")
            Steps.choose(__picker(), 1)
            shell.smokeFavoriteBefore = __isFavorite("igspc.rf4-e201cn")
            __setFavorite("igspc.rf4-e201cn", true)
            favoriteFilter.checked = true
            return true
        case 101: {
            const configure = __inPage("configureGameButton")
            if (!shell.libraryMemoryIntact() || !configure)
                return false
            configure.clicked()
            return true
        }
        case 102: {
            const page = __inPage("gameDetailsPage")
            const popup = page ? page.settingsPopup : null
            if (!popup || !popup.visible || !shell.libraryMemoryIntact())
                return false
            popup.close()
            return true
        }
        case 103:
            if (!shell.libraryMemoryIntact())
                return false
            shell.navigate("settings")
            shell.openFixtureSettings()
            return true
        case 105:
            if (!shell.libraryMemoryIntact())
                return false
            shell.setSearch("no-such-game-navigation-test")
            return true
        case 106:
            if (__selected() !== "")
                return false
            shell.navigate("systems")
            return true
        case 108:
            if (__selected() !== "" || __searchField().text !== "no-such-game-navigation-test" || __listCount() !== 0)
                return false
            favoriteFilter.checked = false
            if (!shell.smokeFavoriteBefore)
                __setFavorite("igspc.rf4-e201cn", false)
            Steps.choose(__picker(), 0)
            shell.setSearch("")
            return true
        case 109:
            if (__selected() !== "igspc.rf5-m102cn" || __listCount() !== 5 || !details)
                return false
            details.bottomMargin = 0
            return true
        }
        return true
    }

    function __sectionSteps(step) {
        const sessions = Backend.sessions
        switch (step) {
        case 0:
            shell.navigate("library")
            return true
        case 1: case 6:
            shell.navigate("systems")
            return true
        case 2:
            shell.openSystem("konami-viper")
            return true
        case 3:
            shell.openFixtureSettings("system", "konami-viper")
            return true
        case 4:
            __category("Input")
            return true
        case 5:
            shell.popPageAtOnce()
            return true
        case 7:
            if (__find("systemCard:sega-nu") || !__find("systemCard:igspc"))
                return false
            shell.navigate("settings")
            shell.openFixtureSettings()
            return true
        case 8:
            setTheme("Graphite")
            return true
        case 9:
            if (!Theme.dark)
                return false
            setTheme("Silver fox")
            return true
        case 10: {
            const window = shell.Window.window
            return !__find("navigation:developer")
                   && !(window && window.header && shell.findItem(window.header, "navigation:developer"))
        }
        case 11:
            shell.navigate("library")
            libraryPage.selectSystem("")
            libraryPage.selectGame("igspc.rf5-m102cn")
            return true
        case 12: {
            const play = __inPage("playButton")
            if (!play || !__same(play.ink !== undefined ? play.ink : play.palette.buttonText, Theme.primaryText))
                return false
            play.clicked()
            return true
        }
        case 13:
            return !!sessions && sessions.startGame("konami-viper.p9112-japan") === true
        case 18: {
            const play = __inPage("playButton")
            if (!sessions || sessions.activeCount !== 2 || sessions.gameState("igspc.rf5-m102cn").state !== "Running"
                    || !play || !play.visible || play.text !== qsTranslate("Orvanel", "Stop") || __find("stopButton"))
                return false
            play.clicked()
            return true
        }
        case 19:
            libraryPage.selectGame("konami-viper.p9112-japan")
            return true
        case 20:
            return __clickPlay()
        case 21:
            if (sessions)
                sessions.stopAll()
            return true
        case 25:
            return !!sessions && sessions.activeCount === 0
        }
        return true
    }

    function smokeStep(step) {
        if (__brandSteps.indexOf(step) >= 0 && !brandValid())
            return false
        if (__gutterSteps.indexOf(step) >= 0 && !shell.gameListGutterValid())
            return false
        if (__headerSteps.indexOf(step) >= 0 && !smokeGameHeader())
            return false
        let passed = true
        if (step >= 143 && step <= 190)
            passed = smokeControlsStep((step - 143) % 24, step >= 167)
        else if (step >= 191 && step <= 210)
            passed = smokeSupportedSystemsStep((step - 191) % 10, step >= 201)
        else if (step <= 25)
            passed = __sectionSteps(step)
        else if (step <= 35)
            passed = __settingsSteps(step)
        else if (step <= 80)
            passed = __pickerSteps(step)
        else if (step >= 92 && step <= 109)
            passed = __memorySteps(step)
        return passed && !!shell.currentPage
    }
}
