.pragma library

// Where the controller diagram puts each control. Positions are in body units: the body art is
// drawn in a 64 by 56 frame, of which the artboard shows the window from 6 to 58 across and from
// 14 to 50 down. Every row gives a control's centre (x, y) and its size (w by h).

const artboardLeft = 6
const artboardTop = 14
const artboardWidth = 52
const artboardHeight = 36

// Families the "controller" image provider has a body picture for; a Steam Deck has its own.
const bodyFamilies = ["xbox", "playstation", "switch", "gamecube"]

// Triggers and shoulder buttons along the top edge, in drawing order.
const topSemantics = ["lefttrigger", "righttrigger", "leftshoulder", "rightshoulder"]

// The groups of extra buttons listed below the drawing, by the first word of their position.
const groupKeys = ["rear", "front", "rail", "outer"]

// The body picture's address, or "" where there is none to ask for (no family, a single Joy-Con,
// a family the provider does not know).
function bodySource(family, layout, dark) {
    if (layout.startsWith("joycon-"))
        return ""
    const art = layout === "steam-deck" ? "steam-deck" : family
    if (art !== "steam-deck" && bodyFamilies.indexOf(art) < 0)
        return ""
    return "image://controller/body/" + art + "/base/" + (dark ? "dark" : "light")
}

function row(semantic, x, y, w, h) {
    return { semantic: semantic, x: x, y: y, w: w, h: h }
}

// Four buttons on a diamond around a centre: bottom, right, left, top.
function diamond(names, cx, cy, offset, size) {
    return [row(names[0], cx, cy + offset, size, size), row(names[1], cx + offset, cy, size, size),
            row(names[2], cx - offset, cy, size, size), row(names[3], cx, cy - offset, size, size)]
}

const faceNames = ["south", "east", "west", "north"]
const dpadNames = ["dpdown", "dpright", "dpleft", "dpup"]

// A single Joy-Con; its one stick is reported as the left or the right stick.
function joyConTable(upright, rightHand, stick) {
    if (!upright) {
        return [row(stick, 19, 31, 7, 7), row("start", 30, 29, 4, 3), row("guide", 30, 36, 4, 3)]
            .concat(diamond(faceNames, 44, 31, 4, 4.8))
    }
    // Upright, a right Joy-Con has its face buttons above its stick, a left one its d-pad below.
    return [row(stick, 32, rightHand ? 34 : 22, 7, 7), row("back", 29, 16, 4, 3), row("start", 35, 16, 4, 3),
            row("guide", 32, 43, 4, 3), row("misc1", 32, 43, 4, 3)]
        .concat(rightHand ? diamond(faceNames, 32, 24, 4, 4) : diamond(dpadNames, 32, 34, 4, 4))
}

const gameCubeTable = [
    row("south", 43, 26, 7, 7), row("east", 49, 25, 4.5, 6), row("west", 37, 30, 4, 4), row("north", 44, 19.5, 6, 4),
    row("start", 31.5, 25, 6, 4), row("leftstick", 19, 24, 7, 7), row("rightstick", 40, 37, 6, 6),
    row("dpup", 26, 33, 3, 3), row("dpdown", 26, 39, 3, 3), row("dpleft", 23, 36, 3, 3), row("dpright", 29, 36, 3, 3)
]

const steamDeckTable = [
    row("leftstick", 18, 24, 6, 6), row("rightstick", 46, 24, 6, 6),
    row("south", 53, 26, 3.5, 3.5), row("east", 56, 23, 3.5, 3.5), row("west", 50, 23, 3.5, 3.5),
    row("north", 53, 20, 3.5, 3.5),
    row("dpup", 10.5, 20, 3, 3), row("dpdown", 10.5, 26, 3, 3), row("dpleft", 7.5, 23, 3, 3), row("dpright", 13.5, 23, 3, 3),
    row("back", 23, 19, 4, 3), row("start", 41, 19, 4, 3), row("guide", 16, 41, 7, 3.5), row("misc1", 48, 41, 7, 3.5),
    row("misc2", 16, 33, 8, 7), row("touchpad", 48, 33, 8, 7)
]

