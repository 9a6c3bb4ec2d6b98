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
    // The scroll position the cards are drawn against: the live one while cards glide, else a
    // fixed one. A card at rest is drawn where it lies, so scrolling re-evaluates nothing in it.
    readonly property real __glideContentY: reflowActive ? contentY : 0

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

    function finishReflow() {
        reflowActive = false
        settleTimer.stop()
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
        reflowActive = animate && layoutReady && visible && !browser.gridDetails
        reflowStarted(reflowActive)
        layoutWidth = nextWidth
        layoutZoom = nextZoom
        forceLayout()
        if (count > 0) {
            positionViewAtIndex(Math.min(zoomAnchor, count - 1), GridView.Beginning)
            contentY = LibraryMath.clampScroll(contentY + anchorFraction * cellHeight, originY, contentHeight, height)
        }
        layoutReady = true
        if (reflowActive)
            settleTimer.restart()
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
    model: browser.gridMode ? browser.games : null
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
        property bool animateReflow: false
        property bool pooled: false
        property real presentationX: x
        // Follows the scroll position only while a reflow runs (animateReflow implies it).
        property real presentationY: y - grid.__glideContentY
        readonly property bool reflowAnimating: xMotion.running || yMotion.running
                                                || widthMotion.running || heightMotion.running

        function settleReflow() {
            animateReflow = false
            xMotion.complete()
            yMotion.complete()
            widthMotion.complete()
            heightMotion.complete()
        }

        width: grid.cellWidth - 16
        height: grid.cellHeight - 16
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

        Connections {
            target: grid
            function onReflowStarted(animate) {
                card.settleReflow()
                card.animateReflow = animate && !card.pooled
            }
            function onReflowActiveChanged() {
                if (!grid.reflowActive)
                    card.settleReflow()
            }
        }

        Behavior on presentationX {
            enabled: card.animateReflow
            NumberAnimation { id: xMotion; duration: 180; easing.type: Easing.OutCubic }
        }
        Behavior on presentationY {
            enabled: card.animateReflow
            NumberAnimation { id: yMotion; duration: 180; easing.type: Easing.OutCubic }
        }
        Behavior on width {
            enabled: card.animateReflow
            NumberAnimation { id: widthMotion; duration: 180; easing.type: Easing.OutCubic }
        }
        Behavior on height {
            enabled: card.animateReflow
            NumberAnimation { id: heightMotion; duration: 180; easing.type: Easing.OutCubic }
        }
    }
}
