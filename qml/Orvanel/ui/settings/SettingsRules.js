.pragma library

// The rules of the settings pages, kept apart from the items so they can be checked without a
// window. Schemas, snapshots, display lists and storage records come from outside: a value of the
// wrong type reads as its default, and a flag counts only when it is exactly true.

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

function map(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value) ? value : ({})
}

function list(value) {
    if (Array.isArray(value))
        return value
    // A list handed over from C++ can arrive as an array-like object.
    return value !== null && typeof value === "object" && typeof value.length === "number"
            ? Array.prototype.slice.call(value) : []
}

function has(object, key) {
    return Object.prototype.hasOwnProperty.call(map(object), key)
}

function isBound(value) {
    return value !== undefined && value !== null && value !== "" && !isNaN(Number(value))
}

// ---- Setting rows ------------------------------------------------------------------------

// The one editor a setting row loads, first match wins: read-only rows show text whatever their
// type, and a type this front end does not know is edited as text.
function editorKind(type, readOnly) {
    if (readOnly === true || type === "readonly")
        return "readonly"
    switch (type) {
    case "bool":
    case "enum":
    case "int":
    case "float":
    case "action":
    case "directory":
        return type
    default:
        return "text"
    }
}

// The range and step of the number editors. The integer fallback stops at -2147483647 so that
// the range is symmetric.
function limits(kind, minimum, maximum, step) {
    const fallback = kind === "float" ? { from: 0, to: 1, step: 0.01 } : { from: -2147483647, to: 2147483647, step: 1 }
    return {
        from: isBound(minimum) ? Number(minimum) : fallback.from,
        to: isBound(maximum) ? Number(maximum) : fallback.to,
        step: isBound(step) ? Number(step) : fallback.step
    }
}

// The option an enum row shows: the value's place in the list, else the first option.
function enumIndex(values, value) {
    const options = list(values)
    if (options.length === 0)
        return -1
    const index = options.findIndex(option => option === value || text(option) === text(value))
    return index >= 0 ? index : 0
}

function number(value) {
    const result = Number(value)
    return isFinite(result) ? result : 0
}

// A grouped row puts its editor under its text when narrow, and always for a folder. A row not
// laid out yet (no width) keeps two columns, so its layout does not flip while it is placed.
function stacked(grouped, type, width) {
    return grouped === true && (type === "directory" || (width > 0 && width < 600))
}

// The preferred width of a row's editor slot beside the text.
function editorWidth(grouped, type) {
    return grouped === true ? 260 : type === "directory" ? 420 : 250
}

// ---- Settings page -----------------------------------------------------------------------

// Which view of the settings model a settings page asks for.
function scopeCall(frontendOnly, coreOnly) {
    return frontendOnly === true ? "frontend" : coreOnly === true ? "core" : "scope"
}

// The heading of a settings page: which of the title rows applies.
function titleKind(frontendOnly, scope) {
    if (frontendOnly === true)
        return "frontend"
    return scope === "global" || scope === "system" ? scope : "game"
}

// The note under "Operation bindings", first rule that holds.
function inputNote(realCore, coreError, supported) {
    if (realCore === true && text(coreError) !== "")
        return { error: true, text: text(coreError) }
    if (realCore === true && supported === true)
        return { error: false, text: QT_TRANSLATE_NOOP("Orvanel", "Edit the game's complete input profile through the core service.") }
    if (supported === true)
        return { error: false, text: QT_TRANSLATE_NOOP("Orvanel", "Try the PM2008 binding preview. No changes are sent to a core.") }
    return { error: false, text: QT_TRANSLATE_NOOP("Orvanel", "The binding preview is currently available for PM2008 only.") }
}

// ---- Storage -----------------------------------------------------------

// A byte count in mebibytes with one decimal, without the unit.
function mebibytes(bytes) {
    const value = Number(bytes)
    return ((isFinite(value) && value > 0 ? value : 0) / 1048576).toFixed(1)
}

function mib(bytes) {
    return mebibytes(bytes) + " MiB"
}

