.pragma library
.import "../components/ListRules.js" as Lists

// Pure rules of the binding editor and its tuning panel, kept apart so that they can be checked in
// tables. Texts are translated by the caller's `tr` (the editor passes I18n.t); the fixed words
// are marked here for the catalogue.

const separator = " · "
const cabinetFamilies = ["pm2008", "pm3", "rf", "wedo2", "sd3", "sd2", "sd1"]
const neutralCalibration = { enabled: false, unipolar: false, minimum: -1, center: 0, maximum: 1 }

// A number as the editor reads one: missing, mistyped and NaN values read as 0.
function num(value) {
    const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN
    return isFinite(n) ? n : 0
}

function text(value) {
    return typeof value === "string" ? value : typeof value === "number" ? String(value) : ""
}

function record(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value) ? value : ({})
}

// A list as the editor reads one; the model's string lists arrive as array-like sequences.
function list(value) {
    if (Array.isArray(value))
        return value
    return value !== null && typeof value === "object" && typeof value.length === "number" ? Array.prototype.slice.call(value) : []
}

function identity(source) {
    return text(source)
}

// The devices offered by the picker: with a real core the keyboard first, then the model's
// devices less the virtual and diagnostic ones the user has not asked for (the selected device
// always stays).
function visibleDevices(devices, options) {
    const o = record(options)
    const shown = o.realCore === true ? [{ id: "", name: QT_TRANSLATE_NOOP("Orvanel", "Keyboard") }] : []
    for (const entry of list(devices)) {
        const device = record(entry)
        const selected = text(o.selectedId) !== "" && text(device.id) === text(o.selectedId)
        if (device.virtual === true && o.showVirtual !== true && !selected)
            continue
        const diagnostic = device.diagnostic === true || (o.hasAim === true && num(device.pointerDomain) === 5)
        if (diagnostic && o.showDiagnostics !== true && !selected)
            continue
        shown.push(device)
    }
    return shown
}

function kindWord(device) {
    const d = record(device)
    if (num(d.pointerDomain) === 1)
        return ""
    switch (num(d.kind)) {
    case 1: return QT_TRANSLATE_NOOP("Orvanel", "Mouse")
    case 2: return QT_TRANSLATE_NOOP("Orvanel", "Controller")
    case 3: return QT_TRANSLATE_NOOP("Orvanel", "Joystick")
    case 5: return QT_TRANSLATE_NOOP("Orvanel", "MIDI")
    default: return ""
    }
}

// Display names of the visible devices, position-numbered where two share a name.
function deviceNames(visible, tr) {
    const t = tr || identity
    const devices = list(visible).map(record)
    const counts = {}
    for (const d of devices)
        counts[text(d.name)] = (counts[text(d.name)] || 0) + 1
    return devices.map((d, i) => {
        let name = (d.virtual === true ? t(QT_TRANSLATE_NOOP("Orvanel", "Virtual MIDI")) + separator : "") + t(text(d.name))
        const kind = kindWord(d)
        if (kind !== "")
            name += separator + t(kind)
        if (counts[text(d.name)] > 1)
            name += separator + (i + 1)
        return name
    })
}

function bindingLabel(binding, tr) {
    const t = tr || identity
    const b = record(binding)
    let label = (b.keyboard === true ? t(QT_TRANSLATE_NOOP("Orvanel", "Keyboard")) + separator : "") + t(text(b.label))
    if (b.directional === true)
        label += separator + (num(b.output) < 0 ? t(QT_TRANSLATE_NOOP("Orvanel", "Left")) : t(QT_TRANSLATE_NOOP("Orvanel", "Right")))
    if (b.virtualWindow === true || b.virtualWindowKeyboard === true)
        label += separator + t(QT_TRANSLATE_NOOP("Orvanel", "Available in game"))
    else if (b.available !== true)
        label += separator + t(QT_TRANSLATE_NOOP("Orvanel", "Disconnected"))
    return label
}

