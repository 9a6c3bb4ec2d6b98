/*
 * Checks the card editor's rules module and the name picker's slot rules by evaluating QML
 * expressions and comparing each result with its expected text. rules_data adds one row per case,
 * an expression paired with its expected output. rules imports the module under the alias R and
 * evaluates each expression in a scope that defines the helpers F, S, D and edits along with some
 * sample field lists. S builds a new state object on every call, so no row's edits carry into
 * another row.
 */
#include "kitfixture.h"

#include <QTest>

// The card editor's value and edit rules and the name picker's slot rules, called through QML
// as the page calls them. Card records are written as the client hands them over: every number
// as decimal text.
class tst_CardEditorRules : public QObject
{
    Q_OBJECT
public:
    // QTest's generated main calls a static initMain, when the class has one, before the
    // application object exists, so initKitTestMain runs first.
    static void initMain() { initKitTestMain(); }

private slots:
    // QTest runs rules once for each row added here, with that row's two columns.
    void rules_data();
    void rules();
};

namespace {

// S(format, fields, more): an editor state over `fields` as saved, with `more` merged over it.
// D(result): the draft a recording function returned, as {changes, order, ops}.
// F(id, value, more): a field record.
const QByteArray kScope = R"(
    function F(id, value, more) {
        return Object.assign({ id: id, value: String(value), maximum: '100', editable: true }, more || {})
    }
    function S(format, fields, more) {
        const s = { format: format, fieldsModel: fields, changes: {}, editOrder: [], racingOperations: [],
                    previewEdits: null, previewValues: {}, summaries: {}, canEditValues: true,
                    racingPreviewCurrent: false, pendingRacingValues: {} }
        s.fieldsById = R.indexFields(fields)
        s.originalFieldsById = R.indexFields(fields)
        return Object.assign(s, more || {})
    }
    function D(d) {
        return d === null ? null : { changes: d.changes, order: d.editOrder, ops: d.racingOperations }
    }
    function edits(d) {
        return d === null ? null : R.fieldDraft(Object.assign({ format: '' }, { changes: d.changes, editOrder: d.editOrder }))
                                       .fields.map(f => f.id + '=' + f.value).join(' ')
    }
    const rf5 = [F('level', 10, { maximum: '50' }), F('experience_percent', 40), F('plays', 7, { maximum: '65535' })]
    const pm1 = [F('level', 10, { maximum: '50' }), F('experience_percent', 40)]
    const pm2008 = [F('level', 10, { maximum: '50' }), F('experience_percent', 40, { maximum: '100' }), F('title', 3)]
    const counters = [F('battles', 9, { maximum: '65535' }), F('victories', 7, { maximum: '65535' }),
                      F('continues', 0, { maximum: '65535' })]
)";

// Adds one row under name. The two values are streamed in the same order as the columns declared
// in rules_data; QFETCH would read mismatched data if that order changed.
void row(const char *name, const char *expression, const char *result)
{
    QTest::newRow(name) << QByteArray(expression) << QByteArray(result);
}

} // namespace

