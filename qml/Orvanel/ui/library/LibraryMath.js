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
