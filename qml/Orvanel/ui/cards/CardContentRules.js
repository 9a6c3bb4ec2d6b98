.pragma library
.import "../components/ListRules.js" as Lists

// Rules of the per-field card controls and the card groups. Card records come from cores: every
// number arrives as decimal text, keys may be missing, and nothing here may throw or hand a control
// NaN, a negative or a fractional value.

// A record's number: a whole, finite, non-negative value; 0 for anything else.
function num(value) {
    if (value === undefined || value === null || value === "")
        return 0
    const n = Number(value)
    if (!isFinite(n) || n <= 0)
        return 0
    return Math.floor(n)
}

// A list from a JavaScript array or a list that C++ hands over (string lists are not arrays).
function list(value) {
    if (Array.isArray(value))
        return value
    if (value && typeof value === "object" && typeof value.length === "number")
        return Array.prototype.slice.call(value)
    return []
}

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

function roundHalfUp(value) {
    return Math.floor(value + 0.5)
}

function clamp(value, low, high) {
    return Math.min(Math.max(value, low), high)
}

// Whether two key values of records are the same: equal values, lists of the same items, or
// objects with the same JSON (lists of texts, the usual case, are compared without making any).
function sameKeyValue(x, y) {
    if (x === y)
        return true
    if (typeof x !== "object" || typeof y !== "object" || x === null || y === null)
        return false
    if (Array.isArray(x) && Array.isArray(y) && x.length === y.length) {
        let i = 0
        while (i < x.length && x[i] === y[i])
            ++i
        if (i === x.length)
            return true
    }
    return JSON.stringify(x) === JSON.stringify(y)
}

// Whether `record` has the keys and key values of `entry` (which has `size` keys), its value aside.
// Keys are walked with Object.keys: a for-in loop allocates a string per key in this engine, and
// previews compare every record.
function sameShape(entry, size, record) {
    const keys = Object.keys(record)
    let count = 0
    for (let i = 0; i < keys.length; ++i) {
        const key = keys[i]
        if (key === "value")
            continue
        const x = entry[key]
        const y = record[key]
        if (x === y ? x === undefined && !Object.prototype.hasOwnProperty.call(entry, key) : !sameKeyValue(x, y))
            return false
        ++count
    }
    return count === size
}

// Follows a control's record in `cache` ({ entry, generation }): `entry` is the record without its
// value, replaced, and the generation counted up, only when a key other than the value changed.
// A preview brings every record anew; a control whose record-only bindings read the entry through
// the generation rebinds only what a changed value shows.
function followShape(cache, record) {
    const f = record && typeof record === "object" ? record : {}
    if (cache.entry === undefined || !sameShape(cache.entry, cache.size, f)) {
        const entry = {}
        const keys = Object.keys(f)
        let size = 0
        for (let i = 0; i < keys.length; ++i) {
            if (keys[i] !== "value") {
                entry[keys[i]] = f[keys[i]]
                ++size
            }
        }
        cache.entry = entry
        cache.size = size
        ++cache.generation
    }
    return cache.generation
}

// ---- Value control ----

const largeLimit = 2147483647

// The field's kinds and which sub-editors show, from the record and its current value text.
function valueKind(field, stored) {
    const f = field || {}
    const current = num(stored)
    const maximum = num(f.maximum)
    const percentage = f.id === "experience_percent"
    const allocation = f.format === "allocation"
    const progress = percentage || f.format === "progress" || allocation
    const balance = f.format === "balance"
    const readOnly = f.editable === false
    const choices = list(f.choices).length > 0
    const distance = f.format === "distance-metres"
    const large = maximum > largeLimit
    const toggle = f.toggle === true
    const maximumProgress = progress && !allocation && maximum === 0 && (!percentage || current >= 100)
    return {
        percentage: percentage, allocation: allocation, progress: progress, balance: balance,
        readOnly: readOnly, choices: choices, distance: distance, large: large,
        maximumProgress: maximumProgress, current: current, maximum: maximum,
        showChoice: choices && !readOnly,
        showToggle: toggle,
        showSlider: progress || balance,
        showSpin: !choices && !toggle && !large && !readOnly,
        showLarge: large && !readOnly,
        showReadOnlyText: readOnly && !toggle,
        showSuffix: (progress || balance) && !maximumProgress
    }
}

