.pragma library

// The rules of the game details page, the launch diagnostics page and the Viper launch dialog,
// apart from their items so that a table of plain records checks them without a window. Texts
// come back in English; the items translate them (the source texts are listed here with
// QT_TRANSLATE_NOOP so that the catalogue knows them).

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

function map(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value) ? value : ({})
}

function list(value) {
    return Array.isArray(value) ? value : value && typeof value.length === "number" ? Array.from(value) : []
}

const separator = " \u00b7 "

// Region names of the details page, by exact (lower-case) code.
const regionNames = {
    "cn": QT_TRANSLATE_NOOP("Orvanel", "China"),
    "tw": QT_TRANSLATE_NOOP("Orvanel", "Taiwan"),
    "hk": QT_TRANSLATE_NOOP("Orvanel", "Hong Kong"),
    "nc": QT_TRANSLATE_NOOP("Orvanel", "International"),
    "ja": QT_TRANSLATE_NOOP("Orvanel", "Japan"),
    "jr": QT_TRANSLATE_NOOP("Orvanel", "Japan"),
    "ua": QT_TRANSLATE_NOOP("Orvanel", "USA"),
    "ea": QT_TRANSLATE_NOOP("Orvanel", "Europe"),
    "ka": QT_TRANSLATE_NOOP("Orvanel", "Korea"),
    "aa": QT_TRANSLATE_NOOP("Orvanel", "Asia")
}

// The launch dialog knows fewer regions and names the code too.
const launchRegionNames = {
    "ja": regionNames.ja,
    "jr": regionNames.jr,
    "ua": regionNames.ua,
    "ea": regionNames.ea,
    "ka": regionNames.ka,
    "aa": regionNames.aa
}

function identity(value) {
    return value
}

// `translate` is I18n.t in the items; left out, the English name is given.
function regionLabel(region, translate) {
    const code = text(region)
    const tr = translate || identity
    if (Object.prototype.hasOwnProperty.call(regionNames, code))
        return tr(regionNames[code])
    return code.toUpperCase()
}

function variantLabel(row, compact, translate) {
    const record = map(row)
    const region = text(record.region)
    if (region === "")
        return ""
    let label = regionLabel(region, translate) + separator + text(record.version)
    const name = text(record.name)
    if (compact !== true && name !== "")
        label += separator + name
    return label
}

// The picker's model: the variants grouped by version, groups in the order their version first
// occurs, each group's first entry marked.
function versionChoices(variants, translate) {
    const groups = []
    for (const value of list(variants)) {
        const row = map(value)
        const version = text(row.version)
        let group = groups.find(candidate => candidate.version === version)
        if (!group) {
            group = { version: version, entries: [] }
            groups.push(group)
        }
        const name = text(row.name)
        group.entries.push({
            key: text(row.key),
            version: version,
            label: variantLabel(row, false, translate),
            regionLabel: regionLabel(row.region, translate) + (name !== "" ? separator + name : ""),
            groupStart: group.entries.length === 0
        })
    }
    const choices = []
    for (const group of groups)
        choices.push(...group.entries)
    return choices
}

function choiceIndex(choices, key) {
    const rows = list(choices)
    const wanted = text(key)
    for (let i = 0; i < rows.length; ++i) {
        if (rows[i] && rows[i].key === wanted)
            return i
    }
    return 0
}

// The first entry of the current entry's group.
function groupStartIndex(choices, current) {
    const rows = list(choices)
    let index = Math.max(0, Math.min(current, rows.length - 1))
    while (index > 0 && !(rows[index] && rows[index].groupStart === true))
        --index
    return index
}

// The longest label by characters, the first of equal ones.
function longestLabel(choices) {
    let longest = ""
    for (const row of list(choices)) {
        const label = text(row && row.label)
        if (label.length > longest.length)
            longest = label
    }
    return longest
}

function popupWidth(labelWidth, pageWidth) {
    return Math.min(Math.max(240, labelWidth + 70), 420, pageWidth - 40)
}

// A copy of the game's information whose year is the one of the shown region.
function regionalInformation(game, variant) {
    const information = Object.assign({}, map(map(game).information))
    const region = text(map(variant).region || map(game).region || "").toLowerCase()
    const years = information.yearByRegion
    if (years !== null && typeof years === "object" && !Array.isArray(years)
            && Object.prototype.hasOwnProperty.call(years, region))
        information.year = years[region]
    return information
}

// The play control: English text, icon and whether it may be pressed.
function playState(session, game, runtimeCore) {
    const state = text(map(session).state)
    const active = map(session).active === true
    const record = map(game)
    const core = runtimeCore || null
    const startable = record.coreAvailable !== false && text(record.error) === ""
                      && (!core || (core.maintenance !== true && core.busy !== true))
    return {
        text: state === "Stopping" ? QT_TRANSLATE_NOOP("Orvanel", "Stopping\u2026")
            : state === "Running" && active ? QT_TRANSLATE_NOOP("Orvanel", "Stop")
            : active ? QT_TRANSLATE_NOOP("Orvanel", "Cancel")
            : QT_TRANSLATE_NOOP("Orvanel", "Play"),
        icon: active ? "" : "play",
        enabled: state !== "Stopping" && (active || startable)
    }
}

