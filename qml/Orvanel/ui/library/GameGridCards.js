.pragma library
.import "LibraryMath.js" as LibraryMath

// The game grid's cards across its rows (GameGridRow in the grid's content item): finding them,
// and keeping each game's card through a new layout.

// The rows the grid holds, or only those it shows (not in the reuse pool).
function rows(grid, shownOnly) {
    const found = []
    const children = grid.contentItem.children
    for (let i = 0; i < children.length; ++i) {
        const row = children[i]
        if (row.slots !== undefined && row.alive && !(shownOnly && row.pooled))
            found.push(row)
    }
    return found
}

// Calls action for every card, or only for the cards that show a game.
function eachCard(grid, action, shownOnly) {
    for (const row of rows(grid, shownOnly)) {
        for (const card of row.slots) {
            if (!shownOnly || card.entry)
                action(card)
        }
    }
}

// The card that shows the game at a grid index, or null while no row shows it. A binding passes
// the grid's count of row changes as well, so that it follows them.
function cardAt(grid, index, rowsRevision) {
    if (index < 0 || index >= grid.count)
        return null
    const wanted = Math.floor(index / grid.columns)
    for (const row of rows(grid, true)) {
        if (row.index === wanted)
            return row.cardAt(index % grid.columns)
    }
    return null
}

// Before a new layout: each shown card takes its start where it is drawn, and the old geometry
// and the card of each game are kept.
function takeStarts(grid) {
    const byGame = ({})
    let firstRowY = grid.originY
    eachCard(grid, card => {
        card.armReflow()
        byGame[card.gameId] = card
        firstRowY = card.host.y - card.host.index * grid.cellHeight
    }, true)
    return { byGame: byGame, columns: grid.columns, cellWidth: grid.cellWidth, cellHeight: grid.cellHeight,
             firstRowY: firstRowY, contentY: grid.contentY }
}

// After a new layout, while the rows still hold back their new games: each game that had a
// card keeps it (the card moves to the game's new slot and never shows another game meanwhile,
// so its picture stays). Then the rows give their cards their games, and with `animate` every
// shown card that has no start of its own game glides from that game's old place.
function keepCards(grid, before, animate) {
    for (const row of rows(grid, true)) {
        for (let slot = 0; slot < grid.columns && slot < row.cards.length; ++slot) {
            const keeper = before.byGame[row.cards[slot].gameId]
            const there = row.cardAt(slot)
            if (keeper && keeper !== there) {
                keeper.host.hold(there, keeper.slot)
                row.hold(keeper, slot)
            }
        }
    }
    grid.__relaying = false
    for (const row of rows(grid, false))
        row.assign()
    grid.__rowsChanged()
    if (!animate)
        return
    eachCard(grid, card => {
        if (card.animateReflow && card.__fromGameId === card.gameId)
            return
        const place = LibraryMath.gridCellPlace(card.index, before.columns, before.cellWidth,
                                                before.cellHeight, before.firstRowY)
        card.armFrom(place.x, place.y - before.contentY, before.cellWidth - 16, before.cellHeight - 16)
    }, true)
}