// The enabled state of each sub-editor.
function valueEnabled(field, kind, canEditValues) {
    const f = field || {}
    const can = canEditValues === true
    return {
        choice: can && f.editable === true,
        toggle: can && !kind.readOnly,
        slider: can && !kind.readOnly && kind.maximum > 0,
        spin: can && f.editable === true && kind.maximum > 0,
        large: can
    }
}

function caption(field, label, distance, translate, distanceCaption) {
    if (text(label) !== "")
        return text(label)
    if (distance)
        return distanceCaption
    const f = field || {}
    return text(f.label) === "" ? "" : translate(f.label)
}

function sliderRange(field) {
    const f = field || {}
    const maximum = num(f.maximum)
    return { from: num(f.minimum), to: maximum > 0 ? maximum : 100 }
}

function sliderValue(kind) {
    return kind.maximumProgress ? 100 : kind.current
}

// The spin box's range; `limit` is the editor's fieldLimit for fields outside the progress kind.
function spinRange(field, kind, limit) {
    const f = field || {}
    const from = num(f.minimum)
    const to = kind.progress ? (kind.maximum > 0 ? kind.maximum : 100) : num(limit)
    return { from: from, to: to }
}

// The spin box shows the value held to its range (either order of the ends).
function spinValue(current, range) {
    return clamp(current, Math.min(range.from, range.to), Math.max(range.from, range.to))
}

function choiceIndex(choiceValues, stored) {
    if (stored === undefined || stored === null)
        return -1
    return list(choiceValues).indexOf(String(stored))
}

// The text of a read-only value; `translate` gives "MAX" in the interface's language.
function readOnlyText(kind, stored, choiceText, translate) {
    if (kind.maximumProgress)
        return translate(QT_TRANSLATE_NOOP("Orvanel", "MAX"))
    if (kind.choices)
        return choiceText
    return text(stored) === "" ? "0" : text(stored)
}

function suffixText(field, kind) {
    if (kind.percentage)
        return "%"
    if (kind.balance)
        return " / " + (kind.maximum - kind.current)
    return " / " + text((field || {}).maximum)
}

function largePattern(distance) {
    return distance ? /[0-9]{1,7}(\.[0-9]{0,3})?/ : /[0-9]{1,10}/
}

function largeText(kind, stored) {
    if (kind.distance)
        return (kind.current / 1000).toFixed(3)
    return text(stored) === "" ? "0" : text(stored)
}

// The value a finished large-value entry reports, or undefined when the text does not match.
function largeCommit(entry, distance, maximum) {
    const pattern = distance ? /^[0-9]{1,7}(\.[0-9]{0,3})?$/ : /^[0-9]{1,10}$/
    const t = text(entry)
    if (!pattern.test(t))
        return undefined
    const value = roundHalfUp(Number(t) * (distance ? 1000 : 1))
    return clamp(value, 0, num(maximum))
}

// ---- Time control ----

// The value that means "no time recorded". A client fills "emptyValue" with "0" when the core left
// it unset, so on an SD3 card, where 0:00.000 would be a perfect time, "0" counts as unset.
function timeEmptyValue(field, format) {
    const f = field || {}
    const present = f.emptyValue !== undefined && f.emptyValue !== null
    const sd3 = format === "SD3"
    if (present && !(sd3 && num(f.emptyValue) === 0))
        return num(f.emptyValue)
    return sd3 ? 599999 : 0
}

function timeParts(ms) {
    const v = num(ms)
    return { minutes: Math.floor(v / 60000), seconds: Math.floor(v / 1000) % 60, milliseconds: v % 1000 }
}

