/*
 * Produces, as QML source text, a page object that card-control tests place in their scene.
 * Controls read its draft and rules, and every editing call adds an entry to `calls` before any
 * change to the draft. A value comes from the `values` draft first and from the field record's own
 * `value` second. So setField changes what value(), choiceText() and fieldLimit() answer next,
 * while `fieldsModel` stays as it is until preview() rebuilds it. setGroup, setUnlocks and
 * unlockGroup only log the ids of their entries. record() and preview() assign new arrays, so QML
 * sees each change as a property change.
 */
#pragma once

// A recording stand-in of the card editor page for the card controls' tests: it holds a field
// list, a draft of values by id and the editing switches, answers the value rules the controls
// read, and logs every call that changes the card in `calls` (read with `log()` as JSON).

#include <QByteArray>

// The stand-in as a QML object with the id "editor"; `settings` are members of a JavaScript object
// literal giving the starting `document`, `fieldsModel`, `values`, `textDraft`, `canEditValues`,
// `selectedSection`, `summaries` and `labelDraft`.
inline QByteArray cardEditorStub(const QByteArray &settings = {})
{
    // The settings text is spliced verbatim between braces, so it must be valid object-literal
    // members; empty gives `({ })` and every default. Defaults use `||`, so a falsy setting such
    // as "" falls back too, while canEditValues turns false only when given as false. fieldLimit
    // reads a missing, non-numeric or non-positive maximum as 0, and caps victories by battles
    // outside the SD formats: maximum 99, format "PM2", battles "5" gives 5. setField stores
    // String(v) and logs even when `applies` is false. utf8Size counts UTF-8 bytes ("é" gives 2),
    // and gives Infinity where encodeURIComponent throws.
    return R"qml(
    QtObject {
        id: editor
        readonly property var given: ({ )qml" + settings + R"qml( })
        property var document: given.document || { card: "card-1", format: "SD1" }
        property var fieldsModel: given.fieldsModel || []
        property var values: given.values || {}
        property bool canEdit: true
        property bool canEditValues: given.canEditValues !== false
        property var textDraft: given.textDraft || []
        property string selectedSection: given.selectedSection || "Basic details"
        property var summaries: given.summaries || {}
        property string labelDraft: given.labelDraft || ""
        property string nameDraft: ""
        property bool nameInputValid: true
        property int editGeneration: 0
        readonly property bool rf5: document.format === "RF5"
        readonly property bool pm1plus: document.format === "PM1+"
        readonly property bool pm2: document.format === "PM2"
        readonly property bool pm2008: document.format === "PM2008"
        property var calls: []
        // Whether setField puts the value into the draft (a page may refuse an edit).
        property bool applies: true
        function record(entry) { calls = calls.concat([entry]) }
        function log() { return JSON.stringify(calls) }
        function ids(entries) { return Array.prototype.map.call(entries, e => e.id) }
        // The records by id, the last of a repeated id winning, as the page indexes them.
        readonly property var fieldsById: {
            const index = {}
            for (const f of fieldsModel)
                index[f.id] = f
            return index
        }
        function field(id) {
            return Object.prototype.hasOwnProperty.call(fieldsById, id) ? fieldsById[id] : {}
        }
        function fieldValue(f) {
            if (!f || f.id === undefined)
                return undefined
            return Object.prototype.hasOwnProperty.call(values, f.id) ? values[f.id] : f.value
        }
        // As the page does it: a loop over the records.
        function matching(prefix) {
            const found = []
            for (let i = 0; i < fieldsModel.length; ++i) {
                if (String(fieldsModel[i].id).startsWith(prefix))
                    found.push(fieldsModel[i])
            }
            return found
        }
        function value(id) { const v = fieldValue(field(id)); return v === undefined ? 0 : v }
        function fieldLimit(f) {
            const n = Number(f && f.maximum)
            const limit = isFinite(n) && n > 0 ? n : 0
            return f && f.id === "victories" && !String(document.format).startsWith("SD")
                ? Math.min(limit, Number(value("battles")) || 0) : limit
        }
        function choiceText(id) {
            const f = field(id)
            const i = (f.choiceValues || []).indexOf(String(fieldValue(f)))
            return i >= 0 ? f.choices[i] : "Unknown value (preserved)"
        }
        function unlockValue(f) {
            if (f.toggle === true && Number(f.maximum) === 1)
                return 1
            if (document.format === "PM2" && Number(f.maximum) === 7 && (f.choiceValues || []).indexOf("7") >= 0)
                return 7
            return undefined
        }
        function setField(f, v, preview) {
            record(["setField", f.id, v])
            if (applies && f.id !== undefined) {
                const next = Object.assign({}, values)
                next[f.id] = String(v)
                values = next
            }
        }
        function setGroup(entries, v) { record(["setGroup", ids(entries), v]) }
        function setUnlocks(entries, unlocked) { record(["setUnlocks", ids(entries), unlocked]) }
        function unlockGroup(entries) { record(["unlockGroup", ids(entries)]) }
        function utf8Size(text) {
            try { return unescape(encodeURIComponent(text || "")).length } catch (e) { return Infinity }
        }
        // A preview: new records for the same ids, with the draft's values and the given changes.
        function preview(changes) {
            fieldsModel = fieldsModel.map(f => Object.assign({}, f, { value: fieldValue(f) }, changes || {}))
        }
    }
)qml";
}
