.pragma library

// Pure rules of the binding surface, kept apart so that they can be checked in tables: the status
// line, the player limit, the title beside the dirty marker, the overlapping-mouse key and the
// lines of the regional result. Texts are translated by the caller's `tr` (the surface passes
// I18n.t); the fixed sentences are marked here for the catalogue.

function text(value) {
    return typeof value === "string" ? value : ""
}

function list(value) {
    if (Array.isArray(value))
        return value
    return value !== null && typeof value === "object" && typeof value.length === "number" ? Array.prototype.slice.call(value) : []
}

function record(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value) ? value : ({})
}

// The highest player number among the group ids "p1" to "p4"; every other id counts for nothing.
function maximumPlayers(groups) {
    return list(groups).reduce((highest, group) => {
        const id = text(record(group).id)
        return /^p[1-4]$/.test(id) ? Math.max(highest, Number(id.substring(1))) : highest
    }, 0)
}

// The player limit is stated only for a core's configuration with more than one player.
function playerLimitShown(realCore, available, maximum) {
    return realCore === true && available === true && maximum > 1
}

// The game id, a vertical bar and the conflicting group ids in the model's order; empty without
// conflicts.
function pointerConflictKey(gameId, conflicts) {
    const ids = list(conflicts).map(entry => text(record(entry).id))
    return ids.length === 0 ? "" : text(gameId) + "|" + ids.join(",")
}

// "P1, P3" for the conflict dialog.
function conflictPlayers(conflicts) {
    return list(conflicts).map(entry => "P" + String(record(entry).player)).join(", ")
}

// The status line: the first of error, key hint, running capture, captured binding, live status
// and the standing instruction. `s` holds the model's and the editor's values by their names.
function statusText(s, tr) {
    const state = record(s)
    if (text(state.coreError) !== "")
        return text(state.coreError)
    if (text(state.keyCaptureHint) !== "")
        return tr(text(state.keyCaptureHint))
    if (state.bindingActive === true) {
        const sentence = state.appendBinding === true
                ? QT_TRANSLATE_NOOP("Orvanel", "Adding binding for %1. Press a key or operate the selected device.")
                : QT_TRANSLATE_NOOP("Orvanel", "Replacing binding for %1. Press a key or operate the selected device.")
        // Translated before the name goes in, so that a name never changes the sentence looked up.
        return tr(sentence).replace("%1", tr(text(state.selectedName)))
    }
    if (text(state.lastBindingStatus) !== "")
        return text(state.lastBindingStatus)
    if (text(state.liveStatus) !== "")
        return tr(text(state.liveStatus))
    return tr(QT_TRANSLATE_NOOP("Orvanel", "Click a binding to replace it; use × to remove it, or add another binding."))
}

function statusWarning(s) {
    const state = record(s)
    return text(state.coreError) !== "" || state.bindingActive === true
}

// The title's width beside the marker: whole when it fits, else cut so that the marker and its
// 6 px gap still end within the item; never below 0.
function titleWidth(implicitWidth, itemWidth, markerVisible, markerWidth) {
    const reserve = markerVisible === true ? markerWidth + 6 : 0
    return Math.min(implicitWidth, Math.max(0, itemWidth - reserve))
}

// One line of the regional result: {text, failed}. A skip for another reason than the cabinet
// controls says so, with that reason beneath: the copy also skips unreadable profiles and those
// of another format.
function regionalLine(entry, tr) {
    const e = record(entry)
    const label = tr(text(e.label) !== "" ? text(e.label) : text(e.game))
    const result = text(e.result)
    const reason = text(e.reason)
    let status = QT_TRANSLATE_NOOP("Orvanel", "Save not confirmed")
    let detail = ""
    switch (result) {
    case "saved":
        status = QT_TRANSLATE_NOOP("Orvanel", "Saved")
        break
    case "shared":
        status = QT_TRANSLATE_NOOP("Orvanel", "Already shared")
        break
    case "unchanged":
        status = QT_TRANSLATE_NOOP("Orvanel", "Already matches")
        break
    case "skipped":
        if (reason === "" || reason === "Different cabinet controls") {
            status = QT_TRANSLATE_NOOP("Orvanel", "Skipped: different cabinet controls")
        } else {
            status = QT_TRANSLATE_NOOP("Orvanel", "Skipped")
            detail = tr(reason)
        }
        break
    default:
        detail = reason
        break
    }
    const failed = result !== "saved" && result !== "shared" && result !== "unchanged" && result !== "skipped"
    return { text: label + " · " + tr(status) + (detail !== "" ? "\n" + detail : ""), failed: failed }
}
