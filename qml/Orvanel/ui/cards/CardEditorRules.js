.pragma library

// The card editor's value and edit rules, kept free of QML so that they can be tested as a table.
// Card documents come from cores and from cards written on other machines: keys may be missing,
// values may have twenty digits, ids may repeat. Nothing here throws on such input.
//
// Most functions take `s`, a snapshot of the editor's state:
//   format, changes, editOrder, racingOperations, previewEdits (null without a preview),
//   previewValues, summaries, fieldsModel, fieldsById, originalFieldsById, canEditValues,
//   racingPreviewCurrent, pendingRacingValues.
// Functions that record an edit never change `s`; they return the new draft
// ({changes, editOrder, racingOperations}) or null when nothing is recorded.

.import "CardContentRules.js" as Content

const kRhythm = ["RF5", "PM1+", "PM2", "PM2008"]
const kRacing = ["SD1", "SD2", "SD3"]
const kCounters = ["battles", "victories", "plays", "max_combo", "continues", "win_streak"]

function has(map, key) {
    return map !== null && map !== undefined && typeof map === "object" && Object.prototype.hasOwnProperty.call(map, key)
}

// The card controls read records with the same helpers.
const text = Content.text
const list = Content.list

function map(value) {
    return value !== null && value !== undefined && typeof value === "object" && !Array.isArray(value) ? value : {}
}

// The number of a decimal text; 0 for anything that is not one.
function num(value) {
    const n = Number(value)
    return isFinite(n) ? n : 0
}

function sameNumber(a, b) {
    return num(a) === num(b)
}

function isRhythm(format) { return kRhythm.indexOf(format) >= 0 }
function isRacing(format) { return kRacing.indexOf(format) >= 0 }

function hasId(entry) {
    return entry !== null && entry !== undefined && typeof entry === "object" && entry.id !== undefined && entry.id !== null
}

// --- Reading values ---

// The records by id. This and the other passes over every record run on each preview of cards
// with thousands of fields: they test records in place, with no call per record.
function indexFields(entries) {
    const all = list(entries)
    const index = {}
    for (let i = 0; i < all.length; ++i) {
        const entry = all[i]
        if (entry !== null && typeof entry === "object" && entry.id !== undefined && entry.id !== null)
            index[String(entry.id)] = entry
    }
    return index
}

// The values of the records by id, as text ("" for none), the last of a repeated id winning.
function recordValues(entries) {
    const all = list(entries)
    const values = {}
    for (let i = 0; i < all.length; ++i) {
        const entry = all[i]
        if (entry !== null && typeof entry === "object" && entry.id !== undefined && entry.id !== null)
            values[String(entry.id)] = entry.value === undefined || entry.value === null ? "" : String(entry.value)
    }
    return values
}

// A preview that replaced only some records: `after` is `before` with the records at `positions`
// replaced by records of the same ids (see withRecords). The editor notes it before it shows
// `after`, so that followFields and replacedValues touch only those records.
function replacement(before, after, positions) {
    return { before: before, after: after, positions: list(positions).map(Number) }
}

// `values` (recordValues of `change.before`, whose index is `index`) with the values of the
// replaced records. A replaced record that a later one of the same id hides changes nothing.
function replacedValues(values, index, change) {
    const next = Object.assign({}, values)
    for (let i = 0; i < change.positions.length; ++i) {
        const position = change.positions[i]
        const entry = change.after[position]
        const id = String(entry.id)
        if (index[id] === change.before[position])
            next[id] = entry.value === undefined || entry.value === null ? "" : String(entry.value)
    }
    return next
}

// Follows the records the editor shows in `cache` ({ fields, index, outline, generation, change }):
// returns the index of the records by id. `outline` is a list of records with the ids and sections
// of those shown, replaced (and the generation counted up) only when an id or a section changes:
// the section list and the rows of the generic card read it, and a preview that changes values
// leaves them alone. A noted replacement of the records last followed updates the index in place.
function followFields(cache, fields) {
    const all = list(fields)
    const change = cache.change
    cache.change = null
    if (change !== null && change !== undefined && change.before === cache.fields && change.after === all) {
        let outlineChanged = false
        for (let i = 0; i < change.positions.length; ++i) {
            const position = change.positions[i]
            const old = change.before[position]
            const entry = all[position]
            const id = String(entry.id)
            if (cache.index[id] === old)
                cache.index[id] = entry
            if (old.section !== entry.section)
                outlineChanged = true
        }
        if (outlineChanged) {
            cache.outline = all
            ++cache.generation
        }
    } else if (cache.fields !== all) {
        cache.index = indexFields(all)
        cache.outline = all
        ++cache.generation
    }
    cache.fields = all
    return cache.index
}

