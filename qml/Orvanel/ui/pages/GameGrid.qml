import QtQuick
import QtQuick.Controls
import Orvanel
import "../library/LibraryMath.js" as LibraryMath

// The game browser's grid of cards. While the width or the card size keeps changing (a window
// being dragged, a wheel turned) the grid holds its geometry and lays out once, 100 ms after
// the last change, with the top row kept in place; the cards then glide to their new places.
// Recycling every row at every pixel of a resize is what this avoids.
GridView {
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

    // Every card the grid holds (pooled ones included) is a child of its content item.
    function __eachCard(action) {
        const children = contentItem.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].settleReflow !== undefined)
                action(children[i])
        }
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
        if (reflowActive) {
            glideProgress = 0
            __eachCard(card => card.armReflow())
        }
        reflowStarted(reflowActive)
        layoutWidth = nextWidth
        layoutZoom = nextZoom
        forceLayout()
        if (count > 0) {
            positionViewAtIndex(Math.min(zoomAnchor, count - 1), GridView.Beginning)
            contentY = LibraryMath.clampScroll(contentY + anchorFraction * cellHeight, originY, contentHeight, height)
        }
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
    model: browser.__gridFilled ? browser.games : null
    cellWidth: width / columns
    cellHeight: LibraryMath.gridCellHeight(cellWidth, browser.systemId !== "")
    cacheBuffer: Math.max(0, Math.round(height))
    displayMarginBeginning: reflowActive ? height : 0
    displayMarginEnd: reflowActive ? height : 0
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    clip: true
    activeFocusOnTab: true
    keyNavigationWraps: false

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
            if (currentItem && currentItem.gameId === browser.games.gameIdAt(currentIndex))
                currentItem.openRequested(currentItem.gameId)
            event.accepted = true
            return
        }
        finishReflow()
        event.accepted = false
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

    AppText {
        objectName: "gameGridEmpty"
        parent: grid
        anchors.centerIn: parent
        visible: grid.browser.games.count === 0
        text: qsTranslate("Orvanel", "No matching games")
        color: Theme.textFaint
        font.pixelSize: 13
    }

    delegate: GameGridItem {
        id: card

        required property int index
        // Set while the card glides from where it was drawn to its new place: its start is
        // taken when the layout is announced, its way follows the grid's one glide.
        property bool animateReflow: false
        property bool pooled: false
        property real __fromX: 0
        property real __fromViewY: 0
        property real __fromWidth: 0
        property real __fromHeight: 0
        readonly property real presentationX: animateReflow ? __fromX + (x - __fromX) * grid.glideProgress : x
        // In the view's coordinates while it glides (the scroll position may move under it).
        readonly property real presentationY: animateReflow
                                              ? __fromViewY + (y - grid.contentY - __fromViewY) * grid.glideProgress
                                              : y
        readonly property bool reflowAnimating: animateReflow && glide.running

        function armReflow() {
            __fromX = x
            __fromViewY = y - grid.contentY
            __fromWidth = width
            __fromHeight = height
            animateReflow = !pooled
        }

        function settleReflow() {
            animateReflow = false
        }

        width: animateReflow ? __fromWidth + (grid.cellWidth - 16 - __fromWidth) * grid.glideProgress
                             : grid.cellWidth - 16
        height: animateReflow ? __fromHeight + (grid.cellHeight - 16 - __fromHeight) * grid.glideProgress
                              : grid.cellHeight - 16
        showSystemName: grid.browser.systemId === ""
        selected: grid.activeFocus ? grid.currentIndex === index : grid.browser.selectedGameId === gameId
        focusPolicy: Qt.NoFocus
        // The grid has already put the card at its new place; it is drawn where it glides. A
        // card at rest has its presentation at its own place: no offset, and no dependence on
        // the scroll position.
        transform: Translate {
            x: card.animateReflow ? card.presentationX - card.x : 0
            y: card.animateReflow ? card.presentationY - (card.y - grid.contentY) : 0
        }

        onOpenRequested: function(id) { grid.__openCard(index, id) }
        onPressedChanged: {
            if (pressed)
                grid.finishReflow()
        }
        GridView.onPooled: {
            pooled = true
            settleReflow()
        }
        GridView.onReused: {
            settleReflow()
            pooled = false
        }
    }
}