// The name a key press is captured under (Qt key codes): "" for every key without one.
function keyName(key) {
    const k = num(key)
    if (k === 0x20) return "Space"
    if (k === 0x01000004 || k === 0x01000005) return "Enter"
    if (k === 0x01000012) return "Left"
    if (k === 0x01000013) return "Up"
    if (k === 0x01000014) return "Right"
    if (k === 0x01000015) return "Down"
    if ((k >= 0x41 && k <= 0x5a) || (k >= 0x30 && k <= 0x39))
        return String.fromCharCode(k)
    return ""
}

// Whether a binding chip offers its settings: axes, steering buttons and digital bindings of
// elements other than keys, buttons and hats.
function canTune(binding) {
    const b = record(binding)
    const mode = num(b.mode), kind = num(b.elementKind)
    return mode === 1 || b.directional === true || ([0, 4, 5].indexOf(mode) >= 0 && [0, 1, 9].indexOf(kind) < 0)
}

// Zone k's action is entry k - 1. The "sd1" cabinet is drawn on the "sd2" wheel artwork.
function cabinetLayoutIds(zones, family) {
    const ids = list(zones).map(text)
    if (family === "sd1" && ids.length === 15) {
        const a = [ids[3], ids[4], ids[9]].find(id => id !== "") || ""
        const b = [ids[12], ids[10]].find(id => id !== "") || ""
        ids[3] = a
        ids[4] = a
        ids[12] = b
        ids[7] = ids[8] = ids[9] = ids[10] = ""
    }
    return ids
}

function actionPreview(ids, values, driving) {
    const v = record(values)
    const preview = {}
    list(ids).forEach((id, i) => {
        let value = num(v[text(id)])
        if (driving === true && i === 1)
            value = Math.max(0, -value)
        else if (driving === true && i === 2)
            value = Math.max(0, value)
        preview[String(i + 1)] = Math.abs(value)
    })
    return preview
}

// Which art applies: { keypadAvailable, keypadSupported, cabinetAvailable, cabinetSupported }.
function artSupport(state) {
    const s = record(state)
    const rowIds = list(s.rowIds).map(text)
    const cabinetIds = list(s.cabinetIds).map(text), keypadIds = list(s.keypadIds).map(text)
    const selected = text(s.selectedId)
    const known = id => rowIds.indexOf(id) >= 0
    const keypadAvailable = s.realCore === true && keypadIds.length === 12 && keypadIds.every(known)
    const onCabinet = selected !== "" && cabinetIds.indexOf(selected) >= 0
    const onKeypad = selected !== "" && keypadIds.indexOf(selected) >= 0
    const cabinetAvailable = cabinetFamilies.indexOf(text(s.family)) >= 0 && (s.group === "p1" || s.group === "p2")
                             && cabinetIds.length > 0 && cabinetIds.every(id => id === "" || known(id))
    return {
        keypadAvailable: keypadAvailable,
        keypadSupported: keypadAvailable && (onKeypad || onCabinet),
        cabinetAvailable: cabinetAvailable,
        cabinetSupported: cabinetAvailable && (onCabinet || (keypadAvailable && onKeypad))
    }
}

function aimSummary(aim, surfaces, tr) {
    const t = tr || identity
    const a = record(aim)
    if (a.configured !== true)
        return t(QT_TRANSLATE_NOOP("Orvanel", "Unbound"))
    const modes = [QT_TRANSLATE_NOOP("Orvanel", "Aim with absolute position"), QT_TRANSLATE_NOOP("Orvanel", "Move aim with mouse"),
                   QT_TRANSLATE_NOOP("Orvanel", "Match stick position"), QT_TRANSLATE_NOOP("Orvanel", "Move aim with stick")]
    const source = text(a.sourceName) !== "" ? text(a.sourceName) : t(QT_TRANSLATE_NOOP("Orvanel", "Assigned device disconnected"))
    const mode = a.systemCursor === true || typeof a.mode !== "number" || modes[a.mode] === undefined ? "" : t(modes[a.mode])
    const surface = list(surfaces).map(record).find(s => a.surface !== undefined && s.id === a.surface)
    const screen = surface ? t(text(surface.name)) : ""
    return [source, mode, screen].filter(part => part !== "").join(separator)
}