// The records that have an id, in order.
function withIds(entries) {
    const all = list(entries)
    const found = []
    for (let i = 0; i < all.length; ++i) {
        const entry = all[i]
        if (entry !== null && typeof entry === "object" && entry.id !== undefined && entry.id !== null)
            found.push(entry)
    }
    return found
}

// The record of no field: one object, so that a view holding it sees no change.
const noEntry = Object.freeze({})

// `next` with every record that equals the record of the same id in `previous` replaced by that
// record. A preview brings every record anew; a view that compares records by identity then
// redraws only the fields whose record changed.
function shareEntries(previous, next) {
    const before = list(previous)
    const after = list(next)
    const shared = new Array(after.length)
    let known = null
    for (let i = 0; i < after.length; ++i) {
        const entry = after[i]
        shared[i] = entry
        if (entry === null || typeof entry !== "object" || entry.id === undefined || entry.id === null)
            continue
        const id = String(entry.id)
        // Records usually come in the same order; the index is made only when they do not.
        let old = i < before.length ? before[i] : undefined
        if (old === null || typeof old !== "object" || old.id === undefined || old.id === null || String(old.id) !== id) {
            known = known || indexFields(before)
            old = has(known, id) ? known[id] : undefined
        }
        if (old !== undefined && sameEntry(old, entry))
            shared[i] = old
    }
    return shared
}

// `previous` with the records at `positions` replaced by `records`, one by one; null when a
// position is outside `previous` or holds a record of another id.
function withRecords(previous, records, positions) {
    const result = list(previous).slice()
    const changed = list(records)
    const at = list(positions)
    if (changed.length !== at.length)
        return null
    for (let i = 0; i < changed.length; ++i) {
        const position = Number(at[i])
        if (!Number.isInteger(position) || position < 0 || position >= result.length
                || !hasId(changed[i]) || !hasId(result[position]) || String(result[position].id) !== String(changed[i].id))
            return null
        result[position] = changed[i]
    }
    return result
}

// Keys are walked with Object.keys: a for-in loop allocates a string per key in this engine, and a
// preview compares every record.
function sameEntry(a, b) {
    const keys = Object.keys(a)
    if (keys.length !== Object.keys(b).length)
        return false
    for (let i = 0; i < keys.length; ++i) {
        const key = keys[i]
        if (!has(b, key) || !Content.sameKeyValue(a[key], b[key]))
            return false
    }
    return true
}

function field(s, id) {
    return has(s.fieldsById, id) ? s.fieldsById[id] : {}
}

function savedValue(s, entry) {
    const id = String(entry.id)
    return has(s.originalFieldsById, id) ? text(s.originalFieldsById[id].value) : ownValue(entry)
}

function ownValue(entry) {
    return entry.value === undefined || entry.value === null ? "0" : String(entry.value)
}

// The fields whose values a rhythm card's core derives together.
function progressGroup(format) {
    if (format === "PM1+")
        return ["level", "experience_percent", "plays", "battles"]
    if (format === "RF5")
        return ["level", "experience_percent", "plays"]
    return ["level", "experience_percent"]
}

function changeOf(changes, id) {
    return has(changes, id) ? String(changes[id]) : undefined
}

