.pragma library

// Pure arithmetic of the library pages, kept apart from the items so it can be checked
// without a window.

// The number a fact value stands for, or NaN. Only numbers and texts count: the script's own
// conversion would turn true into 1 and [4] into 4, which no core means as a player count.
function factNumber(value) {
    if (typeof value === "number")
        return value
    if (typeof value === "string")
        return Number(value)
    return NaN
}

function __isWhole(value) {
    return Number.isInteger(value)
}

// "1–4" for a minimum of 1 and a maximum of 4, "2" for a maximum alone, "" when the maximum
// is missing, not whole or outside 1..16.
function playersText(information) {
    const players = information && typeof information === "object" ? information.players : undefined
    if (!players || typeof players !== "object" || Array.isArray(players))
        return ""
    const rawMax = players.localMax
    const count = rawMax === undefined || rawMax === null || rawMax === "" ? 0 : factNumber(rawMax)
    if (!__isWhole(count) || count < 1 || count > 16)
        return ""
    const minimum = players.localMin === undefined || players.localMin === null ? NaN : factNumber(players.localMin)
    if (__isWhole(minimum) && minimum >= 1 && minimum < count)
        return String(minimum) + "\u2013" + String(count)
    return String(count)
}

// The facts worth a tile, in their fixed order (year, genre, manufacturer, players): each the
// matching entry of `labels` and the value as text. Empty, zero, false and missing values
// leave their fact out.
function facts(information, players, labels) {
    const info = information && typeof information === "object" ? information : ({})
    const all = [
        { label: labels[0], value: info.year },
        { label: labels[1], value: info.genre },
        { label: labels[2], value: info.manufacturer },
        { label: labels[3], value: players }
    ]
    const kept = []
    for (const fact of all) {
        if (!fact.value)
            continue
        kept.push({ label: fact.label, value: String(fact.value) })
    }
    return kept
}

// Columns of the game grid: one per full 232 of (width + 16) at the middle card-size step (2);
// each step below adds a column and each above removes one, never fewer than one.
function gridColumns(layoutWidth, zoomStep) {
    return Math.max(1, Math.floor((layoutWidth + 16) / 232) + 2 - zoomStep)
}

// A cell's height for its width: a 4:3 picture plus the caption, which is shorter when the
// browser shows one system (the cards then leave out the system's name).
function gridCellHeight(cellWidth, oneSystem) {
    return (cellWidth - 16) * 0.75 + (oneSystem ? 66 : 84)
}

// The first card of the top row and how far that row is scrolled out, so a new column count
// can bring the same card back to the top.
function gridAnchor(contentY, originY, cellHeight, columns) {
    const row = cellHeight > 0 ? Math.max(0, (contentY - originY) / cellHeight) : 0
    const whole = Math.floor(row)
    return { zoomAnchor: whole * columns, anchorFraction: row - whole }
}

// Where the card of a game index lies in the grid's content: its cell's top-left corner, for a
// grid whose first row starts at firstRowY.
function gridCellPlace(index, columns, cellWidth, cellHeight, firstRowY) {
    const across = Math.max(1, columns)
    return { x: (index % across) * cellWidth, y: firstRowY + Math.floor(index / across) * cellHeight }
}

// The current card after an arrow key ("left", "right", "up" or "down") in a grid of `count`
// cards: left and right go on across the rows, up and down keep the column; a move off the
// cards leaves the index as it is.
function gridKeyMove(index, count, columns, direction) {
    const across = Math.max(1, columns)
    if (count <= 0)
        return -1
    if (direction === "left")
        return index > 0 ? index - 1 : index
    if (direction === "right")
        return index < count - 1 ? index + 1 : index
    if (direction === "up")
        return index >= across ? index - across : index
    if (direction === "down")
        return index < count - across ? index + across : index
    return index
}