// Composes a time and holds it to the record's maximum, then its minimum (the minimum wins).
function composeTime(field, minutes, seconds, milliseconds) {
    const f = field || {}
    let total = num(minutes) * 60000 + num(seconds) * 1000 + num(milliseconds)
    if (total > num(f.maximum))
        total = num(f.maximum)
    if (total < num(f.minimum))
        total = num(f.minimum)
    return total
}

function minutesRange(field) {
    return Math.floor(num((field || {}).maximum) / 60000)
}

function millisecondStep(field) {
    return Math.max(1, num((field || {}).step))
}

// ---- Groups ----

// The previous list itself when the next one holds the same texts in the same order, else the next
// one: a Repeater rebuilds its items whenever its model list is replaced, so a re-evaluated list
// that says the same keeps what was built from it.
function keepList(previous, next) {
    const fresh = list(next)
    return Lists.sameItems(list(previous), fresh) ? previous : fresh
}

// The ids of the entries; the previous list itself when they are the same ids in the same order,
// so that what is built from it is kept.
function fieldIds(previous, entries) {
    const all = list(entries)
    const ids = new Array(all.length)
    for (let i = 0; i < all.length; ++i) {
        const id = all[i] ? all[i].id : undefined
        ids[i] = id === undefined || id === null ? "" : String(id)
    }
    return keepList(previous, ids)
}

// A field value compared as a number; a missing or non-numeric value counts as 0.
function valueNumber(value) {
    return num(value)
}

function selectedCount(entries, unlocks, valueOf, unlockValueOf) {
    const all = list(entries)
    let count = 0
    for (let i = 0; i < all.length; ++i) {
        const entry = all[i]
        const value = num(valueOf(entry))
        if (unlocks) {
            const target = unlockValueOf(entry)
            if (target !== undefined && target !== null && value === Number(target))
                ++count
        } else if (value !== 0) {
            ++count
        }
    }
    return count
}

function fragments(unlocks, entries) {
    if (unlocks !== true)
        return false
    const all = list(entries)
    for (let i = 0; i < all.length; ++i) {
        if (!(all[i] && all[i].toggle === true))
            return true
    }
    return false
}

function anyEditable(entries) {
    const all = list(entries)
    for (let i = 0; i < all.length; ++i) {
        if (all[i] && all[i].editable === true)
            return true
    }
    return false
}

function fragmentColumns(width) {
    return Math.max(1, Math.min(3, Math.floor((width || 0) / 230)))
}

function tileColumns(width) {
    return Math.max(1, Math.min(5, Math.floor((width || 0) / 155)))
}

function fieldColumns(width) {
    return (width || 0) >= 880 ? 2 : 1
}

function tileNumber(groupId, index) {
    if (groupId === "secret_normal" && index >= 20)
        return String.fromCharCode(65 + index - 20)
    let k = index + 1
    if ((groupId === "special_1" || groupId === "master_1") && index >= 44)
        ++k
    return k < 10 ? "0" + k : String(k)
}

// The row (0 Acceleration, 1 Hidden, 2 Sudden) and digit of an "option.N" field, or null.
function optionSlot(id) {
    const part = text(id).split(".")[1]
    if (part === undefined || !/^[0-9]+$/.test(part))
        return null
    const n = Number(part)
    if (n >= 12)
        return null
    return { row: Math.floor(n / 4), digit: String(4 + n % 4) }
}

function optionRow(entries, row) {
    return list(entries).filter(e => {
        const slot = optionSlot(e && e.id)
        return slot !== null && slot.row === row
    })
}

function complete(value, unlockValue) {
    return unlockValue !== undefined && unlockValue !== null && num(value) === Number(unlockValue)
}

// Racing field group: the editable flags that the clear button resets, and the editable flags and
// choice fields with the value "1" that the unlock button sets. A preview brings every record anew
// and the group's lists follow each time: plain loops, no call per record.
function toggles(entries) {
    const all = list(entries)
    const found = []
    for (let i = 0; i < all.length; ++i) {
        const e = all[i]
        if (e && e.editable === true && e.toggle === true)
            found.push(e)
    }
    return found
}

