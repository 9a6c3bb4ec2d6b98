import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// Self-test steps of the library's views and of the screenshot library: the grid (columns,
// returning from details, filters, wheel and zoom), the game backdrop's size in list and grid
// details, and the screenshot library's filters, viewer and deletion. The shell forwards its
// step functions of the same names here.
QtObject {
    id: root

    required property Item shell
    // The two pages the shell keeps for its whole life.
    required property Item libraryPage

    function __find(name) {
        return shell.findItem(shell, name)
    }

    function __window() {
        return shell.Window.window
    }

    function __resize(width, height) {
        const window = __window()
        if (!window)
            return
        window.width = width
        if (height !== undefined)
            window.height = height
    }

    function __click(name) {
        const item = __find(name)
        if (!item || typeof item.clicked !== "function")
            return false
        Steps.click(item)
        return true
    }

    function __setSearch(text) {
        libraryPage.searchField.text = text
    }

    function __setView(mode) {
        if (Backend.library)
            Backend.library.viewMode = mode
    }

    function __gameIsFavorite(id) {
        const game = Backend.library ? Backend.library.gameById(id) : null
        return !!game && game.favorite === true
    }

    function __setFavorite(id, favorite) {
        if (Backend.library && __gameIsFavorite(id) !== favorite)
            Backend.library.toggleFavorite(id)
    }

    // ---- Grid view -------------------------------------------------------------------------

    function gridViewSmokeStep(step) {
        const grid = __find("gameGrid")
        const list = __find("gameList")
        const library = Backend.library
        if (!grid || !list || !library)
            return false
        switch (step) {
        case 0:
            shell.navigate("library")
            __resize(1040, 680)
            __setSearch("")
            libraryPage.favoriteFilter.checked = false
            __setView("grid")
            library.gridZoom = 100
            return true
        case 1: {
            const bar = __find("gameListScrollBar")
            if (!grid.visible || grid.columns !== 3 || grid.count < 6 || list.visible || (bar && bar.visible))
                return false
            grid.currentIndex = 5
            grid.positionViewAtIndex(5, GridView.End)
            return true
        }
        case 2:
            if (!grid.currentItem)
                return false
            shell.gridCheck = { y: grid.contentY, id: grid.currentItem.gameId }
            grid.currentItem.clicked()
            return true
        case 3: {
            const back = __find("backButton")
            if (!libraryPage.canGoBack || libraryPage.selectedGameId !== shell.gridCheck.id || !back || !back.visible)
                return false
            return __click("libraryView:grid")
        }
        case 4:
            if (libraryPage.canGoBack || Math.abs(grid.contentY - shell.gridCheck.y) > 1)
                return false
            __setSearch("Rock")
            return true
        case 5:
            if (grid.count !== 2)
                return false
            shell.gridCheck = { id: libraryPage.selectedGameId }
            return __click("libraryView:list")
        case 6: {
            const bar = __find("gameGridScrollBar")
            if (grid.visible || (bar && bar.visible) || !list.visible || libraryPage.searchField.text !== "Rock"
                    || libraryPage.selectedGameId !== shell.gridCheck.id)
                return false
            if (!__click("libraryView:grid"))
                return false
            __resize(1280, 800)
            return true
        }
        case 7:
            if (!grid.visible || grid.columns !== 4)
                return false
            __setSearch("no-such-game-fixture")
            return true
        case 8:
            if (grid.count !== 0 || libraryPage.selectedGameId !== "")
                return false
            __setSearch("Rock")
            return true
        case 9: {
            const id = libraryPage.selectedGameId
            if (id === "")
                return false
            shell.gridCheck = { id: id, favorite: __gameIsFavorite(id) }
            __setFavorite(id, true)
            libraryPage.favoriteFilter.checked = true
            return true
        }
        case 10: {
            const shown = grid.count >= 1 && __gameIsFavorite(shell.gridCheck.id)
            __setFavorite(shell.gridCheck.id, shell.gridCheck.favorite === true)
            libraryPage.favoriteFilter.checked = false
            __setSearch("")
            __setView("list")
            return shown
        }
        case 11:
            __resize(1040, 680)
            __setView("grid")
            grid.positionViewAtBeginning()
            return true
        case 12:
            return grid.contentY > grid.originY && library.gridZoom === 100
        case 13: {
            const zoom = __find("libraryZoom")
            return library.gridZoom === 125 && !!zoom && zoom.value === 3
        }
        case 14: {
            const zoom = __find("libraryZoom")
            if (library.gridZoom !== 160 || !zoom || zoom.value !== 4)
                return false
            Steps.slide(zoom, 4)
            return library.gridZoom === 160
        }
        case 15: {
            const zoom = __find("libraryZoom")
            if (grid.columns !== 1 || !zoom)
                return false
            Steps.slide(zoom, 2)
            __setView("list")
            list.positionViewAtBeginning()
            return true
        }
        case 16:
            return list.contentY > list.originY && library.gridZoom === 100
        case 17:
            __setView("grid")
            grid.currentIndex = 0
            grid.positionViewAtBeginning()
            return true
        case 18:
            if (!grid.currentItem)
                return false
            grid.currentItem.clicked()
            return true
        case 19:
            if (!libraryPage.canGoBack)
                return false
            shell.navigate("library")
            return true
        case 20:
            if (libraryPage.canGoBack || !grid.currentItem)
                return false
            grid.currentItem.clicked()
            shell.navigate("announcements")
            return true
        case 21:
            shell.navigate("library")
            return true
        case 22:
            if (libraryPage.canGoBack)
                return false
            __setView("list")
            return true
        }
        return false
    }

    // ---- Backdrop --------------------------------------------------------------------------

    // The hero's width: the page less the list column in list view, the whole page in grid view.
    function __backdropGeometry(step) {
        const details = shell.findItem(libraryPage, "gameDetailsPage")
        const hero = shell.findItem(libraryPage, "gameHero")
        const backdrop = shell.findItem(libraryPage, "gameBackdrop")
        if (!details || !hero || !backdrop)
            return 0
        const grid = libraryPage.gridMode
        if (step === 1 && !backdrop.ready)
            return 2
        const expected = grid ? libraryPage.width : libraryPage.width - (libraryPage.width < 1000 ? 270 : 300)
        const fits = details.visible && backdrop.ready && Math.abs(hero.width - expected) <= 1
                     && backdrop.width === hero.width && backdrop.height === hero.height
        if (!fits) {
            console.warn("Backdrop geometry", step, details.visible, backdrop.ready, hero.width, expected,
                         backdrop.width, backdrop.height, hero.height)
            return 0
        }
        return grid && !libraryPage.canGoBack ? 0 : 1
    }

    function backdropViewStep(step, title) {
        switch (step) {
        case 0:
            if (Backend.cores && Backend.cores.catalogPending === true)
                return 2
            shell.navigate("library")
            __resize(1200, 850)
            __setView("list")
            __setSearch(title)
            libraryPage.favoriteFilter.checked = false
            return 1
        case 2: case 10: case 17:
            __setView("grid")
            return 1
        case 3: case 6: case 11: case 18: {
            const grid = __find("gameGrid")
            if (!grid || grid.count !== 1 || !grid.currentItem)
                return 0
            grid.currentItem.clicked()
            return 1
        }
        case 5:
            return __click("libraryView:grid") ? 1 : 0
        case 8: case 13: case 22:
            __setView("list")
            return 1
        case 15:
            __resize(1040)
            return 1
        case 20:
            __resize(1440)
            return 1
        case 24:
            __resize(1200)
            return 1
        }
        return __backdropGeometry(step)
    }

    // ---- Screenshot library ----------------------------------------------------------------

    function __inViewer(name) {
        const viewer = shell.screenshotLibraryPage.imageViewer
        return viewer && viewer.contentItem ? shell.findItem(viewer.contentItem.parent, name) : null
    }

    function __inDeleteDialog(name) {
        const dialog = shell.screenshotLibraryPage.imageViewer.deleteDialog
        return dialog && dialog.contentItem ? shell.findItem(dialog.contentItem.parent, name) : null
    }

    function __clickIn(item) {
        if (!item || !item.visible || !item.enabled)
            return false
        item.clicked()
        return true
    }

    function __choose(name, index) {
        const combo = shell.findItem(shell.screenshotLibraryPage, name)
        if (!combo)
            return false
        Steps.choose(combo, index)
        return true
    }

    function __searchScreenshots(text) {
        const field = shell.findItem(shell.screenshotLibraryPage, "screenshotLibrarySearch")
        if (!field)
            return false
        Steps.edit(field, text, false)
        return true
    }

    function screenshotLibrarySmokeStep(step) {
        // Made now if it has not been shown yet: the scenario fills its model before showing it.
        const page = shell.screenshotLibrary()
        const model = page.libraryModel
        const grid = shell.findItem(page, "screenshotLibraryGrid")
        if (!model || !grid)
            return false
        switch (step) {
        case 0: {
            if (!__click("navigation:screenshots"))
                return false
            const directory = model.directoryUrl
            model.games = [
                { id: "konami-viper.wcombat-japan", title: "World Combat", browserTitle: "World Combat",
                  systemId: "konami-viper", gallery: { directory: directory, prefix: "viper-raw-wcombat-" } },
                { id: "igspc.pm3-m100cn", title: "Percussion Master 3", browserTitle: "Percussion Master 3",
                  systemId: "igspc", gallery: { directory: directory, prefix: "igs-raw-pm3_m100cn-" } }
            ]
            return true
        }
        case 1: {
            // The folder is scanned and the thumbnails decoded off the GUI thread: wait (2) for
            // the four images and the first thumbnail; one that cannot be decoded fails.
            const image = shell.findItem(grid, "screenshotLibraryImage")
            if (image && image.status === Image.Error)
                return 0
            if (grid.count !== 4 || !image || image.status !== Image.Ready)
                return 2
            return __searchScreenshots("COMBAT")
        }
        case 2:
            return grid.count === 1 && __searchScreenshots("uninstalled")
        case 3:
            return grid.count === 1 && __searchScreenshots("") && __choose("screenshotLibrarySystem", 1)
        case 4:
            return grid.count === 2 && __choose("screenshotLibraryPeriod", 2)
        case 5:
            return grid.count === 1 && __clickIn(shell.findItem(page, "screenshotLibraryReset"))
                   && __choose("screenshotLibrarySort", 1)
        case 6:
            return grid.count === 4 && model.screenshotAt(0).fileName === "uninstalled-game.png"
                   && __clickIn(shell.findItem(grid, "screenshotLibraryTile:0"))
        case 7:
            return page.imageViewer.visible && __clickIn(__inViewer("galleryNext"))
        case 8:
            return __clickIn(__inViewer("galleryDelete"))
        case 9:
            return page.imageViewer.deleteDialog.visible && __clickIn(__inDeleteDialog("cancelScreenshotDelete"))
        case 10:
            return grid.count === 4 && __clickIn(__inViewer("galleryDelete"))
                   && __clickIn(__inDeleteDialog("confirmScreenshotDelete"))
        case 11: {
            if (grid.count !== 3 || !__clickIn(__inViewer("galleryClose")))
                return false
            // A short grid, so that even three screenshots scroll.
            const width = grid.width
            grid.anchors.fill = undefined
            grid.width = width
            grid.height = 100
            grid.contentY = 60
            if (Math.abs(grid.contentY - 60) > 1)
                return false
            shell.navigate("library")
            shell.navigate("screenshots")
            return true
        }
        case 12: {
            const sort = shell.findItem(page, "screenshotLibrarySort")
            return shell.currentSection === "screenshots" && grid.count === 3 && Math.abs(grid.contentY - 60) <= 1
                   && !!sort && sort.currentIndex === 1
        }
        }
        return false
    }
}