// The contentY that shows a row at `rowY`, `rowHeight` high, in a view `viewHeight` high now
// scrolled to contentY, placed as the item views' position modes say (0 the beginning, 1 the
// centre, 2 the end, 3 visible, 4 contained, 5 the snap position, which is the beginning here).
// Not yet clamped to the content.
function gridRowScroll(rowY, rowHeight, contentY, viewHeight, mode) {
    switch (mode) {
    case 1:
        return rowY + rowHeight / 2 - viewHeight / 2
    case 2:
        return rowY + rowHeight - viewHeight
    case 3:
        if (rowY + rowHeight > contentY && rowY < contentY + viewHeight)
            return contentY
        return rowY < contentY ? rowY : rowY + rowHeight - viewHeight
    case 4:
        if (rowY + rowHeight > contentY + viewHeight)
            contentY = rowY + rowHeight - viewHeight
        return rowY < contentY ? rowY : contentY
    default:
        return rowY
    }
}

// Card-size steps from a wheel event: a notch (120 of angle) is one step, and for touchpads,
// whose events carry only a pixel delta, 40 pixels are one. Fractions wait for the next event;
// whole steps leave the pending amount even when the model then clamps the step.
function zoomWheel(pending, angleDeltaY, pixelDeltaY) {
    const total = pending + (angleDeltaY !== 0 ? angleDeltaY / 120 : pixelDeltaY / 40)
    const steps = Math.trunc(total)
    return { steps: steps, pending: total - steps }
}

// The list pane's width beside the details: narrower on small pages.
function listPaneWidth(pageWidth) {
    return pageWidth < 1000 ? 270 : 300
}

// How far one wheel event scrolls: its pixel delta when it has one (touchpads), else 60 per
// notch of 120.
function wheelScrollDelta(angleDeltaY, pixelDeltaY) {
    return pixelDeltaY !== 0 ? pixelDeltaY : angleDeltaY / 120 * 60
}

// A view's contentY kept between its first and last scroll positions.
function clampScroll(contentY, originY, contentHeight, viewHeight) {
    return Math.max(originY, Math.min(contentY, originY + Math.max(0, contentHeight - viewHeight)))
}

// Columns of the systems page: two once the area can hold two tiles side by side.
function systemColumns(areaWidth) {
    return areaWidth < 720 ? 1 : 2
}

// Where a backdrop picture of natural size iw × ih goes in an area of w × h: scaled just enough
// to cover the area, centred across, and its focal line (a fraction of its height) at the
// area's middle, clamped so that the picture never leaves a gap above or below.
function backdropPlacement(w, h, iw, ih, focalY) {
    const scale = Math.max(w / Math.max(1, iw), h / Math.max(1, ih))
    const width = iw * scale
    const height = ih * scale
    const focal = typeof focalY === "number" && isFinite(focalY) ? focalY : 0.5
    return {
        scale: scale,
        width: width,
        height: height,
        x: (w - width) / 2,
        y: Math.max(h - height, Math.min(0, h / 2 - height * focal))
    }
}

// The screenshot viewer's size in a window of the given size: the picture as large as the
// window allows with the header (and the film strip when there are several pictures) below
// it, never narrower than 480. An unknown aspect reads as 4:3.
function viewerSize(windowWidth, windowHeight, count, aspect) {
    const maximumWidth = Math.min(1120, windowWidth - 64)
    const maximumHeight = Math.min(780, windowHeight - 80)
    const chromeHeight = count > 1 ? 140 : 66
    const imageAspect = aspect > 0 && isFinite(aspect) ? aspect : 4 / 3
    const imageHeight = Math.min(maximumHeight - chromeHeight, (maximumWidth - 24) / imageAspect)
    return {
        maximumWidth: maximumWidth,
        maximumHeight: maximumHeight,
        chromeHeight: chromeHeight,
        imageAspect: imageAspect,
        imageHeight: imageHeight,
        width: Math.max(Math.min(480, maximumWidth), imageHeight * imageAspect + 24),
        height: imageHeight + chromeHeight
    }
}