function states(entries) {
    const all = list(entries)
    const found = []
    for (let i = 0; i < all.length; ++i) {
        const e = all[i]
        if (e && e.editable === true && (e.toggle === true || list(e.choiceValues).indexOf("1") >= 0))
            found.push(e)
    }
    return found
}

function allFlags(entries) {
    const all = list(entries)
    for (let i = 0; i < all.length; ++i) {
        if (!(all[i] && all[i].toggle === true))
            return false
    }
    return all.length > 0
}

function usesTimeControl(entry) {
    return !!entry && entry.format === "duration-ms"
}

function timeFieldIds(entries) {
    const all = list(entries)
    const ids = []
    for (let i = 0; i < all.length; ++i) {
        if (usesTimeControl(all[i]))
            ids.push(text(all[i].id))
    }
    return ids
}

// ---- Rhythm contents ----

// Victories per battle as a percentage with the given decimals; "0" of either when no battles.
function winRate(victories, battles, decimals) {
    const b = num(battles)
    const rate = b > 0 ? num(victories) * 100 / b : 0
    return rate.toFixed(decimals) + "%"
}

// The same as a whole percentage, rounded down.
function wholeWinRate(victories, battles) {
    const b = num(battles)
    return (b > 0 ? Math.floor(num(victories) * 100 / b) : 0) + "%"
}

// Whether the editor's record is one the card has (a missing field gives a record without an id).
function hasField(entry) {
    return !!entry && entry.id !== undefined && entry.id !== null
}

// One count of columns from the given width on, another below it.
function columnsFrom(width, threshold, wide, narrow) {
    return (width || 0) >= threshold ? wide : narrow
}

// The upper bound of a counter's spin box: the editor's limit, within the spin box's range.
function counterLimit(limit) {
    return Math.min(largeLimit, num(limit))
}

const abilityIds = ["ability_1", "ability_2", "ability_3", "ability_4", "ability_5"]

// An ability as its controls show it: a whole number from 0 to 100 whatever the record holds.
function abilityValue(stored) {
    return clamp(num(stored), 0, 100)
}

// Whether the growth route holds the ability of this index; no value, or one that is not a
// whole number from 0 to 4, checks none.
function routeChecked(stored, index) {
    const t = text(stored).trim()
    return t !== "" && Number(t) === index
}

function hasSummary(summaries, key) {
    return !!summaries && typeof summaries === "object" && summaries[key] !== undefined && summaries[key] !== null
}

// A figure of the next-level line: the summary's text, or 0 when it is absent or empty.
function summaryFigure(summaries, key) {
    const t = hasSummary(summaries, key) ? text(summaries[key]) : ""
    return t === "" ? "0" : t
}

// The card saves remaining, shown as the core gives it, or an em dash when it gives none.
function savesFigure(summaries) {
    return hasSummary(summaries, "remaining_saves") ? text(summaries.remaining_saves) : "\u2014"
}

// The song groups of an RF5 card by section: title (translated by the caller), group id, the
// prefix of its fields and whether it is the option-row group.
const rf5UnlockGroups = [
    { title: "Hidden options", groupId: "options", prefix: "option.", options: true },
    { title: "Hidden songs", groupId: "secret_normal", prefix: "secret_normal.", options: false },
    { title: "FV charts", groupId: "secret_fv1", prefix: "secret_fv1.", options: false },
    { title: "PRO FV charts", groupId: "secret_fv2", prefix: "secret_fv2.", options: false }
]

const pmBasicIds = ["role", "level", "experience_percent", "title", "title_points", "card_region"]

// The counters of a PM card in table order: field id and caption ("MAX COMBO" is not translated).
function pmCounters(pm2008) {
    return [
        { id: "max_combo", label: "MAX COMBO", translated: false },
        { id: "plays", label: pm2008 ? "Songs played" : "Games played", translated: true },
        { id: "continues", label: "Continue count", translated: true },
        { id: "revivals", label: "Revival count", translated: true },
        { id: "battles", label: "Battles played", translated: true },
        { id: "victories", label: "Battles won", translated: true },
        { id: "win_streak", label: "Consecutive wins", translated: true }
    ]
}