void tst_CardEditorRules::rules_data()
{
    // The column names must match the QFETCH names in rules.
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("result");

    // Reading values: saved, draft, preview.
    row("index: a later id wins", "R.indexFields([F('a', 1), F('a', 2), {value:'3'}]).a.value", "\"2\"");
    // A missing field reads as the number 0, while a record that lacks a value reads as the text
    // "0", as the next rows show.
    row("value: missing field reads 0", "R.value(S('X', []), 'nope')", "0");
    row("value: empty record gives nothing", "R.fieldValue(S('X', []), {})", "undefined");
    row("value: record without a value reads 0", "R.fieldValue(S('X', [{id:'a'}]), {id:'a'})", "\"0\"");
    // The value is above 2^53, so a JavaScript double could not hold it exactly; keeping it as
    // text preserves every digit.
    row("value: twenty digits stay text", "R.value(S('X', [F('a', '18446744073709551615')]), 'a')",
        "\"18446744073709551615\"");
    row("value: draft over saved", "R.value(S('X', [F('a', 1)], {changes:{a:'5'}}), 'a')", "\"5\"");
    // b has neither a draft nor a preview edit, so its draft and preview edit agree and the
    // preview's 9 is shown.
    row("value: preview of the same draft", "R.value(S('X', [F('a', 1), F('b', 2)], {changes:{a:'5'}, previewEdits:{a:'5'}, "
                                            "previewValues:{a:'5', b:'9'}}), 'b')", "\"9\"");
    // The draft 6 differs from the preview edit 5, so the preview is stale for this field and the
    // draft wins.
    row("value: draft newer than the preview", "R.value(S('X', [F('a', 1)], {changes:{a:'6'}, previewEdits:{a:'5'}, "
                                               "previewValues:{a:'5'}}), 'a')", "\"6\"");
    // The draft for a is now absent while the preview edit was 5; they disagree, so the saved 1
    // shows instead of the preview's 5.
    row("value: change removed since the preview shows saved",
        "R.value(S('X', [F('a', 1)], {changes:{}, previewEdits:{a:'5'}, previewValues:{a:'5'}}), 'a')", "\"1\"");
    // A level entered again with a reset experience must not show the earlier level-up.
    row("value: derived progress guard",
        "(() => { const s = S('RF5', rf5, {changes:{level:'12', experience_percent:'0'}, "
        "previewEdits:{level:'12', experience_percent:'90'}, previewValues:{level:'13', experience_percent:'5'}}); "
        "return [R.value(s, 'level'), R.value(s, 'experience_percent'), R.value(s, 'plays')] })()",
        "[\"12\",\"0\",\"7\"]");
    // The level's draft and preview edit are both 12 and no other field in the group differs, so
    // the preview's level-up to 13 is shown. Contrast the row above, where the experience mismatch
    // (0 against 90) hides it.
    row("value: derived progress shown when the group matches",
        "R.value(S('RF5', rf5, {changes:{level:'12'}, previewEdits:{level:'12'}, previewValues:{level:'13'}}), 'level')",
        "\"13\"");
    // The draft level 12 differs from the preview edit 11, so on PM2008 the preview title 9 is
    // withheld and the saved title 3 is shown.
    row("value: PM2008 title is guarded with the level",
        "R.value(S('PM2008', pm2008, {changes:{level:'12'}, previewEdits:{level:'11'}, previewValues:{title:'9'}}), 'title')",
        "\"3\"");
    // The extra b in the preview edits does not block the preview here. The level's own draft and
    // preview edit agree, so the preview's 3 is shown.
    row("value: the guard is for rhythm cards only",
        "R.value(S('X', [F('level', 1)], {changes:{level:'2'}, previewEdits:{level:'2', b:'1'}, previewValues:{level:'3'}}), 'level')",
        "\"3\"");
    // On SD formats a current preview (4) outranks a pending operation value (3).
    row("value: racing, current preview",
        "R.value(S('SD1', [F('a', 1)], {racingPreviewCurrent:true, previewValues:{a:'4'}, pendingRacingValues:{a:'3'}}), 'a')",
        "\"4\"");
    // Without a current preview, the pending operation's 3 wins over the older preview's 4.
    row("value: racing, pending operation",
        "R.value(S('SD1', [F('a', 1)], {previewValues:{a:'4'}, pendingRacingValues:{a:'3'}}), 'a')", "\"3\"");
    // With no pending value, even an older preview's 4 is shown over the saved 1.
    row("value: racing, older preview", "R.value(S('SD1', [F('a', 1)], {previewValues:{a:'4'}}), 'a')", "\"4\"");
    // A preview brings every record anew; equal ones are the records already shown.
    row("share: equal records are the earlier ones, changed and new ones are not",
        "(() => { const a = F('a', 1, { choices: ['x', 'y'] }), b = F('b', 2), c = F('c', 3); "
        "const next = R.shareEntries([a, b, c, {value:'9'}], [F('a', 1, { choices: ['x', 'y'] }), F('b', 5), "
        "F('c', 3, { help: 'h' }), F('d', 4), {value:'9'}]); "
        "return [next[0] === a, next[1] === b, next[2] === c, next[3].id, next[4].value, next.length] })()",
        "[true,false,false,\"d\",\"9\",5]");
    // Both keys hold undefined, yet the key sets differ, so a counts as changed. The choices list
    // changing from x to y also makes b a change.
    row("share: a key missing on one side or a changed list is a change",
        "(() => { const a = { id: 'a', value: '1', extra: undefined }, b = F('b', 1, { choices: ['x'] }); "
        "const next = R.shareEntries([a, b], [{ id: 'a', value: '1', other: undefined }, F('b', 1, { choices: ['y'] })]); "
        "return [next[0] === a, next[1] === b] })()",
        "[false,false]");
    // A null earlier list yields the new list as given (length 1). A null new list yields nothing.
    // With repeated earlier ids the value follows the new record, "2".
    row("share: nothing earlier, repeated ids and bad input", "[R.shareEntries(null, [F('a', 1)]).length, "
        "R.shareEntries([F('a', 1)], null).length, R.shareEntries([F('a', 1), F('a', 2)], [F('a', 2)])[0].value]",
        "[1,0,\"2\"]");
    // A preview handed on as its changed records and their positions.
    row("records: replaced at their positions, the others kept",
        "(() => { const a = F('a', 1), b = F('b', 2), c = F('c', 3); "
        "const next = R.withRecords([a, b, c], [F('c', 7), F('a', 5)], [2, 0]); "
        "return [next[0].value, next[1] === b, next[2].value, next.length, R.withRecords([a], [], []).length] })()",
        "[\"5\",true,\"7\",3,1]");
    // Each of the five calls breaks one rule: position 1 is outside a one-record list; the record
    // at 0 has id b, not a; '0.5' is not a whole position; one record is paired with no positions;
    // and the records have no id. Each call returns null.
    row("records: a position outside, of another id or not whole, or counts apart, takes nothing",
        "[R.withRecords([F('a', 1)], [F('a', 2)], [1]), R.withRecords([F('a', 1)], [F('b', 2)], [0]), "
        "R.withRecords([F('a', 1)], [F('a', 2)], ['0.5']), R.withRecords([F('a', 1)], [F('a', 2)], []), "
        "R.withRecords([{value: '1'}], [{value: '2'}], [0])]",
        "[null,null,null,null,null]");
    // The index and outline the page keeps across previews, and the values of a preview.
    row("follow: a noted replacement updates the index in place, the outline stays",
        "(() => { const before = [F('a', 1, {section:'S'}), F('b', 2, {section:'S'})]; "
        "const cache = { fields: null, index: {}, outline: [], generation: 0, change: null }; "
        "const first = R.followFields(cache, before); const generation = cache.generation; "
        "const after = R.withRecords(before, [F('b', 5, {section:'S'})], [1]); "
        "cache.change = R.replacement(before, after, [1]); const second = R.followFields(cache, after); "
        "return [second === first, second.b.value, cache.outline === before, cache.generation === generation, "
        "cache.change] })()",
        "[true,\"5\",true,true,null]");
    // Moving b from section S to T replaces the outline with the new list and raises the
    // generation from 1 to 2. The noted change does not describe the list [c], so the index is
    // rebuilt with only c and the generation reaches 3.
    row("follow: a new section or an unnoted list gives a new outline and index",
        "(() => { const before = [F('a', 1), F('b', 2, {section:'S'})]; "
        "const cache = { fields: null, index: {}, outline: [], generation: 0, change: null }; "
        "const first = R.followFields(cache, before); "
        "const after = R.withRecords(before, [F('b', 2, {section:'T'})], [1]); "
        "cache.change = R.replacement(before, after, [1]); R.followFields(cache, after); "
        "const moved = [cache.outline === after, cache.generation]; "
        "cache.change = R.replacement(before, after, [1]); const other = [F('c', 3)]; "
        "const index = R.followFields(cache, other); "
        "return moved.concat([index === first, Object.keys(index), cache.outline === other, cache.generation]) })()",
        "[true,2,false,[\"c\"],true,3]");
    // The index already maps a to the later a2, so replacing a1 at position 0 leaves the index and
    // the value "2" untouched.
    row("follow: a replaced record hidden by a later one of its id changes nothing",
        "(() => { const a1 = F('a', 1), a2 = F('a', 2); const before = [a1, a2]; "
        "const cache = { fields: null, index: {}, outline: [], generation: 0, change: null }; "
        "const index = R.followFields(cache, before); const after = R.withRecords(before, [F('a', 9)], [0]); "
        "const change = R.replacement(before, after, [0]); "
        "const values = R.replacedValues(R.recordValues(before), index, change); "
        "cache.change = change; R.followFields(cache, after); return [index.a === a2, values.a] })()",
        "[true,\"2\"]");
    // Records without an id and null entries are skipped. A record without a value gives "", and
    // the numeric id 7 becomes the key "7". The replaced values equal a fresh read of the new
    // list.
    row("values: text by id, a replacement changes only its records",
        "(() => { const before = [F('a', 1), {id:'b'}, {value:'3'}, null, F(7, 0)]; "
        "const values = R.recordValues(before); const after = R.withRecords(before, [F('b', 4)], [1]); "
        "const next = R.replacedValues(values, R.indexFields(before), R.replacement(before, after, [1])); "
        "return [values, next, R.recordValues(after)] })()",
        "[{\"7\":\"0\",\"a\":\"1\",\"b\":\"\"},{\"7\":\"0\",\"a\":\"1\",\"b\":\"4\"},"
        "{\"7\":\"0\",\"a\":\"1\",\"b\":\"4\"}]");
    // Matching is by id prefix. t is left out, and s.2 stays ahead of s.1 as in the model.
    row("matching keeps model order", "R.matching(S('X', [F('s.2', 0), F('t', 0), F('s.1', 0)]), 's.').map(f => f.id)",
        "[\"s.2\",\"s.1\"]");

    // Durations.
    row("duration: shown", "['65000', '599999', '600000', '0'].map(v => R.displayValue(S('X', []), "
                           "F('t', v, {format:'duration-ms'})))",
        "[\"1:05.000\",\"9:59.999\",\"10:00.000\",\"0:00.000\"]");
    // Without the duration-ms format the raw milliseconds are shown unchanged.
    row("duration: a plain field shows its value", "R.displayValue(S('X', []), F('t', '65000'))", "\"65000\"");
    // '1:05.000' gives 65 × 1000 = 65000 and '10:00.000' gives 600000. Seconds of 60, a missing
    // minute or second field, and two-digit milliseconds are all rejected as null. Accepted times
    // come back as numbers, not text.
    row("duration: typed", "['1:05.000', '10:00.000', '1:60.000', '1:0', ':05.000', '1:05.00'].map(t => "
                           "R.editValue({id:'t', format:'duration-ms'}, t))",
        "[65000,600000,null,null,null,null]");
    // 6000000 ms is 100 minutes, so the minute part is not capped at two digits and the shown text
    // still parses back.
    row("duration: every shown time types back", "R.editValue({id:'t', format:'duration-ms'}, "
                                                "R.displayValue(S('X', []), F('t', '6000000', {format:'duration-ms'})))",
        "6000000");
    // Fields without a special format keep the typed text, including the empty string.
    row("typed number kept as text, empty included", "[R.editValue({id:'a'}, '42'), R.editValue({id:'a'}, '')]",
        "[\"42\",\"\"]");

    // Choices, sections and limits.
    row("choice: found", "R.choiceIndex(S('X', [F('c', 2, {choices:['A','B'], choiceValues:['1','2']})]), 'c')", "1");
    // 9 is not among the choice values, so there is no index.
    row("choice: unknown value", "R.choiceIndex(S('X', [F('c', 9, {choices:['A'], choiceValues:['1']})]), 'c')", "-1");
    // A field without choices and a field missing from the card both give -1.
    row("choice: no choices, no field", "[R.choiceIndex(S('X', [F('c', 1)]), 'c'), R.choiceIndex(S('X', []), 'c')]",
        "[-1,-1]");
    // The key depends on the format. Basic details maps to player on RF5 and SD3 but to nothing on
    // X, and Abilities has a key on RF5 but not on PM2.
    row("section titles", "[R.sectionTitleKey('RF5', 'Basic details'), R.sectionTitleKey('SD3', 'Basic details'), "
                          "R.sectionTitleKey('X', 'Basic details'), R.sectionTitleKey('RF5', 'Abilities'), "
                          "R.sectionTitleKey('PM2', 'Abilities'), R.sectionTitleKey('RF5', 'Stages and unlocks')]",
        "[\"player\",\"player\",\"\",\"abilities\",\"\",\"hidden\"]");
    // The maximum text '77' becomes the number 77; a record without a maximum gives 0.
    row("limit: maximum", "[R.fieldLimit(S('X', []), F('a', 0, {maximum:'77'})), R.fieldLimit(S('X', []), {id:'a'})]",
        "[77,0]");
    // On PM2 the victories limit is the battles value 9; on X it stays at its own maximum of
    // 65535.
    row("limit: victories by battles on rhythm cards",
        "[R.fieldLimit(S('PM2', counters), counters[1]), R.fieldLimit(S('X', counters), counters[1])]", "[9,65535]");

    // putChange.
    row("put: a saved value alone is dropped",
        "(() => { const n = {a:'5'}, o = ['a']; R.putChange(S('X', [F('a', 1)]), n, o, F('a', 0), '1'); return [n, o] })()",
        "[{},[]]");
    // Because b is also changed, a is kept as an explicit "1" (the number 1 is stored as text) and
    // moves to the end of the order, giving b then a.
    row("put: a saved value with another change is explicit",
        "(() => { const n = {a:'5', b:'2'}, o = ['a', 'b']; R.putChange(S('X', [F('a', 1), F('b', 1)]), n, o, F('a', 0), 1); "
        "return [n.a, n.b, o] })()", "[\"1\",\"2\",[\"b\",\"a\"]]");
    // An id absent from the card is still recorded, even with the value 0.
    row("put: a field not on the card is recorded",
        "(() => { const n = {}, o = []; R.putChange(S('X', []), n, o, F('z', 0), 0); return [n, o] })()",
        "[{\"z\":\"0\"},[\"z\"]]");
    // A record without an id leaves both the changes and the order untouched.
    row("put: no id records nothing", "(() => { const n = {}, o = []; R.putChange(S('X', []), n, o, {}, 3); return [n, o] })()",
        "[{},[]]");
    // Setting 4 and then the saved 1 removes the change, leaving no changes, no order and no
    // operations.
    row("setField: back to saved leaves the draft empty",
        "(() => { const s = S('X', [F('a', 1)]); const d = R.setField(s, F('a', 1), 4); "
        "return D(R.setField(Object.assign(s, {changes: d.changes, editOrder: d.editOrder}), F('a', 1), 1)) })()",
        "{\"changes\":{},\"order\":[],\"ops\":[]}");
    // settled is true only when every change equals its saved value. An unknown field and any SD
    // format give false even when the values match.
    row("settled: every change equals its saved value",
        "[R.settled(S('X', [F('a', 1), F('b', 2)]), {a:'1', b:'2'}), R.settled(S('X', [F('a', 1)]), {a:'2'}), "
        "R.settled(S('X', []), {a:'1'}), R.settled(S('SD1', [F('a', 1)]), {a:'1'})]",
        "[true,false,false,false]");

    // Branch B: RF5 progress.
    row("RF5: level records level, plays, experience 0",
        "edits(R.setField(S('RF5', rf5), rf5[0], 12))", "\"level=12 plays=7 experience_percent=0\"");
    // '10' equals the saved level 10, so no draft is produced.
    row("RF5: same level records nothing", "R.setField(S('RF5', rf5), rf5[0], '10')", "null");
    // Returning the level to 10 drops the level change but keeps the experience reset to 0.
    row("RF5: level back to saved keeps experience 0",
        "edits(R.setField(S('RF5', rf5, {changes:{level:'12', experience_percent:'0'}, editOrder:['level', 'experience_percent']}), "
        "rf5[0], 10))", "\"experience_percent=0\"");
    // At level 0 an experience edit produces no draft.
    row("RF5: experience at level 0 does nothing",
        "R.setField(S('RF5', rf5, {changes:{level:'0'}, editOrder:['level']}), rf5[1], 50)", "null");
    // The level 50 equals the level's maximum of 50, so an experience edit produces no draft.
    row("RF5: experience at the maximum level does nothing",
        "R.setField(S('RF5', rf5, {changes:{level:'50'}, editOrder:['level']}), rf5[1], 50)", "null");
    // 140.6 rounds to 141 and is then held to 100.
    row("RF5: experience rounded and held to 100", "edits(R.setField(S('RF5', rf5), rf5[1], 140.6))",
        "\"experience_percent=100\"");
    // The level is unchanged and dropped; with the plays pending the experience is set explicitly.
    row("RF5: plays held to the maximum", "edits(R.setField(S('RF5', rf5), rf5[2], 70000))",
        "\"plays=65535 experience_percent=40\"");

    // Branch C: PM1+.
    row("PM1+: below level 28 the experience is recorded", "edits(R.setField(S('PM1+', pm1), pm1[0], 27))",
        "\"level=27 experience_percent=0\"");
    // At 27 the experience reset is recorded; from 28 only the level is recorded.
    row("PM1+: from level 28 it is not", "edits(R.setField(S('PM1+', pm1), pm1[0], 28))", "\"level=28\"");
    // 55.5 rounds up to 56.
    row("PM1+: experience edit", "edits(R.setField(S('PM1+', pm1), pm1[1], 55.5))", "\"experience_percent=56\"");

    // Branch D: PM2008 ranks.
    row("PM2008: level with a rank records the title",
        "edits(R.setField(S('PM2008', pm2008, {summaries:{'rank_for_level.12':'5'}}), pm2008[0], 12))",
        "\"level=12 experience_percent=0 title=5\"");
    // At level 36 the rank 8 still gives the title, but no experience reset is recorded.
    row("PM2008: from level 36 no experience",
        "edits(R.setField(S('PM2008', pm2008, {summaries:{'rank_for_level.36':'8'}}), pm2008[0], 36))",
        "\"level=36 title=8\"");
    // A full 100 percent records no title.
    row("PM2008: experience 100 records no title",
        "edits(R.setField(S('PM2008', pm2008, {summaries:{'rank_for_level.10':'4'}}), pm2008[1], 100))",
        "\"experience_percent=100\"");
    // Below 100 the title comes from the rank for the current level 10, which is 4.
    row("PM2008: experience below 100 records the title",
        "edits(R.setField(S('PM2008', pm2008, {summaries:{'rank_for_level.10':'4'}}), pm2008[1], 99))",
        "\"experience_percent=99 title=4\"");
    // With no rank summary for the level, only the level itself is recorded.
    row("PM2008: without ranks, plain fields", "edits(R.setField(S('PM2008', pm2008), pm2008[0], 12))", "\"level=12\"");
    // The empty preview edits match the empty draft, so the preview's level 11 is recorded first,
    // followed by the experience of 20.
    row("PM2008: experience after a preview's level-up records that level first",
        "edits(R.setField(S('PM2008', pm2008, {previewEdits:{}, previewValues:{level:'11'}}), pm2008[1], 20))",
        "\"level=11 experience_percent=20\"");

    // Branch E: counters and the rest.
    row("counter held to its maximum", "edits(R.setField(S('PM2', counters), counters[2], 70000))", "\"continues=65535\"");
    // 3.9 is cut to 3. -4 is raised to 0, which equals the saved 0, so nothing is recorded.
    row("counter cut to a whole number, not below 0",
        "[edits(R.setField(S('PM2', counters), counters[2], 3.9)), edits(R.setField(S('PM2', counters), counters[2], -4))]",
        "[\"continues=3\",\"\"]");
    // Victories of 30 are held to the battles value 9.
    row("victories held to battles", "edits(R.setField(S('RF5', counters), counters[1], 30))", "\"victories=9\"");
    // Lowering battles to 5 below the 7 victories also records victories lowered to 5, listed
    // after battles.
    row("fewer battles than victories records victories after",
        "edits(R.setField(S('PM2008', counters), counters[0], 5))", "\"battles=5 victories=5\"");
    // On X the maximum of 65535 is not applied, so 70000 is kept.
    row("not a counter on other formats", "edits(R.setField(S('X', counters), counters[2], 70000))", "\"continues=70000\"");
    // A record without an id gives no draft.
    row("no id, no edit", "R.setField(S('X', []), {}, 3)", "null");

    // Branch A: racing operations, never merged.
    row("racing: two edits, two operations",
        "(() => { const s = S('SD1', [F('a', 1)]); const d = R.setField(s, F('a', 1), 2); "
        "const e = R.setField(Object.assign(s, {changes:d.changes, racingOperations:d.racingOperations, canEditValues:false}), "
        "F('a', 1), 3); return R.fieldDraft(Object.assign(s, {racingOperations:e.racingOperations})) })()",
        "{\"fields\":[{\"id\":\"a\",\"value\":\"2\"},{\"id\":\"a\",\"value\":\"3\"}]}");
    // While values are editable, writing the saved 1 adds no operation.
    row("racing: unchanged value skipped while values are editable", "R.setField(S('SD2', [F('a', 1)]), F('a', 1), '1')", "null");
    // With canEditValues false, even an unchanged value becomes an operation.
    row("racing: unchanged value recorded while a preview is outstanding",
        "D(R.setField(S('SD2', [F('a', 1)], {canEditValues:false}), F('a', 1), '1')).ops", "[{\"id\":\"a\",\"value\":\"1\"}]");
    // 20.7 is held to the battles value 9 and recorded as text.
    row("racing: victories held to battles",
        "D(R.setField(S('SD3', counters), counters[1], 20.7)).ops", "[{\"id\":\"victories\",\"value\":\"9\"}]");
    // 99999 is held to the maximum 65535 and -2 is raised to 0.
    row("racing: battles held to maximum and 0",
        "[D(R.setField(S('SD3', counters), counters[0], 99999)).ops[0].value, D(R.setField(S('SD3', counters), counters[0], -2)).ops[0].value]",
        "[\"65535\",\"0\"]");
    // The result lists b before a. String keys keep insertion order, so the operation at position
    // 0 was not taken, reading starts at 1, and the later a, 3, wins.
    row("racing: pending values, later wins",
        "R.pendingValues([{id:'a', value:'1'}, {id:'b', value:'2'}, {id:'a', value:'3'}], 1)", "{\"b\":\"2\",\"a\":\"3\"}");

    // Group edits.
    const char *group = "[F('u.0', 0, {toggle:true, maximum:'1'}), F('u.1', 1, {toggle:true, maximum:'1'}), "
                        "F('u.2', 0, {toggle:true, maximum:'1', editable:false}), F('u.3', 0, {maximum:'7', choiceValues:['0','7']})]";
    // u.0 and u.3 are editable and zero, so both become 1. u.1 is already 1, and u.2 is not
    // editable.
    QTest::newRow("unlockGroup: editable zeros become 1")
        << "(g => edits(R.unlockGroup(S('X', g), g)))(" + QByteArray(group) + ")" << QByteArray("\"u.0=1 u.3=1\"");
    // On SD1 the same two unlocks become operations, in list order.
    QTest::newRow("unlockGroup: racing operations")
        << "(g => D(R.unlockGroup(S('SD1', g), g)).ops.map(o => o.id))(" + QByteArray(group) + ")"
        << QByteArray("[\"u.0\",\"u.3\"]");
    // Only toggles change. Setting 1 affects u.0 and setting 0 affects u.1. u.2 is not editable
    // and u.3 is not a toggle.
    QTest::newRow("setGroup: toggles only")
        << "(g => [edits(R.setGroup(S('X', g), g, 1)), edits(R.setGroup(S('X', g), g, 0))])(" + QByteArray(group) + ")"
        << QByteArray("[\"u.0=1\",\"u.1=0\"]");
    // On PM2 a toggle unlocks to 1. u.3, whose last choice value is 7, unlocks to 7. The same
    // field on PM1+, choice values that do not reach the maximum, and an empty record all give
    // null.
    QTest::newRow("unlockValue")
        << "(g => [R.unlockValue('PM2', g[0]), R.unlockValue('PM2', g[3]), R.unlockValue('PM1+', g[3]), "
           "R.unlockValue('PM2', F('x', 0, {maximum:'7', choiceValues:['0','1']})), R.unlockValue('PM2', {})])("
               + QByteArray(group) + ")"
        << QByteArray("[1,7,null,null,null]");
    // Locking changes only u.1, because u.3 is already 0.
    QTest::newRow("setUnlocks: PM2 fragments to 7, then cleared")
        << "(g => [edits(R.setUnlocks(S('PM2', g), g, true)), edits(R.setUnlocks(S('PM2', g), g, false))])("
               + QByteArray(group) + ")"
        << QByteArray("[\"u.0=1 u.3=7\",\"u.1=0\"]");
    // When every field already has its unlock value, the result is null rather than an empty
    // draft.
    row("setUnlocks: nothing to change gives null",
        "R.setUnlocks(S('PM2', [F('u', 1, {toggle:true, maximum:'1'})]), [F('u', 1, {toggle:true, maximum:'1'})], true)", "null");
    // The text 'true' does not count as editable.
    row("setUnlocks: editable must be exactly true",
        "R.setUnlocks(S('PM2', [F('u', 0, {toggle:true, maximum:'1', editable:'true'})]), "
        "[F('u', 0, {toggle:true, maximum:'1', editable:'true'})], true)", "null");

    // utf8Size.
    row("utf8Size", "['', 'abc', 'é', '中文', '\\ud83d\\ude00', undefined].map(R.utf8Size)", "[0,3,2,6,4,0]");
    // A high surrogate at the end, a low surrogate at the start, and a high surrogate followed by
    // a plain letter each give Infinity.
    row("utf8Size: a lone surrogate is infinite",
        "[R.utf8Size('a\\ud83d'), R.utf8Size('\\ude00b'), R.utf8Size('\\ud83dx')].map(n => n === Infinity)", "[true,true,true]");

    // Sections, header and name validity.
    row("sections: RF5", "R.sections('RF5', [])", "[\"Basic details\",\"Abilities\",\"Stages and unlocks\",\"Play records\"]");
    // On PM2, Stages and unlocks is not listed when no field belongs to it.
    row("sections: PM2 without stages", "R.sections('PM2', [F('a', 0, {section:'Play records'})])",
        "[\"Basic details\",\"Play records\"]");
    // SD sections follow a fixed order, with Vehicle setup before Play records, even though the
    // Play records field comes first.
    row("sections: racing by its fields", "R.sections('SD1', [F('a', 0, {section:'Play records'}), F('b', 0, {section:'Vehicle setup'})])",
        "[\"Basic details\",\"Vehicle setup\",\"Play records\"]");
    // b has no section and counts as Basic details. d's empty section adds no entry of its own.
    row("sections: generic in order of first field",
        "R.sections('X', [F('a', 0, {section:'Z'}), F('b', 0), F('c', 0, {section:'Z'}), F('d', 0, {section:''})])",
        "[\"Z\",\"Basic details\"]");
    row("sections: generic empty", "R.sections('X', [])", "[]");
    row("experience: rhythm", "R.experiencePercent(S('RF5', rf5))", "40");
    // A driver experience of 50 out of a maximum of 200 gives 25 percent.
    row("experience: racing of maximum",
        "R.experiencePercent(S('SD1', [F('driver_level', 3), F('driver_experience', 50, {maximum:'200'})]))", "25");
    // Without an experience field, or with a maximum of 0, the percentage is 100.
    row("experience: racing without experience or with maximum 0",
        "[R.experiencePercent(S('SD3', [F('02_PlayerLevel', 3)])), "
        "R.experiencePercent(S('SD1', [F('driver_level', 3), F('driver_experience', 50, {maximum:'0'})]))]", "[100,100]");
    // With no level field the percentage is 0.
    row("experience: no level", "R.experiencePercent(S('X', [F('player_experience', 50)]))", "0");
    // On SD3, 15 ASCII letters are accepted and 16 are not. Five CJK characters, 15 UTF-8 bytes,
    // are accepted and six, 18 bytes, are not, so the limit follows bytes rather than characters.
    row("nameValid",
        "[R.nameValid({format:'SD3'}, '', ['abcdefghijklmno'], true), R.nameValid({format:'SD3'}, '', ['abcdefghijklmnop'], true), "
        "R.nameValid({format:'SD3'}, '', ['中文中文中'], true), R.nameValid({format:'SD3'}, '', ['中文中文中文'], true), "
        "R.nameValid({}, '', [], false), R.nameValid({nameSupported:true, playerName:'AB'}, '', [], true), "
        "R.nameValid({nameSupported:true, playerName:''}, '', [], true)]",
        "[true,false,true,false,false,false,true]");
    // When the label, player name and texts equal the given ones, only the fields are included.
    // When they differ, all three are added.
    row("save draft: label, name and texts only when changed",
        "[R.saveDraft(S('X', [F('a', 1)], {changes:{a:'2'}, editOrder:['a']}), {label:'L', playerName:'P', texts:['x']}, 'L', 'P', ['x']), "
        "R.saveDraft(S('X', []), {label:'L', texts:['x']}, 'M', 'Q', ['y'])]",
        "[{\"fields\":[{\"id\":\"a\",\"value\":\"2\"}]},{\"fields\":[],\"label\":\"M\",\"playerName\":\"Q\",\"texts\":[\"y\"]}]");
    // a is in the edit order but has no change, so it is left out.
    row("field draft skips ids without a change",
        "R.fieldDraft(S('X', [], {changes:{b:'2'}, editOrder:['a', 'b']}))", "{\"fields\":[{\"id\":\"b\",\"value\":\"2\"}]}");
    // 500 in 800 with a 400 view is held to 800 - 400 = 400. 500 in 2000 is already in range.
    // Content of 100, shorter than the view, gives 0.
    row("scroll clamped", "[R.clampedScroll(500, 800, 400), R.clampedScroll(500, 2000, 400), R.clampedScroll(50, 100, 400)]",
        "[400,500,0]");

    // The name picker (four slots; 43 glyphs; an empty original).
    row("name: end and known", "[R.nameEnd([0, 1, 255, 255]), R.nameEnd([0, 1, 2, 3]), R.nameEnd([]), "
                               "R.nameKnown([0, 60, 255, 255], 43), R.nameKnown([0, 1, 255, 99], 43), R.nameKnown([], 0)]",
        "[2,4,0,false,true,true]");
    // Glyphs after the first 255 are ignored, so only A and B are shown.
    row("name: text of the glyphs before the end", "R.nameText([0, 1, 255, 2], ['A', 'B', 'C'])", "\"AB\"");
    // Choosing at the end position 2 appends 5 and moves the end to 3.
    row("name: choose appends and moves the end", "R.chooseGlyph([0, 1, 255, 255], 2, 5)", "{\"indices\":[0,1,5,255],\"position\":3}");
    // Once all four slots are full the position stays at 3, and the next choice replaces the last
    // glyph.
    row("name: choose fills the last slot without an end",
        "(() => { let n = {indices:[255, 255, 255, 255], position:0}; for (const g of [0, 1, 2, 3]) n = R.chooseGlyph(n.indices, n.position, g); "
        "return [n, R.chooseGlyph(n.indices, n.position, 9)] })()",
        "[{\"indices\":[0,1,2,3],\"position\":3},{\"indices\":[0,1,2,9],\"position\":3}]");
    // Choosing inside the name replaces that glyph and moves the position to the next slot.
    row("name: choose inside replaces", "R.chooseGlyph([0, 1, 255, 255], 0, 7)", "{\"indices\":[7,1,255,255],\"position\":1}");
    // Position 2 lies past the end at 1, and a name with no slots cannot take a glyph, so both
    // give null.
    row("name: choose beyond the end does nothing", "[R.chooseGlyph([0, 255, 255, 255], 2, 7), R.chooseGlyph([], 0, 1)]",
        "[null,null]");
    // Appending at 1 also clears the stale 7 to 255, so the name ends right after the new glyph.
    row("name: appending writes 255 over a stale slot", "R.chooseGlyph([0, 255, 7, 255], 1, 3)",
        "{\"indices\":[0,3,255,255],\"position\":2}");
    // Erasing on the first empty slot removes the glyph before it and steps back to 1.
    row("name: erase on the first empty slot removes the last glyph", "R.eraseGlyph([0, 1, 255, 255], 2)",
        "{\"indices\":[0,255,255,255],\"position\":1}");
    // Erasing inside the name shifts the later glyphs left and fills the freed last slot with 255.
    row("name: erase inside closes the gap", "R.eraseGlyph([0, 1, 2, 255], 0)", "{\"indices\":[1,2,255,255],\"position\":0}");
    // In a full name the last glyph becomes 255 and the position stays at 3.
    row("name: erase a full name", "R.eraseGlyph([0, 1, 2, 3], 3)", "{\"indices\":[0,1,2,255],\"position\":3}");
    // With no glyph to erase, the result is null.
    row("name: erase an empty name", "[R.eraseGlyph([255, 255], 0), R.eraseGlyph([], 0)]", "[null,null]");
}

// Each row's expression is evaluated with the module bound to R and the helpers from kScope in
// reach. Its output text must match the expected column byte for byte, so key order and quoting
// count.
void tst_CardEditorRules::rules()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, result);
    QCOMPARE(scriptJson("import \"qrc:/qt/qml/Orvanel/ui/cards/CardEditorRules.js\" as R", expression, kScope), result);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(tst_CardEditorRules)
#include "tst_cardeditorrules.moc"
