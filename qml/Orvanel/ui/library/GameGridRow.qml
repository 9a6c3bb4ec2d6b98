import QtQuick
import Orvanel

// One row of the game grid: the cards of the games `cards` holds, side by side. The grid's list
// view keeps rows, not cards, so a row that scrolls out is handed on whole to the row that
// scrolls in, and its cards take the new games. A card lives in a slot of its row; a new layout
// may move a card to another row's slot, so that it keeps the game it showed; the grid makes the
// cards, so that a card outlives the row that first held it.
Item {
    id: row

    required property int index
    required property var cards
    required property Item view
    property bool pooled: false
    // False once the view has let go of the row for good (its cards go with it).
    property bool alive: true
    // The cards in slot order; never fewer than the grid's columns.
    property var slots: []

    // The card of a slot, or null.
    function cardAt(slot) {
        return slot >= 0 && slot < slots.length ? slots[slot] : null
    }

    // Puts a card in a slot of this row.
    function hold(card, slot) {
        slots[slot] = card
        card.parent = row
        card.host = row
        card.slot = slot
    }

    function __entry(slot) {
        return slot < view.columns && slot < cards.length ? cards[slot] : null
    }

    // Gives each card the game of its slot; the grid holds this back while it lays out anew.
    function assign() {
        if (view.__relaying)
            return
        for (let slot = 0; slot < slots.length; ++slot)
            slots[slot].entry = __entry(slot)
    }

    function __ensureSlots() {
        if (slots.length >= view.columns)
            return
        for (let slot = slots.length; slot < view.columns; ++slot)
            slots[slot] = view.__makeCard(row, slot, __entry(slot))
        view.__rowsChanged()
    }

    width: view.width
    height: view.cellHeight
    // A row in the reuse pool shows nothing until it is handed on.
    visible: !pooled

    Component.onCompleted: __ensureSlots()
    Component.onDestruction: {
        alive = false
        visible = false
        for (const card of slots)
            card.destroy()
        slots = []
    }

    Connections {
        target: row.view
        function onColumnsChanged() {
            row.__ensureSlots()
            row.assign()
        }
    }

    ListView.onPooled: {
        pooled = true
        for (const card of slots)
            card.settleReflow()
        view.__rowsChanged()
    }
    ListView.onReused: {
        pooled = false
        for (const card of slots)
            card.settleReflow()
    }
    onIndexChanged: view.__rowsChanged()
    onCardsChanged: assign()
}
