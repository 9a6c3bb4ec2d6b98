.pragma library

// Pure rules of the crosshair pages, kept apart so that they can be checked in tables.

// The name proposed for an imported PNG: the file URL's last segment, percent escapes decoded
// (kept as written when they are not valid UTF-8), a final ".png" in any letter case dropped,
// at most 80 characters; empty becomes the fallback word. The URL stays a URL: this is only a
// name for the library to judge.
function importName(url, fallback) {
    let text = String(url === undefined || url === null ? "" : url)
    const cut = text.search(/[?#]/)
    if (cut >= 0)
        text = text.substring(0, cut)
    let segment = text.substring(text.lastIndexOf("/") + 1)
    try {
        segment = decodeURIComponent(segment)
    } catch (error) {
        // An escape that is not UTF-8 is shown as written.
    }
    segment = segment.replace(/\.png$/i, "")
    // Counted in characters, not UTF-16 units, so that no surrogate pair is split.
    let end = 0
    for (let count = 0; count < 80 && end < segment.length; ++count) {
        const unit = segment.charCodeAt(end)
        end += unit >= 0xd800 && unit <= 0xdbff && end + 1 < segment.length ? 2 : 1
    }
    segment = segment.substring(0, end)
    return segment.length > 0 ? segment : fallback
}

// The template ids that a newer catalogue folds into another template.
function currentTemplateId(id) {
    if (id === "builtin-cross-dot" || id === "builtin-split-cross")
        return "builtin-cross"
    if (id === "builtin-ring-dot")
        return "builtin-ring"
    return id === undefined || id === null ? "" : String(id)
}

// The draft values that choosing a template writes over a player's draft.
function templateChoice(profile, draft, noCrosshairBefore) {
    const values = {}
    for (const key in profile)
        values[key] = profile[key]
    values.templateId = profile.id
    values.dot = profile.builtin === true ? (draft.style === "dot" || draft.dot === true) : profile.dot === true
    if (profile.id === "builtin-none")
        values.visibility = "off"
    else if (noCrosshairBefore)
        values.visibility = "always"
    else
        values.visibility = draft.visibility ? draft.visibility : "always"
    return values
}

// The cell of player index i (from 0) in a preview area of the given size.
function previewCell(index, count, allPlayers, width, height) {
    const halfWidth = allPlayers && count > 1
    const halfHeight = allPlayers && count > 2
    const w = halfWidth ? width / 2 : width
    const h = halfHeight ? height / 2 : height
    return { x: (index % 2) * w, y: Math.floor(index / 2) * h, width: w, height: h }
}