// Which of the saved value, the draft and the last preview a control shows.
function fieldValue(s, entry) {
    if (!hasId(entry))
        return undefined
    const id = String(entry.id)
    if (isRacing(s.format)) {
        if (s.racingPreviewCurrent && has(s.previewValues, id))
            return s.previewValues[id]
        if (has(s.pendingRacingValues, id))
            return s.pendingRacingValues[id]
        if (has(s.previewValues, id))
            return s.previewValues[id]
        return ownValue(entry)
    }
    const preview = s.previewEdits !== null && s.previewEdits !== undefined
    const derived = isRhythm(s.format) && (progressGroup(s.format).indexOf(id) >= 0 || (s.format === "PM2008" && id === "title"))
    if (preview && derived && progressGroup(s.format).some(g => changeOf(s.changes, g) !== changeOf(s.previewEdits, g)))
        return has(s.changes, id) ? String(s.changes[id]) : savedValue(s, entry)
    if (preview && changeOf(s.changes, id) === changeOf(s.previewEdits, id) && has(s.previewValues, id))
        return s.previewValues[id]
    if (has(s.changes, id))
        return String(s.changes[id])
    if (preview && has(s.previewEdits, id))
        return savedValue(s, entry)
    return ownValue(entry)
}

function value(s, id) {
    const v = fieldValue(s, field(s, id))
    return v === undefined ? 0 : v
}

// The records whose id starts with `prefix`. Every group of a card asks on every preview: a plain
// loop, no call per record.
function matching(s, prefix) {
    const all = list(s.fieldsModel)
    const found = []
    for (let i = 0; i < all.length; ++i) {
        const entry = all[i]
        if (entry !== null && entry !== undefined && entry.id !== undefined && entry.id !== null
                && String(entry.id).startsWith(prefix))
            found.push(entry)
    }
    return found
}

function pad(n, width) {
    let t = String(n)
    while (t.length < width)
        t = "0" + t
    return t
}

function displayValue(s, entry) {
    return shownValue(entry, fieldValue(s, entry))
}

// How `v`, the value of `entry` (see fieldValue), is shown.
function shownValue(entry, v) {
    if (!hasId(entry) || entry.format !== "duration-ms")
        return v
    const ms = Math.max(0, Math.floor(num(v)))
    return Math.floor(ms / 60000) + ":" + pad(Math.floor(ms / 1000) % 60, 2) + "." + pad(ms % 1000, 3)
}

// The value a typed text records: the text itself, or for a duration the milliseconds of
// "m:ss.mmm" (one or more minute digits, so that every shown time can be typed back). Undefined
// when the text records nothing.
function editValue(entry, typed) {
    const t = text(typed)
    if (!hasId(entry) || entry.format !== "duration-ms")
        return t
    const parts = /^([0-9]+):([0-5][0-9])\.([0-9]{3})$/.exec(t)
    if (!parts)
        return undefined
    return Number(parts[1]) * 60000 + Number(parts[2]) * 1000 + Number(parts[3])
}

// The validator pattern of a generic number field.
function inputPattern(entry) {
    return hasId(entry) && entry.format === "duration-ms" ? "^[0-9]+:[0-5][0-9]\\.[0-9]{3}$" : "^[0-9]{1,10}$"
}

// "player", "abilities" or "hidden" for the sections shown under their own names; "" for a
// catalogue text.
function sectionTitleKey(format, section) {
    if ((isRhythm(format) || isRacing(format)) && section === "Basic details")
        return "player"
    if (format === "RF5" && section === "Abilities")
        return "abilities"
    if (format === "RF5" && section === "Stages and unlocks")
        return "hidden"
    return ""
}

// The position of the current value among a choice field's values; -1 when it is not there.
function choiceIndex(s, id) {
    const entry = field(s, id)
    if (!hasId(entry))
        return -1
    return list(entry.choiceValues).map(text).indexOf(text(fieldValue(s, entry)))
}

function fieldLimit(s, entry) {
    const limit = hasId(entry) ? Math.max(0, num(entry.maximum)) : 0
    if (isRhythm(s.format) && hasId(entry) && entry.id === "victories")
        return Math.min(limit, Math.max(0, num(value(s, "battles"))))
    return limit
}

// A whole number from 0 to `limit`, cut toward zero.
function counter(v, limit) {
    let n = Math.trunc(num(v))
    return Math.min(Math.max(0, n), limit)
}

function clamp(v, low, high) {
    return Math.min(Math.max(v, low), high)
}

// --- Recording changes ---

// Records one value in `next` (a copy of the changes) and in `order` (a copy of the edit order).
function putChange(s, next, order, entry, v) {
    if (!hasId(entry))
        return
    const id = String(entry.id)
    delete next[id]
    const t = String(v)
    const saved = has(s.originalFieldsById, id) ? s.originalFieldsById[id] : null
    const recorded = saved === null || t !== text(saved.value) || Object.keys(next).length > 0
    if (recorded)
        next[id] = t
    const at = order.indexOf(id)
    if (at >= 0)
        order.splice(at, 1)
    if (recorded)
        order.push(id)
}

