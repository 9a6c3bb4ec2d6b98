.pragma library

// Texts built from package values, shared by the install dialog and the package pages. They
// take the already translated pattern, so that the language stays the caller's business.

// Bytes as mebibytes with exactly one decimal, fixed notation and no grouping: 1048576 gives
// "1.0", half of it "0.5".
function megabytes(bytes) {
    const value = Number(bytes)
    return (isFinite(value) ? value / 1048576 : 0).toFixed(1)
}

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

// "1.0.0 → 1.1.0", or the new version alone when nothing is installed.
function versionStep(current, next) {
    const before = text(current)
    return (before !== "" ? before + " \u2192 " : "") + text(next)
}

// The part of a path after its last slash or backslash.
function fileName(path) {
    const value = text(path)
    return value.substring(Math.max(value.lastIndexOf("/"), value.lastIndexOf("\\")) + 1)
}

// The first element of a list whose field equals the value exactly, or an empty record.
function firstWhere(list, field, value) {
    const found = Array.prototype.find.call(list || [], row => row && row[field] === value)
    return found ? found : ({})
}