// What a storage panel adds for its record.
function storageKind(record) {
    const entry = map(record)
    return {
        application: has(entry, "version"),
        destination: entry.currentGameDestination === true,
        screenshots: entry.name === "Screenshots",
        cache: has(entry, "downloadBytes")
    }
}

// The warning of a storage panel: none, "unavailable" or "readonly".
function storageWarning(record) {
    const entry = map(record)
    if (entry.storageReady === false)
        return QT_TRANSLATE_NOOP("Orvanel", "Storage unavailable")
    if (entry.writable === false)
        return QT_TRANSLATE_NOOP("Orvanel", "Read only")
    return ""
}

// ---- Window placement --------------------------------------------------------------------

function placementRows(screenCount) {
    const count = Math.floor(number(screenCount))
    return Math.max(1, Math.min(4, count))
}

// The choices of a display box: inherit (games only), follow the main window, then every
// available display by its label. The two fixed labels come translated from the caller.
function placementOptions(gameId, displays, inheritLabel, followLabel) {
    const options = []
    if (text(gameId) !== "")
        options.push({ id: "inherit", label: text(inheritLabel) })
    options.push({ id: "", label: text(followLabel) })
    for (const entry of list(displays)) {
        const display = map(entry)
        if (display.available === true)
            options.push({ id: text(display.id), label: text(display.label) })
    }
    return options
}

function optionIndex(options, id) {
    const wanted = text(id)
    return list(options).findIndex(option => text(map(option).id) === wanted)
}

// ---- Core settings -----------------------------------------------------------------------

function emulationIndex(options) {
    return map(options).emulationMode === "accurate" ? 1 : 0
}

function gpuIndex(options) {
    return ["automatic", "discrete", "integrated"].indexOf(map(options).gpuSelection)
}

function windowIndex(values) {
    return map(values).startupFullscreen === true ? 1 : 0
}

function scalingIndex(options) {
    return map(options).displayMode === "stretch" ? 1 : 0
}

// "scale" 1 to 4 as an index; missing or 0 counts as 2; anything else selects nothing.
function scaleIndex(options) {
    const scale = map(options).scale
    if (scale === undefined || scale === null || scale === 0)
        return 1
    return typeof scale === "number" && Number.isInteger(scale) && scale >= 1 && scale <= 4 ? scale - 1 : -1
}

// The first output whose id is the saved one; an empty id is an id like any other.
function outputIndex(outputs, selected) {
    const wanted = text(selected)
    return list(outputs).findIndex(output => text(map(output).id) === wanted)
}

function emulationDescription(options) {
    return map(options).emulationMode === "accurate"
            ? QT_TRANSLATE_NOOP("Orvanel", "Stricter CPU, memory and device timing behavior. May run more slowly.")
            : QT_TRANSLATE_NOOP("Orvanel", "Uses the tested speed-oriented emulation paths. Some behavior may differ.")
}

// The graphics device's description: the text to translate, whether it warns, and the name of
// the device the core chose (empty when none).
function gpuDescription(options) {
    const entry = map(options)
    const integrated = entry.gpuSelection === "integrated" || entry.gpuResolvedType === "integrated"
    return {
        text: integrated ? QT_TRANSLATE_NOOP("Orvanel", "Integrated graphics may have compatibility issues.")
                         : QT_TRANSLATE_NOOP("Orvanel", "Automatic prefers a compatible discrete GPU, then integrated graphics."),
        warning: integrated,
        name: text(entry.gpuResolvedName)
    }
}

// The graphics error line from the translated message of the code; empty without a code.
function gpuErrorLine(options, message) {
    const entry = map(options)
    return text(entry.gpuErrorCode) === "" ? "" : text(message) + "\n" + text(entry.gpuErrorDetail)
}

// The short audio-output warning; the core's own wording goes to the details.
function outputsWarning(warning) {
    const value = text(warning)
    if (value === "")
        return ""
    return value === "Desktop output enumeration was not built; ALSA outputs are still available"
            ? QT_TRANSLATE_NOOP("Orvanel", "Only ALSA audio outputs are available in this build.")
            : QT_TRANSLATE_NOOP("Orvanel", "Some audio outputs are unavailable.")
}