function draftCopy(s) {
    return {
        changes: Object.assign({}, map(s.changes)),
        editOrder: list(s.editOrder).slice(),
        racingOperations: list(s.racingOperations).slice()
    }
}

function dropIds(draft, ids) {
    for (const id of ids) {
        delete draft.changes[id]
        const at = draft.editOrder.indexOf(id)
        if (at >= 0)
            draft.editOrder.splice(at, 1)
    }
}

function setField(s, entry, v) {
    if (!hasId(entry))
        return null
    const id = String(entry.id)
    const d = draftCopy(s)
    const put = (e, x) => putChange(s, d.changes, d.editOrder, e, x)

    if (isRacing(s.format)) {
        if (s.canEditValues && sameNumber(v, value(s, id)))
            return null
        let recorded = v
        if (id === "battles" || id === "victories") {
            recorded = counter(v, Math.max(0, num(entry.maximum)))
            if (id === "victories")
                recorded = Math.min(recorded, Math.max(0, Math.trunc(num(value(s, "battles")))))
        }
        d.changes[id] = String(recorded)
        d.racingOperations = d.racingOperations.concat([{ id: id, value: String(recorded) }])
        return d
    }

    const levelEdit = id === "level"
    if (s.format === "RF5" && (levelEdit || id === "experience_percent" || id === "plays")) {
        if (id === "plays")
            v = counter(v, fieldLimit(s, entry))
        if (sameNumber(v, value(s, id)))
            return null
        const level = levelEdit ? v : value(s, "level")
        const experienceEditable = num(level) > 0 && num(level) < num(field(s, "level").maximum)
        if (id === "experience_percent" && !experienceEditable)
            return null
        const experience = levelEdit ? 0
            : id === "experience_percent" ? clamp(Math.round(num(v)), 0, 100)
            : value(s, "experience_percent")
        const plays = id === "plays" ? v : value(s, "plays")
        dropIds(d, ["level", "experience_percent", "plays"])
        put(field(s, "level"), level)
        put(field(s, "plays"), plays)
        if (experienceEditable)
            put(field(s, "experience_percent"), experience)
        return d
    }

    if (s.format === "PM1+" && (levelEdit || id === "experience_percent")) {
        if (sameNumber(v, value(s, id)))
            return null
        const level = levelEdit ? v : value(s, "level")
        const experience = levelEdit ? 0 : clamp(Math.round(num(v)), 0, 100)
        dropIds(d, ["level", "experience_percent"])
        put(field(s, "level"), level)
        if (num(level) < 28)
            put(field(s, "experience_percent"), experience)
        return d
    }

    if (s.format === "PM2008" && (levelEdit || id === "experience_percent")) {
        if (sameNumber(v, value(s, id)))
            return null
        const level = levelEdit ? v : value(s, "level")
        const experience = levelEdit ? 0 : clamp(Math.round(num(v)), 0, Math.max(0, num(entry.maximum)))
        const rankKey = "rank_for_level." + Math.trunc(num(level))
        if (has(s.summaries, rankKey)) {
            dropIds(d, ["level", "experience_percent", "title"])
            put(field(s, "level"), level)
            if (num(level) < 36)
                put(field(s, "experience_percent"), experience)
            if (levelEdit || experience < 100)
                put(field(s, "title"), s.summaries[rankKey])
            return d
        }
    }

    const rhythm = isRhythm(s.format)
    if (s.format === "PM2008" && id === "experience_percent" && s.previewEdits !== null && s.previewEdits !== undefined) {
        const levelEntry = field(s, "level")
        const draftLevel = has(s.changes, "level") ? s.changes.level : hasId(levelEntry) ? savedValue(s, levelEntry) : 0
        if (!sameNumber(value(s, "level"), draftLevel))
            put(levelEntry, value(s, "level"))
    }
    if (rhythm && kCounters.indexOf(id) >= 0)
        v = counter(v, fieldLimit(s, entry))
    put(entry, v)
    if (rhythm && id === "battles" && num(value(s, "victories")) > num(v))
        put(field(s, "victories"), v)
    return d
}