// The unlock groups of a PM1+ or PM2 card: group id, catalogue title and the field of its total.
function pmUnlockGroups(format) {
    if (format === "PM2")
        return [
            { groupId: "song_parts", title: "Hidden song parts", total: "" },
            { groupId: "hidden_parts", title: "HIDDEN", total: "hidden_tiers" },
            { groupId: "speed_parts", title: "SPEED", total: "speed_tiers" },
            { groupId: "cursor_parts", title: "Note appearance parts", total: "" },
            { groupId: "hidden_chart", title: "Hidden charts", total: "" }
        ]
    if (format === "PM1+")
        return [
            { groupId: "costume", title: "Costumes", total: "" },
            { groupId: "hidden_option", title: "HIDDEN", total: "" },
            { groupId: "speed_option", title: "SPEED", total: "" },
            { groupId: "cursor", title: "Note appearance", total: "" },
            { groupId: "hidden_song", title: "Hidden songs", total: "" },
            { groupId: "hidden_mode", title: "Hidden modes", total: "" }
        ]
    return []
}

// An unlock group's summary: the total field's translated label, ": " and its value; empty when
// the group names no total or the card lacks the field.
function groupSummary(totalEntry, translatedLabel, value) {
    if (!hasField(totalEntry))
        return ""
    return text(translatedLabel) + ": " + text(value)
}

// ---- Ability chart ----

function chartRadius(width, height) {
    return Math.min(width, height) * 0.32
}

function axisAngle(index) {
    return -Math.PI / 2 + index * 2 * Math.PI / 5
}

function chartPoint(index, scale, width, height) {
    const r = chartRadius(width, height)
    const a = axisAngle(index)
    return { x: width / 2 + Math.cos(a) * r * scale, y: height / 2 + Math.sin(a) * r * scale }
}

// The axis closest in direction to a press: the largest dot product, the lowest index on a tie.
function pickAxis(x, y, width, height) {
    const cx = width / 2
    const cy = height / 2
    let best = -Infinity
    let chosen = 0
    for (let i = 0; i < 5; ++i) {
        const end = chartPoint(i, 1, width, height)
        const d = (x - cx) * (end.x - cx) + (y - cy) * (end.y - cy)
        if (d > best) {
            best = d
            chosen = i
        }
    }
    return chosen
}

function axisValue(index, x, y, width, height) {
    const r = chartRadius(width, height)
    if (!(r > 0))
        return 0
    const a = axisAngle(index)
    const p = (x - width / 2) * Math.cos(a) + (y - height / 2) * Math.sin(a)
    return clamp(roundHalfUp(p * 100 / r), 0, 100)
}

// The drawn value of an axis: 0 to 100, a missing or NaN entry at 0.
function chartValue(values, index) {
    const v = Number(list(values)[index])
    return isNaN(v) ? 0 : clamp(v, 0, 100)
}

function anyNotEditable(entries) {
    const all = list(entries)
    for (let i = 0; i < all.length; ++i) {
        if (!(all[i] && all[i].editable === true))
            return true
    }
    return false
}

// ---- Racing content ----

const basicSection = "Basic details"

const vehicleGroups = ["Vehicle configuration", "Vehicle tuning", "Performance allocation", "Modification workshop",
                       "Driving controls"]
const playGroups = ["Totals", "Time attack records", "Crash records"]
const vehicleIds = ["03_CarType", "03_Hardness", "04_Tire", "17_N2oType", "04_PlayerSuit", "16_VipCard", "17_WealthGod"]
const groupedPlayPrefixes = ["15_Multi", "16_Multi", "17_Multi", "18_Multi", "19_Multi", "20_Multi", "21_Cup"]
const teamIds = ["01_Region", "05_City", "15_TeamLeader"]

function sectionOf(field) {
    const section = field ? field.section : undefined
    return section === undefined || section === null || section === "" ? basicSection : String(section)
}

