import QtQuick
import Orvanel

// A card of the game grid in its slot of a row (GameGridRow): it shows the game its row gives
// the slot, at the slot's place, and glides there from where it was drawn when a new layout
// moves it.
GameGridItem {
    id: card

    required property Item view
    // The row the card lies in, and its slot there.
    property Item host: null
    property int slot: 0
    // The game the card shows: a map of the model's roles, or null for an empty slot.
    property var entry: null
    // The card's place in the collection, as the grid's current index counts.
    readonly property int index: host ? host.index * view.columns + slot : -1
    // Set while the card glides from where it was drawn to its new place: its start is
    // taken when the layout is announced, its way follows the grid's one glide.
    property bool animateReflow: false
    property real __fromX: 0
    property real __fromViewY: 0
    property real __fromWidth: 0
    property real __fromHeight: 0
    // The game the card showed when its start was taken.
    property string __fromGameId: ""
    readonly property real __contentY: host ? host.y : 0
    readonly property real presentationX: animateReflow ? __fromX + (x - __fromX) * view.glideProgress : x
    // In the view's coordinates while it glides (the scroll position may move under it).
    readonly property real presentationY: animateReflow
                                          ? __fromViewY + (__contentY - view.contentY - __fromViewY) * view.glideProgress
                                          : __contentY
    readonly property bool reflowAnimating: animateReflow && view.__gliding

    // Takes the start where the card is drawn now.
    function armReflow() {
        armFrom(x, __contentY - view.contentY, width, height)
    }

    function armFrom(fromX, fromViewY, fromWidth, fromHeight) {
        __fromX = fromX
        __fromViewY = fromViewY
        __fromWidth = fromWidth
        __fromHeight = fromHeight
        __fromGameId = gameId
        animateReflow = true
        // The offset that draws the card where it glides is made the first time the card
        // glides, not with every card.
        if (transform.length === 0)
            transform = [Qt.createComponent("GameGridGlideShift.qml").createObject(card, { card: card })]
    }

    function settleReflow() {
        animateReflow = false
    }

    function __show() {
        const shown = entry
        gameId = shown ? shown.gameId : ""
        title = shown ? shown.title : ""
        systemName = shown ? shown.systemName : ""
        favorite = shown ? shown.favorite : false
        placeholder = shown ? shown.placeholder : false
        visible = shown !== null
    }

    // What the card shows follows its entry: set in one go when the row gives it another game,
    // rather than by a binding of its own for each of them.
    gameId: ""
    title: ""
    systemName: ""
    favorite: false
    placeholder: false
    objectName: entry && host && !host.pooled ? "gameCard:" + gameId : ""
    visible: false
    x: slot * view.cellWidth
    width: animateReflow ? __fromWidth + (view.cellWidth - 16 - __fromWidth) * view.glideProgress
                         : view.cellWidth - 16
    height: animateReflow ? __fromHeight + (view.cellHeight - 16 - __fromHeight) * view.glideProgress
                          : view.cellHeight - 16
    showSystemName: view.browser.systemId === ""
    selected: view.activeFocus ? view.currentIndex === index : view.browser.selectedGameId === gameId
    current: view.activeFocus && view.currentIndex === index
    focusPolicy: Qt.NoFocus

    onEntryChanged: __show()
    onOpenRequested: function(id) { view.__openCard(index, id) }
    onPressedChanged: {
        if (pressed)
            view.finishReflow()
    }
}
