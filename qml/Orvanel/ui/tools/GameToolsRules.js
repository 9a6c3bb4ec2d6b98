.pragma library

// The rules of the game tools page and its option panels, kept apart from the items so they can
// be checked without a window. Everything read here comes from a core's snapshot or option map:
// a value of the wrong type reads as its default, and a flag counts only when it is exactly true.

// The section whose title the page shows: an exact, case-sensitive match, "audio" otherwise.
function titleSection(section) {
    switch (section) {
    case "native":
    case "cards":
    case "patches":
    case "display":
        return section
    default:
        return "audio"
    }
}

// A count from a core map: a whole number of at least 1; absent, 0 or anything else reads as 1.
function count(value) {
    return typeof value === "number" && Number.isInteger(value) && value >= 1 ? value : 1
}

function text(value) {
    return typeof value === "string" ? value : ""
}

function list(value) {
    return Array.isArray(value) ? value : []
}

function map(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value) ? value : ({})
}

function sameJson(a, b) {
    return JSON.stringify(a) === JSON.stringify(b)
}

// ---- Patches -----------------------------------------------------------------------------

// The rows the page lists: the snapshot's patches without their enabled flag, so a snapshot that
// only changes which patches are on rebuilds no row.
function patchRows(patches) {
    return list(patches).map(entry => {
        const patch = map(entry)
        return { id: text(patch.id), name: text(patch.name), description: text(patch.description),
                 startup: patch.startup === true }
    })
}

// The ids the core has enabled, in snapshot order.
function enabledIds(patches) {
    return list(patches).filter(entry => map(entry).enabled === true).map(entry => text(map(entry).id))
}

// The draft after a patch box was clicked into `checked`, and whether it differs from what the
// core has enabled. At most one start-up patch is ever ticked: ticking one unticks the other.
function togglePatch(draft, patches, patch, checked) {
    const id = text(map(patch).id)
    let ids = list(draft).filter(entry => entry !== id)
    if (checked) {
        if (map(patch).startup === true) {
            const startup = list(patches).filter(entry => map(entry).startup === true).map(entry => text(map(entry).id))
            ids = ids.filter(entry => startup.indexOf(entry) < 0)
        }
        ids.push(id)
    }
    const saved = enabledIds(patches).slice().sort()
    return { draft: ids, dirty: !sameJson(ids.slice().sort(), saved) }
}

// ---- Cards -------------------------------------------------------------------------------

// The card of every reader in order, padded with empty ids to at least two: the core always
// takes two reader slots.
function readerIds(readers) {
    const ids = list(readers).map(reader => text(map(reader).selected))
    while (ids.length < 2)
        ids.push("")
    return ids
}

// The reader ids with the card of one slot replaced.
function pickIds(readers, slot, card) {
    const ids = readerIds(readers)
    while (ids.length <= slot)
        ids.push("")
    ids[slot] = text(card)
    return ids
}

// The index into the reader status texts: 0 to 7 for the known positions, 8 for any other.
function positionIndex(position) {
    return typeof position === "number" && Number.isInteger(position) && position >= 0 && position <= 7 ? position : 8
}

// The label a card goes by: its row's label, or the id itself when there is none.
function cardLabel(cards, id) {
    const row = list(cards).find(entry => text(map(entry).id) === id)
    const label = row ? text(map(row).label) : ""
    return label !== "" ? label : id
}

// ---- Display -----------------------------------------------------------------------------

// The view windows beyond the first: `activeViews` less one, at most the three extra view
// indexes the core lets be switched.
function extraViews(options) {
    return Math.min(3, count(map(options).activeViews) - 1)
}

// The image scaling entry of the override; the first ("inherit") when none matches.
function scalingIndex(override) {
    const index = ["inherit", "fit", "stretch"].indexOf(override)
    return index < 0 ? 0 : index
}

// ---- Linked cabinets ---------------------------------------------------------------------

// Cabinet ids are defined for four positions: more are neither offered nor written.
const maximumPositions = 4

function maximumCabinets(options) {
    return Math.min(maximumPositions, count(map(options).maxLinkedCabinets))
}

function linkedCabinets(options) {
    return Math.min(maximumPositions, count(map(options).linkedCabinets))
}

// The cabinet ids by position, at least four; a missing or non-numeric entry reads as its
// position plus one.
function cabinetIds(options) {
    const given = map(options).cabinetIds
    const ids = Array.isArray(given) ? given.slice() : []
    while (ids.length < maximumPositions)
        ids.push(ids.length + 1)
    return ids.map((entry, position) => typeof entry === "number" ? entry : position + 1)
}

// The ids after the cabinet at `node` takes `id`; a linked cabinet that had it takes the old
// id of `node`, so the linked ids stay distinct. Positions beyond the linked ones stay as
// they are.
function chooseId(options, node, id) {
    const ids = cabinetIds(options)
    const previous = ids[node]
    const linked = linkedCabinets(options)
    for (let i = 0; i < linked; ++i) {
        if (i !== node && ids[i] === id)
            ids[i] = previous
    }
    ids[node] = id
    return ids
}