// --- Group edits ---

function currentNumber(s, entry) {
    return num(fieldValue(s, entry))
}

function groupSet(s, entries, accepts, target) {
    const d = draftCopy(s)
    const racing = isRacing(s.format)
    for (const entry of list(entries)) {
        if (!hasId(entry) || entry.editable !== true || !accepts(entry))
            continue
        if (racing) {
            d.changes[String(entry.id)] = String(target)
            d.racingOperations = d.racingOperations.concat([{ id: String(entry.id), value: String(target) }])
        } else {
            putChange(s, d.changes, d.editOrder, entry, target)
        }
    }
    return d
}

function unlockGroup(s, entries) {
    return groupSet(s, entries, entry => currentNumber(s, entry) === 0, 1)
}

function setGroup(s, entries, v) {
    return groupSet(s, entries, entry => entry.toggle === true && currentNumber(s, entry) !== num(v), num(v))
}

function unlockValue(format, entry) {
    if (!hasId(entry))
        return undefined
    if (entry.toggle === true && num(entry.maximum) === 1)
        return 1
    if (format === "PM2" && num(entry.maximum) === 7 && list(entry.choiceValues).map(text).indexOf("7") >= 0)
        return 7
    return undefined
}

// Null when no entry changes.
function setUnlocks(s, entries, unlocked) {
    const d = draftCopy(s)
    let changed = false
    for (const entry of list(entries)) {
        const unlock = unlockValue(s.format, entry)
        if (!hasId(entry) || entry.editable !== true || unlock === undefined)
            continue
        const target = unlocked ? unlock : 0
        if (currentNumber(s, entry) === target)
            continue
        putChange(s, d.changes, d.editOrder, entry, target)
        changed = true
    }
    return changed ? d : null
}

// A draft of a non-racing card whose every change equals its saved value says nothing: such
// changes are left over after edits were taken back one by one.
function settled(s, changes) {
    if (isRacing(s.format))
        return false
    for (const id of Object.keys(map(changes))) {
        if (!has(s.originalFieldsById, id) || text(s.originalFieldsById[id].value) !== String(changes[id]))
            return false
    }
    return true
}

// The UTF-8 size in bytes; infinite for a text with a lone surrogate, which has no UTF-8 form.
function utf8Size(value) {
    const t = text(value)
    let bytes = 0
    for (let i = 0; i < t.length; ++i) {
        const c = t.charCodeAt(i)
        if (c < 0x80) {
            bytes += 1
        } else if (c < 0x800) {
            bytes += 2
        } else if (c >= 0xd800 && c <= 0xdbff) {
            const low = i + 1 < t.length ? t.charCodeAt(i + 1) : 0
            if (low < 0xdc00 || low > 0xdfff)
                return Infinity
            bytes += 4
            ++i
        } else if (c >= 0xdc00 && c <= 0xdfff) {
            return Infinity
        } else {
            bytes += 3
        }
    }
    return bytes
}

// --- The draft and derived state ---

function fieldDraft(s) {
    if (isRacing(s.format))
        return { fields: list(s.racingOperations).map(op => ({ id: op.id, value: op.value })) }
    const fields = []
    for (const id of list(s.editOrder)) {
        if (has(s.changes, id))
            fields.push({ id: id, value: String(s.changes[id]) })
    }
    return { fields: fields }
}

// Each operation from `from` on, a later one of an id overriding an earlier one.
function pendingValues(operations, from) {
    const values = {}
    const ops = list(operations)
    for (let i = Math.max(0, from); i < ops.length; ++i)
        values[String(ops[i].id)] = ops[i].value
    return values
}

function hasSection(fields, section) {
    return list(fields).some(entry => entry && Content.sectionOf(entry) === section && text(entry.section) !== "")
}

