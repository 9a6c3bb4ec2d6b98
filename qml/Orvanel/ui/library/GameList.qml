import QtQuick
import QtQuick.Controls
import Orvanel

// The game browser's list: one row per game of the filtered collection. The list is the Tab
// stop and moves the browser's selection with the arrows; rows take the focus only when
// clicked, and an arrow on a clicked row hands the focus back to the list.
ListView {
    id: gameList

    required property Item browser
    required property Item listScrollArea

    function openCurrent() {
        // Only a row the collection still has: once the filter has emptied it, the view may
        // still hold the item of the row that was current.
        if (currentItem && currentItem.gameId === browser.games.gameIdAt(currentIndex))
            currentItem.openRequested(currentItem.gameId)
    }

    // The size the list had when it last showed. Hidden behind the grid it keeps that size: the
    // grid's area is wider and taller, and following it would lay out rows that nobody sees.
    property real __shownWidth: 0
    property real __shownHeight: 0

    objectName: "gameList"
    // The mode itself and not the visibility, which may follow it only after the area's size.
    width: browser.gridMode ? __shownWidth : Math.max(0, parent.width - 16)
    height: browser.gridMode ? __shownHeight : parent.height
    visible: !gameList.browser.gridMode
    onWidthChanged: {
        if (!browser.gridMode)
            __shownWidth = width
    }
    onHeightChanged: {
        if (!browser.gridMode)
            __shownHeight = height
    }
    model: browser.games
    // A filter that reshuffles the rows (a keystroke that leaves rows scattered over the library)
    // resets the list; the rows it lets go of are reused for the rows that come into view.
    reuseItems: true
    spacing: 3
    clip: true
    activeFocusOnTab: true
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: LibraryScrollBar {
        objectName: "gameListScrollBar"
        parent: gameList.listScrollArea
        view: gameList
        shown: !gameList.browser.gridMode
    }

    Keys.onUpPressed: gameList.browser.moveSelection(-1)
    Keys.onDownPressed: gameList.browser.moveSelection(1)
    Keys.onReturnPressed: gameList.openCurrent()
    Keys.onEnterPressed: gameList.openCurrent()

    delegate: GameListItem {
        required property int index

        width: gameList.width
        // Rows take the focus when clicked; Tab stops at the list instead.
        focusPolicy: Qt.ClickFocus
        selected: gameId === gameList.browser.selectedGameId
        onOpenRequested: function(id) {
            gameList.currentIndex = index
            gameList.browser.selectGame(id)
        }
        Keys.onUpPressed: {
            gameList.forceActiveFocus(Qt.TabFocusReason)
            gameList.browser.moveSelection(-1)
        }
        Keys.onDownPressed: {
            gameList.forceActiveFocus(Qt.TabFocusReason)
            gameList.browser.moveSelection(1)
        }
    }

    // Where the arrows act, once the keyboard brought the focus here.
    Rectangle {
        objectName: "gameListFocusRing"
        parent: gameList
        anchors.fill: parent
        z: 2
        radius: 7
        color: "transparent"
        border.width: 2
        border.color: Theme.accent
        visible: Theme.keyboardNavigation && gameList.activeFocus
    }

    AppText {
        objectName: "gameListEmpty"
        anchors.centerIn: parent
        parent: gameList
        visible: gameList.browser.games.count === 0
        text: qsTranslate("Orvanel", "No matching games")
        color: Theme.textFaint
        font.pixelSize: 12
    }
}
