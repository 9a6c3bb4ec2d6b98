import QtQuick
import QtQuick.Controls
import Orvanel
import Orvanel.Models 1.0
import "../library/GameGridCards.js" as GameGridCards
import "../library/LibraryMath.js" as LibraryMath

// The game browser's grid of cards. While the width or the card size keeps changing (a window
// being dragged, a wheel turned) the grid holds its geometry and lays out once, 100 ms after
// the last change, with the top row kept in place; the cards then glide to their new places.
// It is a list of rows of cards, which it hands on whole as it scrolls (a grid view of this Qt
// makes a new card for every cell that comes into view); its count, current index and item and
// its positioning count cards, as a grid view's would.
ListView {
    id: grid

    required property Item browser
    // The width of the browser's collection area, which the grid shares with the wheel strip.
    property real areaWidth: 0
    property real layoutWidth: 1
    property int layoutZoom: 2
    property bool layoutReady: false
    property bool reflowActive: false
    property int zoomAnchor: 0
    property real anchorFraction: 0
    property real pendingZoomSteps: 0
    readonly property int columns: LibraryMath.gridColumns(layoutWidth, layoutZoom)
    readonly property real cellWidth: width / columns
    // In whole pixels: the list view estimates the place of rows it has not made from their
    // average height, which it rounds, and a fraction would add up over thousands of rows.
    readonly property real cellHeight: Math.round(LibraryMath.gridCellHeight(cellWidth, browser.systemId !== ""))
    // The cards, counted as a grid view counts them.
    readonly property int count: model ? browser.games.count : 0
    property int currentIndex: -1
    readonly property Item currentItem: GameGridCards.cardAt(grid, currentIndex, __rowsRevision)
    // Counts changes of which row shows which games, for the current item to follow.
    property int __rowsRevision: 0
    readonly property bool __gliding: glide.running
    // While a new layout is applied: the rows hold their cards' games.
    property bool __relaying: false
    property bool __followingCount: false
    readonly property alias resizeTimer: resizeTimer
    // How far the cards of a reflow have come, from 0 at their old places to 1 at their new
    // ones: one animation for every card, which each card follows only while it glides.
    property real glideProgress: 1

    signal reflowStarted(bool animate)

    function __liveWidth() {
        return Math.max(1, areaWidth - 16)
    }

    function __liveZoom() {
        return Backend.library ? Backend.library.gridZoomStep : 2
    }

    function zoomWheel(event) {
        const result = LibraryMath.zoomWheel(pendingZoomSteps, event.angleDelta.y, event.pixelDelta.y)
        pendingZoomSteps = result.pending
        if (result.steps !== 0 && Backend.library)
            Backend.library.gridZoomStep = Backend.library.gridZoomStep + result.steps
        event.accepted = true
    }

    function __eachCard(action, shownOnly) {
        GameGridCards.eachCard(grid, action, shownOnly)
    }

    // A card for a slot of a row. The grid owns it: a new layout may move it to another row.
    function __makeCard(row, slot, entry) {
        return cardComponent.createObject(contentItem, { view: grid, parent: row, host: row, slot: slot, entry: entry })
    }

    function __rowsChanged() {
        ++__rowsRevision
    }

    // As a grid view's: the row of the card at `index` placed by `mode` (ListView.Beginning,
    // .End, ...), within the content.
    function positionViewAtIndex(index, mode) {
        if (index < 0 || index >= count)
            return
        const rowY = originY + Math.floor(index / columns) * cellHeight
        const wanted = LibraryMath.gridRowScroll(rowY, cellHeight, contentY, height, mode)
        contentY = LibraryMath.clampScroll(wanted, originY, contentHeight, height)
    }

    function finishReflow() {
        glide.stop()
        settleTimer.stop()
        if (reflowActive) {
            reflowActive = false
            __eachCard(card => card.settleReflow())
        }
        glideProgress = 1
    }

    function rememberAnchor() {
        const anchor = LibraryMath.gridAnchor(contentY, originY, cellHeight, columns)
        zoomAnchor = anchor.zoomAnchor
        anchorFraction = anchor.anchorFraction
    }

    function activateLayout() {
        finishReflow()
        rememberAnchor()
        layoutReady = false
        layoutWidth = Qt.binding(__liveWidth)
        layoutZoom = Qt.binding(__liveZoom)
        resizeTimer.restart()
    }

    function requestLayout() {
        if (!layoutReady) {
            resizeTimer.restart()
            return
        }
        if (!resizeTimer.running)
            rememberAnchor()
        if (visible && !browser.gridDetails)
            resizeTimer.restart()
        else
            applyLayout(false)
    }

    function applyLayout(animate) {
        resizeTimer.stop()
        const nextWidth = __liveWidth()
        const nextZoom = __liveZoom()
        if (layoutReady && nextWidth === layoutWidth && nextZoom === layoutZoom)
            return
        cancelFlick()
        finishReflow()
        reflowActive = animate && layoutReady && visible && !browser.gridDetails
        // The cards take their start before the layout moves them, and before anyone hears of it.
        const before = layoutReady ? GameGridCards.takeStarts(grid) : null
        // Until the cards are matched to their games again, they keep what they show.
        __relaying = before !== null
        if (reflowActive)
            glideProgress = 0
        else
            __eachCard(card => card.settleReflow(), true)
        reflowStarted(reflowActive)
        layoutWidth = nextWidth
        layoutZoom = nextZoom
        forceLayout()
        if (count > 0) {
            positionViewAtIndex(Math.min(zoomAnchor, count - 1), ListView.Beginning)
            contentY = LibraryMath.clampScroll(contentY + anchorFraction * cellHeight, originY, contentHeight, height)
            forceLayout()
        }
        if (before)
            GameGridCards.keepCards(grid, before, reflowActive)
        layoutReady = true
        if (reflowActive) {
            glide.restart()
            settleTimer.restart()
        }
    }

    function __openCard(index, gameId) {
        currentIndex = index
        browser.gridReturnY = contentY
        browser.selectGame(gameId)
        browser.gridDetails = true
    }

    objectName: "gameGrid"
    anchors.left: parent.left
    anchors.top: parent.top
    anchors.bottom: parent.bottom
    width: layoutWidth
    visible: browser.gridMode && !browser.gridDetails
    // The list is the default view: in it the grid holds no model, so no card is made for a
    // grid nobody sees. An opened card keeps the model, and the grid's place, for its return.
    model: browser.__gridFilled ? rows : null
    cacheBuffer: Math.max(0, Math.round(height))
    displayMarginBeginning: reflowActive ? height : 0
    displayMarginEnd: reflowActive ? height : 0
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    clip: true
    activeFocusOnTab: true
    // The arrow keys move over the cards, below; the list's own would move over the rows.
    keyNavigationEnabled: false
    keyNavigationWraps: false

    GridRowModel {
        id: rows
        source: grid.browser.games
        columns: grid.columns
        roles: ["gameId", "title", "systemName", "favorite", "placeholder"]
    }

    ScrollBar.vertical: LibraryScrollBar {
        objectName: "gameGridScrollBar"
        parent: grid.browser.gridScrollArea
        view: grid
        shown: grid.browser.gridMode
        onPressedChanged: {
            if (pressed)
                grid.finishReflow()
        }
    }

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            // As in the list: only a card whose row the collection still has.
            if (currentItem && currentItem.gameId !== "" && currentItem.gameId === browser.games.gameIdAt(currentIndex))
                currentItem.openRequested(currentItem.gameId)
            event.accepted = true
            return
        }
        finishReflow()
        const direction = ({ [Qt.Key_Left]: "left", [Qt.Key_Right]: "right", [Qt.Key_Up]: "up", [Qt.Key_Down]: "down" })[event.key]
        const next = direction ? LibraryMath.gridKeyMove(currentIndex, count, columns, direction) : currentIndex
        // As a grid view: a key that moves nothing goes on to the items around the grid.
        event.accepted = next !== currentIndex
        if (event.accepted)
            currentIndex = next
    }

    // As a grid view: a current index that is set brings its card into view; one that follows
    // the rows' count does not.
    onCurrentIndexChanged: {
        if (!__followingCount)
            positionViewAtIndex(currentIndex, ListView.Contain)
    }
    onCountChanged: {
        __followingCount = true
        if (count === 0)
            currentIndex = -1
        else if (currentIndex < 0 || currentIndex >= count)
            currentIndex = Math.max(0, Math.min(currentIndex, count - 1))
        __followingCount = false
    }

    onContentYChanged: {
        if (resizeTimer.running)
            rememberAnchor()
    }
    onVisibleChanged: {
        if (visible) {
            activateLayout()
        } else {
            resizeTimer.stop()
            finishReflow()
        }
    }
    onMovementStarted: finishReflow()
    onFlickStarted: finishReflow()
    Component.onCompleted: activateLayout()

    Timer {
        id: resizeTimer
        interval: 100
        onTriggered: grid.applyLayout(true)
    }

    NumberAnimation {
        id: glide
        target: grid
        property: "glideProgress"
        from: 0
        to: 1
        duration: 180
        easing.type: Easing.OutCubic
    }

    Timer {
        id: settleTimer
        interval: 240
        onTriggered: grid.finishReflow()
    }

    // Ctrl+wheel sizes the cards instead of scrolling; every other wheel goes on to the grid.
    MouseArea {
        parent: grid
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.NoButton
        onWheel: function(wheel) {
            if (wheel.modifiers === Qt.ControlModifier && !grid.browser.gridDetails)
                grid.zoomWheel(wheel)
            else
                wheel.accepted = false
        }
    }

    // Made the first time the grid shows an empty collection: a grid that stays hidden (the
    // library opens in list mode) lays out no text of its own.
    Loader {
        parent: grid
        anchors.centerIn: parent
        active: (grid.browser.games.count === 0 && grid.visible) || item !== null
        sourceComponent: AppText {
            objectName: "gameGridEmpty"
            visible: grid.browser.games.count === 0
            text: qsTranslate("Orvanel", "No matching games")
            color: Theme.textFaint
            font.pixelSize: 13
        }
    }

    Component {
        id: cardComponent
        GameGridCard {}
    }

    delegate: GameGridRow {
        view: grid
    }
}