function positionSummary(position, tr) {
    const t = tr || identity
    const p = record(position)
    if (text(p.sourceName) === "")
        return t(QT_TRANSLATE_NOOP("Orvanel", "Unbound"))
    const source = text(p.deviceId) !== "" ? text(p.sourceName) : t(QT_TRANSLATE_NOOP("Orvanel", "Assigned device disconnected"))
    return source + separator + (num(p.mode) === 2 ? t(QT_TRANSLATE_NOOP("Orvanel", "Absolute (return to center)"))
                                                    : t(QT_TRANSLATE_NOOP("Orvanel", "Incremental (hold position)")))
}

// The action rows the list shows: aim and head-position axes are edited through their cards.
// Whether two lists hold the same items in the same order.
function sameItems(a, b) {
    return Lists.sameItems(list(a), list(b))
}

function listedRows(rows, aimSupported, aimPlayers, positionGroup) {
    const hidden = []
    if (aimSupported === true)
        for (const player of list(aimPlayers))
            hidden.push(text(record(player).x), text(record(player).y))
    const group = record(positionGroup)
    if (positionGroup)
        hidden.push(text(group.x), text(group.y))
    return list(rows).map(record).filter(row => hidden.indexOf(text(row.id)) < 0)
}

// The reading of a diagnostics row.
function readingText(entry, showRaw) {
    const e = record(entry)
    const value = num(showRaw === true ? e.raw : e.value)
    if (num(e.kind) === 6)
        return Math.floor(value * 127 + 0.5) + "/127"
    if (showRaw === true)
        return value.toFixed(4)
    return Math.abs(value) < 0.005 ? "0.00" : value.toFixed(2)
}

function gridColumns(width) {
    return Math.max(1, Math.floor((num(width) + 6) / 110))
}

// The fields of a binding record that come from the binding itself. The rest (the control's id,
// name, label, diagram, availability) come from the device inventory and change when a pad drops
// out and returns, with the binding as it was.
const bindingFields = ["bindingId", "role", "keyboard", "elementKind", "elementIndex", "deviceKind", "mode",
                       "scale", "calibration", "directional"]

// What a calibration draft was built from: the binding's own fields, less the settings the tuning
// panel changes beside its calibration. Another value means another binding (or another
// calibration) took the panel's place, and a draft of the old one must not be applied to it.
function calibrationSource(binding) {
    const r = record(binding)
    return JSON.stringify(bindingFields.map(field => r[field] === undefined ? null : r[field]))
}

// Tuning: the draft is the neutral calibration with the stored one laid over it.
function calibrationDraft(stored) {
    return Object.assign({}, neutralCalibration, record(stored))
}

function appliedCalibration(draft) {
    const applied = Object.assign({}, record(draft), { enabled: true })
    if (applied.unipolar === true)
        applied.center = (num(applied.minimum) + num(applied.maximum)) / 2
    return applied
}

// The change that reverses a binding: a calibrated axis swaps its ends, any other the scale.
function reverseChange(binding) {
    const b = record(binding)
    const calibration = record(b.calibration)
    if (calibration.enabled === true)
        return { calibration: Object.assign({}, calibration, { minimum: calibration.maximum, maximum: calibration.minimum }) }
    return { scale: -num(b.scale) }
}

function reversed(binding) {
    const b = record(binding)
    const calibration = record(b.calibration)
    return calibration.enabled === true ? num(calibration.minimum) > num(calibration.maximum) : num(b.scale) < 0
}

// What the press slider shows: 0.5 for a press that is 0 or absent.
function pressShown(press) {
    const p = num(press)
    return p === 0 ? 0.5 : p
}

function pressChange(value, release) {
    return { press: value, release: Math.min(num(release), value / 2) }
}

function showsPress(binding) {
    const b = record(binding)
    const kind = num(b.elementKind)
    return [0, 4, 5].indexOf(num(b.mode)) >= 0 && b.keyboard !== true && kind !== 1 && kind !== 9 && b.press !== undefined
}

function percent(value) {
    return Math.round(num(value) * 100) + "%"
}

function positionsText(draft) {
    const d = record(draft)
    return [d.minimum, d.center, d.maximum].map(v => num(v).toFixed(3)).join(" / ")
}

function hasReading(value) {
    return value !== undefined && value !== null
}