// The common two-handed pad, in the variant of its family: a PlayStation pad has its sticks low
// and its d-pad high, the others the other way round.
function generalTable(family, joyConPair) {
    const playstation = family === "playstation"
    const face = playstation ? [[46.5, 29.5], [49.5, 26.5], [43.5, 26.5], [46.5, 23.5]]
               : family === "switch" ? [[45, 28], [49, 25], [41, 25], [45, 22]]
               : [[43, 29], [47, 25], [39, 25], [43, 21]]
    const rows = []
    for (let i = 0; i < 4; ++i)
        rows.push(row(faceNames[i], face[i][0], face[i][1], 4.6, 4.6))
    const menuWidth = playstation ? 6 : 5
    rows.push(row("back", playstation ? 22 : 28, playstation ? 19 : 23, menuWidth, 3.4))
    rows.push(row("start", playstation ? 42 : 34, playstation ? 19 : 23, menuWidth, 3.4))
    if (playstation)
        rows.push(row("leftstick", 25, 32, 7, 7), row("rightstick", 39, 32, 7, 7))
    else if (family === "switch")
        rows.push(row("leftstick", 19, 24, 7, 7), row("rightstick", 38, 32, 7, 7))
    else
        rows.push(row("leftstick", 20.5, 23.5, 7, 7), row("rightstick", 36, 32, 7, 7))
    const dx = playstation ? 18 : 25.5
    const dy = playstation ? 26 : 32.5
    rows.push(row("dpup", dx, dy - 2.5, 3.4, 3.4), row("dpdown", dx, dy + 2.5, 3.4, 3.4),
              row("dpleft", dx - 2.5, dy, 3.4, 3.4), row("dpright", dx + 2.5, dy, 3.4, 3.4))
    if (playstation)
        rows.push(row("touchpad", 32, 22, 12, 6))
    // A pair of Joy-Cons held together has a home and a capture button of its own.
    if (joyConPair)
        rows.push(row("guide", 46, 36, 4, 3), row("misc1", 18, 32, 4, 3))
    return rows
}

// The table for a drawing layout. `lookup(semantic)` finds a control of the device (or null); a
// single Joy-Con needs it to name its stick.
function frontTable(layout, family, presentationId, lookup) {
    if (layout.startsWith("joycon-"))
        return joyConTable(layout.endsWith("vertical"), layout.startsWith("joycon-right"),
                           lookup("leftstick") ? "leftstick" : "rightstick")
    if (layout === "gamecube")
        return gameCubeTable
    if (layout === "steam-deck")
        return steamDeckTable
    return generalTable(family, presentationId === "joycon-pair")
}

// The front view's rows, each with the device's control (`cap`); rows the device lacks are left out.
function frontControls(layout, family, presentationId, lookup) {
    const placed = []
    for (const entry of frontTable(layout, family, presentationId, lookup)) {
        const cap = lookup(entry.semantic)
        if (cap)
            placed.push({ cap: cap, x: entry.x, y: entry.y, w: entry.w, h: entry.h })
    }
    return placed
}

// The stick sides ("left", "right") for which the device has an axis.
function stickSides(lookup) {
    return ["left", "right"].filter(side => !!lookup(side + "x") || !!lookup(side + "y"))
}

function positionOf(record) {
    return record !== null && typeof record === "object" && typeof record.position === "string" ? record.position : ""
}

// The groups of extra buttons that some control belongs to, by its position.
function shownGroups(records) {
    return groupKeys.filter(key => records.some(record => positionOf(record).startsWith(key)))
}

// Indices in `records` of the controls held by one hand of a group, in list order.
function sideIndices(records, key, side) {
    const prefix = key + "-" + side
    const indices = []
    for (let i = 0; i < records.length; ++i) {
        if (positionOf(records[i]).startsWith(prefix))
            indices.push(i)
    }
    return indices
}

// Whether a row lies wholly inside the artboard window.
function insideArtboard(entry) {
    return entry.x - entry.w / 2 >= artboardLeft && entry.x + entry.w / 2 <= artboardLeft + artboardWidth
        && entry.y - entry.h / 2 >= artboardTop && entry.y + entry.h / 2 <= artboardTop + artboardHeight
}
