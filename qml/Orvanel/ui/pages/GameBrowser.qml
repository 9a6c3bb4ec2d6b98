import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models 1.0
import "../library/LibraryMath.js" as LibraryMath

// The library's browsing page: a filterable list beside the selected game's details, or a grid
// of cards whose opened card takes the whole page. The user's choice is remembered through the
// library model; the browser's own corrections (a family shown under another id, a row that
// left the filter) are not. While cores are still reporting their catalogues no first row is
// picked, so the remembered game is not replaced by whatever arrived first.
Rectangle {
    id: root

    property string systemId: ""
    property string selectedGameId: ""
    property bool restoreSelection: true
    property bool selectionReady: false
    property bool updatingSelection: false
    property bool titleOnly: false
    readonly property bool supportsViewSwitch: true
    readonly property bool gridMode: !!Backend.library && Backend.library.viewMode === "grid"
    property bool gridDetails: false
    property real gridReturnY: 0
    // The grid holds the collection only in grid mode, from the moment its area has its size
    // (set by hand: a binding to the mode could fill the grid before the panes are sized).
    property bool __gridFilled: false
    readonly property bool canGoBack: gridMode && gridDetails
    readonly property alias games: games
    readonly property alias gridScrollArea: gridScrollArea
    readonly property alias favoriteFilter: header.favoriteFilter
    readonly property alias searchField: header.search
    readonly property alias systemPicker: header.systemPicker

    signal settingsRequested(string scope, string scopeId)
    signal addRequested(string systemId)

    // The library the collection reads: only the program's own model fits the filter.
    readonly property var __library: Backend.library instanceof GameLibraryModel ? Backend.library : null
    // The system the collection is narrowed to: the fixed one, else the picker's.
    readonly property string __filterSystem: systemId !== "" ? systemId
                                             : root.systemPicker.currentValue ? String(root.systemPicker.currentValue) : ""

    function selectGame(id) {
        restoreSelection = false
        selectedGameId = id
        if (__library)
            __library.rememberSelection(id)
    }

    function moveSelection(delta) {
        if (games.count === 0)
            return
        const target = Math.max(0, Math.min(games.count - 1, gameList.currentIndex + delta))
        gameList.currentIndex = target
        selectGame(games.gameIdAt(target))
    }

    function goBack() {
        gridDetails = false
        Qt.callLater(__returnToGrid)
    }

    function __returnToGrid() {
        gameGrid.contentY = gridReturnY
        gameGrid.forceActiveFocus()
    }

    function selectSystem(id) {
        const wanted = id ? String(id) : ""
        const options = root.systemPicker.model || []
        let index = -1
        for (let i = 0; i < options.length && index < 0; ++i) {
            if (options[i] && String(options[i].id) === wanted)
                index = i
        }
        if (index < 0)
            return false
        if (canGoBack)
            goBack()
        root.searchField.text = ""
        root.favoriteFilter.checked = false
        root.systemPicker.currentIndex = index
        Qt.callLater(ensureSelection)
        return true
    }

    function scrollCollection(event) {
        if (gridMode)
            gameGrid.finishReflow()
        const view = gridMode ? gameGrid : gameList
        const delta = LibraryMath.wheelScrollDelta(event.angleDelta.y, event.pixelDelta.y)
        view.cancelFlick()
        view.contentY = LibraryMath.clampScroll(view.contentY - delta, view.originY, view.contentHeight, view.height)
        event.accepted = true
    }

    function revealSelection() {
        const row = games.rowOf(selectedGameId)
        if (row < 0)
            return
        gameList.currentIndex = row
        gameList.positionViewAtIndex(row, ListView.Contain)
    }

    function ensureSelection() {
        if (!selectionReady)
            return
        const library = __library
        const pending = !!Backend.cores && Backend.cores.catalogPending === true
        const current = library ? library.browserGameId(selectedGameId) : selectedGameId
        const saved = library ? library.browserGameId(library.lastSelectedGameId) : ""
        let next = current
        if (restoreSelection) {
            // The remembered game may be in a catalogue that has not arrived yet.
            if (pending)
                return
            next = saved !== "" && games.contains(saved) ? saved : games.gameIdAt(0)
            restoreSelection = false
        } else if (!games.contains(current)) {
            // Unfiltered, a game missing while catalogues arrive is most likely still coming.
            if (pending && root.searchField.text === "" && !root.favoriteFilter.checked)
                return
            next = games.gameIdAt(0)
        }
        updatingSelection = true
        selectedGameId = next
        updatingSelection = false
        Qt.callLater(revealSelection)
    }

    onSelectedGameIdChanged: {
        if (selectionReady && !updatingSelection) {
            restoreSelection = false
            if (__library)
                __library.rememberSelection(selectedGameId)
        }
        Qt.callLater(revealSelection)
    }
    onGridModeChanged: gridDetails = false
    // The grid takes the collection once the panes have their sizes for the grid view, so that
    // each card is made once, at its size: not first for the list pane's area, nor for a page
    // that has no width yet (a page made before it is placed waits for its width).
    function __fillGrid() {
        if (!gridMode) {
            __gridFilled = false
            return
        }
        if (width <= 0)
            return
        panes.ensurePolished()
        paneColumn.ensurePolished()
        __gridFilled = true
    }

    onWidthChanged: {
        if (gridMode && !__gridFilled)
            __fillGrid()
    }
    Component.onCompleted: {
        __fillGrid()
        selectionReady = true
        ensureSelection()
    }

    color: Theme.window

    GameFilterModel {
        id: games
        library: root.__library
        search: root.searchField.text
        systemId: root.__filterSystem
        favoritesOnly: root.favoriteFilter.checked
        onCountChanged: Qt.callLater(root.ensureSelection)
    }

    Connections {
        target: Backend.cores
        ignoreUnknownSignals: true
        function onCatalogStateChanged() { Qt.callLater(root.ensureSelection) }
    }

    Connections {
        target: Backend.library
        ignoreUnknownSignals: true
        function onChanged() { Qt.callLater(root.ensureSelection) }
        function onGridZoomChanged() { gameGrid.requestLayout() }
    }

    RowLayout {
        id: panes
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: browsingPane
            objectName: "browsingPane"
            visible: !root.canGoBack
            Layout.fillHeight: true
            Layout.fillWidth: root.gridMode
            Layout.preferredWidth: root.gridMode ? -1 : LibraryMath.listPaneWidth(root.width)
            color: root.gridMode ? Theme.window : Theme.panel

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.borderSubtle
            }

            ColumnLayout {
                id: paneColumn
                anchors.fill: parent
                anchors.margins: root.gridMode ? Theme.pageMargin : 14
                spacing: 12

                LibraryHeader {
                    id: header
                    Layout.fillWidth: true
                    browser: root
                }

                Item {
                    id: gameListArea
                    objectName: "gameListArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    onWidthChanged: {
                        if (gameGrid.layoutReady)
                            gameGrid.requestLayout()
                    }

                    Item {
                        id: listScrollArea
                        anchors.fill: parent
                        visible: !root.gridMode
                    }

                    Item {
                        id: gridScrollArea
                        anchors.fill: parent
                        visible: root.gridMode
                    }

                    GameList {
                        id: gameList
                        browser: root
                        listScrollArea: listScrollArea
                    }

                    GameGrid {
                        id: gameGrid
                        browser: root
                        areaWidth: gameListArea.width
                    }

                    // The scroll bars lie outside the views, so a wheel over them would reach
                    // no view: this strip forwards it. Presses pass through to the bars.
                    MouseArea {
                        objectName: "libraryWheelStrip"
                        anchors.right: parent.right
                        width: 16
                        height: parent.height
                        z: 2
                        acceptedButtons: Qt.NoButton
                        onWheel: function(wheel) {
                            if (wheel.modifiers === Qt.NoModifier)
                                root.scrollCollection(wheel)
                            else if (wheel.modifiers === Qt.ControlModifier && root.gridMode && !root.gridDetails)
                                gameGrid.zoomWheel(wheel)
                            else
                                wheel.accepted = false
                        }
                    }
                }
            }
        }

        // The details are made the first time they show, from their own file: a browser that
        // opens on the grid neither loads nor makes them until a card is opened. Once made they
        // stay, for the next return.
        Loader {
            id: details
            objectName: "gameDetailsLoader"
            readonly property bool shown: !root.gridMode || root.gridDetails
            visible: shown
            active: shown || item !== null
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: "GameDetailsPage.qml"
        }
    }

    // The details, once made, show the selected game and pass their settings request on.
    Binding {
        target: details.item
        property: "gameId"
        value: root.selectedGameId
    }

    Connections {
        target: details.item
        function onSettingsRequested(scope, scopeId) { root.settingsRequested(scope, scopeId) }
    }

    // After the panes have heard of a new mode (this is connected after their bindings), they
    // take their sizes for it before the grid makes its cards.
    Connections {
        target: root
        function onGridModeChanged() { root.__fillGrid() }
    }
}