function sections(format, fields) {
    if (format === "RF5")
        return ["Basic details", "Abilities", "Stages and unlocks", "Play records"]
    if (format === "PM2008")
        return ["Basic details", "Chart records", "Play records"]
    if (format === "PM1+" || format === "PM2") {
        const result = ["Basic details"]
        if (hasSection(fields, "Stages and unlocks"))
            result.push("Stages and unlocks")
        result.push("Play records")
        return result
    }
    if (isRacing(format))
        return ["Basic details"].concat(["Vehicle setup", "Stages and unlocks", "Play records"]
                                        .filter(section => hasSection(fields, section)))
    const all = list(fields)
    const result = []
    let last = null
    for (let i = 0; i < all.length; ++i) {
        const entry = all[i]
        if (!entry || typeof entry !== "object")
            continue
        const named = entry.section
        const section = named === undefined || named === null || named === "" ? Content.basicSection : String(named)
        // Records of a section usually come together: the list is searched only when it changes.
        if (section !== last && result.indexOf(section) < 0)
            result.push(section)
        last = section
    }
    return result
}

function headerLevel(format) {
    if (isRhythm(format))
        return "level"
    if (format === "SD1" || format === "SD2")
        return "driver_level"
    if (format === "SD3")
        return "02_PlayerLevel"
    return ""
}

function headerExperience(format) {
    if (isRhythm(format))
        return "experience_percent"
    if (format === "SD1" || format === "SD2")
        return "driver_experience"
    return "player_experience"
}

function experiencePercent(s) {
    if (isRhythm(s.format))
        return Math.max(0, num(value(s, "experience_percent")))
    const level = headerLevel(s.format)
    if (level === "" || !has(s.fieldsById, level))
        return 0
    const experience = field(s, headerExperience(s.format))
    const maximum = hasId(experience) ? num(experience.maximum) : 0
    if (maximum <= 0)
        return 100
    return 100 * num(fieldValue(s, experience)) / maximum
}

function nameValid(document, nameDraft, textDraft, nameInputValid) {
    const doc = map(document)
    if (doc.format === "SD3" && list(textDraft).some(t => utf8Size(t) > 15))
        return false
    if (!nameInputValid)
        return false
    return doc.nameSupported !== true || nameDraft === text(doc.playerName) || nameDraft !== ""
}

function sameTexts(a, b) {
    return JSON.stringify(list(a).map(text)) === JSON.stringify(list(b).map(text))
}

// The draft of a save: the field draft, and the label, name and texts that differ.
function saveDraft(s, document, labelDraft, nameDraft, textDraft) {
    const doc = map(document)
    const draft = fieldDraft(s)
    if (labelDraft !== text(doc.label))
        draft.label = labelDraft
    if (nameDraft !== text(doc.playerName))
        draft.playerName = nameDraft
    if (!sameTexts(textDraft, doc.texts))
        draft.texts = list(textDraft).map(text)
    return draft
}

// The scroll position put back after a preview, within what the new content allows.
function clampedScroll(position, contentHeight, viewHeight) {
    return Math.max(0, Math.min(position, contentHeight - viewHeight))
}

// --- The name picker ---

function nameEnd(indices) {
    const values = list(indices)
    for (let i = 0; i < values.length; ++i) {
        if (Number(values[i]) === 255)
            return i
    }
    return values.length
}

function nameKnown(indices, alphabetLength) {
    const values = list(indices)
    const end = nameEnd(values)
    for (let i = 0; i < end; ++i) {
        const v = Number(values[i])
        if (!(Number.isInteger(v) && v >= 0 && v < alphabetLength))
            return false
    }
    return true
}

function nameText(indices, alphabet) {
    const values = list(indices)
    const glyphs = list(alphabet)
    let result = ""
    for (let i = 0; i < nameEnd(values); ++i)
        result += text(glyphs[Number(values[i])])
    return result
}

// {indices, position} after choosing a glyph, or null when nothing changes.
function chooseGlyph(indices, position, index) {
    const values = list(indices).slice()
    const end = nameEnd(values)
    if (position > end || position >= values.length || position < 0)
        return null
    const appended = num(values[position]) === 255
    values[position] = index
    if (appended && position + 1 < values.length)
        values[position + 1] = 255
    return { indices: values, position: Math.min(position + 1, values.length - 1) }
}

// {indices, position} after erasing a glyph, or null when the name is empty.
function eraseGlyph(indices, position) {
    const values = list(indices).slice()
    const end = nameEnd(values)
    if (end === 0)
        return null
    const at = Math.min(position, end - 1)
    for (let i = at; i < end - 1; ++i)
        values[i] = values[i + 1]
    values[end - 1] = 255
    return { indices: values, position: at }
}