// The subtitle under the hero title (the region and version already translated for the record).
function subtitle(variant, game, translate) {
    const tr = translate || identity
    if (text(map(variant).gameId) !== "")
        return variantLabel(variant, false, translate)
    const record = map(game)
    return [text(record.region), text(record.version)].filter(part => part !== "").map(part => tr(part)).join("  /  ")
}

function hasKeys(value) {
    return Object.keys(map(value)).length > 0
}

function aboutShown(information, compatibilityDescription, description) {
    const info = map(information)
    return text(info.summary) !== "" || list(info.dumpCredits).length > 0
            || (!hasKeys(info) && compatibilityDescription !== true && text(description) !== "")
}

// The screenshot strip of a given width holding `count` screenshots.
function stripGeometry(width, count) {
    const w = Math.max(0, width)
    const columns = Math.max(1, Math.min(4, Math.floor((w + 8) / 208)))
    const column = (w - 8 * (columns - 1)) / columns
    const thumbnail = count === 1 ? Math.min(240, w) : column
    const decode = Math.max(Math.min(240, w), column)
    return {
        columns: columns,
        thumbnailWidth: thumbnail,
        height: Math.floor(thumbnail * 2 / 3 + 0.5),
        decodeWidth: Math.ceil(decode * 2),
        decodeHeight: Math.ceil(decode * 4 / 3)
    }
}

// ---- Launch diagnostics -------------------------------------------------------------------

const phaseLabels = {
    "preflight": QT_TRANSLATE_NOOP("Orvanel", "Preflight checks"),
    "preparation": QT_TRANSLATE_NOOP("Orvanel", "Runtime preparation"),
    "preparing": QT_TRANSLATE_NOOP("Orvanel", "Runtime preparation"),
    "worker-start": QT_TRANSLATE_NOOP("Orvanel", "Native process"),
    "core-connect": QT_TRANSLATE_NOOP("Orvanel", "Core connection"),
    "core-open": QT_TRANSLATE_NOOP("Orvanel", "Opening game configuration"),
    "game-run": QT_TRANSLATE_NOOP("Orvanel", "Game execution"),
    "admission": QT_TRANSLATE_NOOP("Orvanel", "Core admission")
}

const notReported = QT_TRANSLATE_NOOP("Orvanel", "Not reported")

// The display text of one record member; `translate` covers the fixed labels only.
function value(record, key, translate) {
    const tr = translate || identity
    const member = map(record)[key]
    if (key === "phase") {
        const phase = text(member)
        if (phase === "")
            return tr(notReported)
        return Object.prototype.hasOwnProperty.call(phaseLabels, phase) ? tr(phaseLabels[phase]) : phase
    }
    if (member === undefined || member === null || member === "")
        return tr(notReported)
    return String(member)
}

function logPreview(record) {
    const source = map(record)
    return [text(source.logTail), text(source.stderr)].filter(part => part.trim() !== "").join("\n")
}

function evidenceNotes(record, translate) {
    const tr = translate || identity
    const source = map(record)
    const notes = [text(source.detail), text(source.evidenceError), text(source.logError)]
    if (source.logTruncated === true)
        notes.push(tr(QT_TRANSLATE_NOOP("Orvanel", "The upstream log was truncated.")))
    if (source.stderrTruncated === true)
        notes.push(tr(QT_TRANSLATE_NOOP("Orvanel", "Only the last 64 KiB of bridge stderr was retained.")))
    if (source.complete === true && source.logCreated !== true)
        notes.push(tr(QT_TRANSLATE_NOOP("Orvanel", "No game log was created for this attempt.")))
    return notes.filter(note => note !== "").join("\n")
}

// The report source of an attempt: empty without one.
function reportSource(attempt) {
    const id = text(attempt)
    return id !== "" ? "session/" + id : ""
}

// ---- Viper launch dialog ------------------------------------------------------------------

function launchRegionLabel(code, fallback, translate) {
    const id = text(code)
    if (Object.prototype.hasOwnProperty.call(launchRegionNames, id))
        return (translate || identity)(launchRegionNames[id]) + separator + id.toUpperCase()
    return text(fallback)
}

// Whole seconds left of a countdown that ends at `deadline`, both in milliseconds.
function remainingSeconds(deadline, now) {
    return Math.max(0, Math.ceil((deadline - now) / 1000))
}

// A list of the core's options, or empty when it is not one.
function optionList(options, key) {
    return Array.isArray(map(options)[key]) ? map(options)[key] : []
}

function sameList(a, b) {
    return JSON.stringify(list(a)) === JSON.stringify(list(b))
}