function sectionFields(fields, section) {
    const all = list(fields)
    const basic = section === basicSection
    const found = []
    for (let i = 0; i < all.length; ++i) {
        const named = all[i] ? all[i].section : undefined
        if (named === undefined || named === null || named === "" ? basic : String(named) === section)
            found.push(all[i])
    }
    return found
}

// Whether `id` begins with one of `prefixes`. A loop of its own: a closure over `id` would make
// the engine allocate a context for every call of the caller, and a preview groups every field.
function startsWithAny(id, prefixes) {
    for (let i = 0; i < prefixes.length; ++i) {
        if (id.startsWith(prefixes[i]))
            return true
    }
    return false
}

// The group of a field of the selected section; every test is exact, case included.
function groupFor(field, section) {
    const f = field || {}
    const id = f.id === undefined || f.id === null ? "" : String(f.id)
    if (section === "Vehicle setup"
            && (vehicleIds.indexOf(id) >= 0 || id.startsWith("01_Engine.") || id.indexOf("License") >= 0))
        return "Vehicle configuration"
    if (section === "Play records") {
        if (f.format === "duration-ms")
            return "Time attack records"
        if (id.startsWith("crash."))
            return "Crash records"
        if (!startsWithAny(id, groupedPlayPrefixes))
            return "Totals"
    }
    const group = f.group === undefined || f.group === null ? "" : String(f.group)
    return group === "" ? section : group
}

// The section's groups from its fields (sectionFields): `names`, its priority groups that occur, in
// priority order, then the others in the order they are first seen; `entries`, each group's
// fields by name, in field order. One pass, as a preview brings every record anew, and an indexed
// one: a for-of loop makes a result object and two strings per step in this engine.
function sectionGroups(fields, section) {
    const seen = []
    const entries = Object.create(null) // a group may be called "constructor"
    const all = list(fields)
    for (let i = 0; i < all.length; ++i) {
        const f = all[i]
        const name = groupFor(f, section)
        if (entries[name] !== undefined) {
            entries[name].push(f)
        } else {
            entries[name] = [f]
            seen.push(name)
        }
    }
    const priority = section === "Vehicle setup" ? vehicleGroups : section === "Play records" ? playGroups : []
    const names = priority.filter(name => seen.indexOf(name) >= 0).concat(seen.filter(name => priority.indexOf(name) < 0))
    return { names: names, entries: entries }
}

function groupOrder(fields, section) {
    return sectionGroups(sectionFields(fields, section), section).names
}

function groupEntries(fields, section, name) {
    return sectionGroups(sectionFields(fields, section), section).entries[name] || []
}

function groupExpanded(name) {
    return vehicleGroups.indexOf(name) >= 0 || name === "Totals"
}

function groupAllowUnlock(section, name) {
    if (section === "Stages and unlocks")
        return true
    if (section === "Vehicle setup")
        return vehicleGroups.indexOf(name) < 0
    return false
}

// The ids of the basic form's value rows whatever the partner rule says: the fields of the
// section without the team fields on SD3 cards, where the team block shows them.
function formIds(fields, format) {
    return list(fields).filter(f => !(format === "SD3" && isTeamField(f))).map(f => text(f && f.id))
}

// The ids of the form rows that show: those that pass the partner rule.
function basicIds(fields, format, partnerValue) {
    return list(fields).filter(f => visibleBasic(f, format, partnerValue) && !(format === "SD3" && isTeamField(f)))
        .map(f => text(f && f.id))
}

function teamFieldIds(fields) {
    return list(fields).filter(isTeamField).map(f => text(f && f.id))
}

function isTeamField(field) {
    return teamIds.indexOf(text((field || {}).id)) >= 0
}

// Whether a field shows in the basic form: an SD3 card without a partner hides the partner's level
// and experience.
function visibleBasic(field, format, partnerValue) {
    const id = text((field || {}).id)
    if (format !== "SD3" || (id !== "20_PartnerLevel" && id !== "partner_experience"))
        return true
    return Number(partnerValue) > 0
}
