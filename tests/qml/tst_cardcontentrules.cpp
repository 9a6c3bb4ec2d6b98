/*
 * Runs the JavaScript rules module behind the card controls in a QML engine, one expression per
 * data row, and compares the result, written as text, with the expected text. rules_data builds
 * each expression as a string through the helpers row, follow, kind and groups. They only join
 * text, so a mistake in an expression shows up when it is evaluated, not when it is compiled.
 * rules imports the module as R for every row, so each row is evaluated on its own and shares no
 * state with the others.
 */
#include "kitfixture.h"

#include <QTest>

// The rules of the card controls and groups, called through QML as the controls call them, with
// card records written as the core's JSON (numbers as decimal text).
class tst_CardContentRules : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void rules_data();
    void rules();
};

namespace {

// The expected result is the exact text the evaluation must produce: strings in double quotes,
// arrays and objects without spaces, and undefined as the bare word.
void row(const char *name, const char *expression, const char *result)
{
    QTest::newRow(name) << QByteArray(expression) << QByteArray(result);
}

} // namespace

void tst_CardContentRules::rules_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("result");

    // Numbers from records: whole, finite and not negative, whatever the core sent.
    row("num: decimal text", "R.num('42')", "42");
    row("num: empty", "R.num('')", "0");
    row("num: not a number", "R.num('abc')", "0");
    row("num: negative", "R.num('-5')", "0");
    // Fractions are cut down, so 2.75 gives 2.
    row("num: fraction", "R.num('2.75')", "2");
    row("num: absent", "R.num(undefined)", "0");
    // 18446744073709551615 lies far above 2^53, where a double can no longer hold it exactly, so
    // the row compares it instead of printing it.
    row("num: beyond 2^53 stays finite", "R.num('18446744073709551615') > 9007199254740992", "true");

    // A control's record without its value: kept, with its generation, while only the value changes.
    // Each row follows a first record, then a second, and reports the generations and whether the
    // entry object was kept.
    auto follow = [](const char *first, const char *second) {
        // Runs followShape twice on one control object that starts at generation 0. It returns
        // both generations, whether the entry object survived the second call, and whether the
        // entry has a value key. Example: [1,1,true,false] means the first record set generation
        // 1, the second kept both that generation and the entry, and the entry holds no value.
        return QByteArray("(c => { const g1 = R.followShape(c, ") + first + "); const e1 = c.entry;"
               " const g2 = R.followShape(c, " + second + "); return [g1, g2, c.entry === e1, 'value' in c.entry] })"
               "({ entry: undefined, size: 0, generation: 0 })";
    };
    QTest::newRow("shape: a new value keeps the entry")
        << follow("{id:'a', label:'A', value:'1', choices:['x','y']}", "{id:'a', label:'A', value:'2', choices:['x','y']}")
        << QByteArray("[1,1,true,false]");
    QTest::newRow("shape: a new label replaces it")
        << follow("{id:'a', label:'A', value:'1'}", "{id:'a', label:'B', value:'1'}") << QByteArray("[1,2,false,false]");
    QTest::newRow("shape: a new choice list replaces it")
        << follow("{id:'a', choices:['x','y']}", "{id:'a', choices:['x','z']}") << QByteArray("[1,2,false,false]");
    QTest::newRow("shape: a key more replaces it")
        << follow("{id:'a', value:'1'}", "{id:'a', value:'1', help:'h'}") << QByteArray("[1,2,false,false]");
    QTest::newRow("shape: a key less replaces it")
        << follow("{id:'a', help:'h'}", "{id:'a'}") << QByteArray("[1,2,false,false]");
    QTest::newRow("shape: a key now undefined replaces it")
        << follow("{id:'a'}", "{id:'a', help:undefined}") << QByteArray("[1,2,false,false]");
    // Separate objects with equal nested content count as the same shape, and adding only a value
    // keeps the entry.
    QTest::newRow("shape: nested objects compare by content")
        << follow("{id:'a', range:{from:1, to:[2]}}", "{id:'a', range:{from:1, to:[2]}, value:'3'}")
        << QByteArray("[1,1,true,false]");
    // null and then undefined both count as an empty record, so the second call keeps generation
    // 1.
    QTest::newRow("shape: no record is an empty one")
        << follow("null", "undefined") << QByteArray("[1,1,true,false]");

    // The decision table: which sub-editors a record shows (C R T P B L M).
    const char *shown = "(k => ['showChoice','showToggle','showSlider','showSpin','showLarge','showReadOnlyText',"
                        "'showSuffix'].filter(n => k[n]).join(' '))";
    // Example: kind with the record {id:'a'} and the value '5' evaluates the names for
    // R.valueKind({id:'a'}, '5').
    auto kind = [shown](const char *field, const char *value) {
        return QByteArray(shown) + "(R.valueKind(" + field + ", " + value + "))";
    };
    QTest::newRow("plain number") << kind("{id:'a', maximum:'99', editable:true}", "'5'") << QByteArray("\"showSpin\"");
    QTest::newRow("plain number read-only") << kind("{id:'a', maximum:'99', editable:false}", "'5'")
                                           << QByteArray("\"showReadOnlyText\"");
    // A missing editable counts as editable, while editable false gives read-only text.
    QTest::newRow("record without editable is editable") << kind("{id:'a', maximum:'99'}", "'5'")
                                                         << QByteArray("\"showSpin\"");
    QTest::newRow("choice") << kind("{id:'a', maximum:'3', editable:true, choices:['A','B']}", "'1'")
                            << QByteArray("\"showChoice\"");
    QTest::newRow("choice read-only") << kind("{id:'a', editable:false, choices:['A']}", "'1'")
                                      << QByteArray("\"showReadOnlyText\"");
    QTest::newRow("toggle") << kind("{id:'a', maximum:'1', editable:true, toggle:true}", "'1'")
                            << QByteArray("\"showToggle\"");
    // A read-only toggle still shows the toggle and no text.
    QTest::newRow("toggle read-only has no text") << kind("{id:'a', maximum:'1', editable:false, toggle:true}", "'1'")
                                                  << QByteArray("\"showToggle\"");
    QTest::newRow("experience") << kind("{id:'experience_percent', maximum:'100', editable:true}", "'40'")
                                << QByteArray("\"showSlider showSpin showSuffix\"");
    // With the experience id and maximum 0, a value of 100 drops the suffix while 40 keeps it.
    // When read-only, the spin box gives way to text.
    QTest::newRow("experience at cap, 100") << kind("{id:'experience_percent', maximum:'0', editable:true}", "'100'")
                                            << QByteArray("\"showSlider showSpin\"");
    QTest::newRow("experience at cap, 40") << kind("{id:'experience_percent', maximum:'0', editable:true}", "'40'")
                                           << QByteArray("\"showSlider showSpin showSuffix\"");
    QTest::newRow("experience at cap read-only") << kind("{id:'experience_percent', maximum:'0', editable:false}", "'100'")
                                                 << QByteArray("\"showSlider showReadOnlyText\"");
    // progress behaves like experience at maximum 0, while allocation never counts as capped.
    QTest::newRow("progress at cap") << kind("{id:'p', format:'progress', maximum:'0'}", "'3'")
                                     << QByteArray("\"showSlider showSpin\"");
    QTest::newRow("allocation is never at cap") << kind("{id:'p', format:'allocation', maximum:'0'}", "'3'")
                                                << QByteArray("\"showSlider showSpin showSuffix\"");
    QTest::newRow("balance") << kind("{id:'b', format:'balance', maximum:'50'}", "'20'")
                             << QByteArray("\"showSlider showSpin showSuffix\"");
    // 4294967295 is above the 2147483647 that a spin box's int range reaches, so the large editor
    // is used. A maximum of exactly 2147483647 still fits the spin box.
    QTest::newRow("large") << kind("{id:'l', maximum:'4294967295'}", "'7'") << QByteArray("\"showLarge\"");
    QTest::newRow("at the spin box's end") << kind("{id:'l', maximum:'2147483647'}", "'7'") << QByteArray("\"showSpin\"");
    QTest::newRow("large read-only") << kind("{id:'l', maximum:'4294967295', editable:false}", "'7'")
                                     << QByteArray("\"showReadOnlyText\"");
    QTest::newRow("large balance") << kind("{id:'l', format:'balance', maximum:'4294967296'}", "'7'")
                                   << QByteArray("\"showSlider showLarge showSuffix\"");
    // An empty record with no value still shows a spin box.
    QTest::newRow("empty record") << kind("({})", "undefined") << QByteArray("\"showSpin\"");

    // Enabled states.
    row("spin needs editable exactly true and a maximum",
        "[R.valueEnabled({editable:true, maximum:'5'}, R.valueKind({maximum:'5'}), true).spin,"
        " R.valueEnabled({maximum:'5'}, R.valueKind({maximum:'5'}), true).spin,"
        " R.valueEnabled({editable:true, maximum:'0'}, R.valueKind({maximum:'0'}), true).spin,"
        " R.valueEnabled({editable:true, maximum:'5'}, R.valueKind({maximum:'5'}), false).spin]",
        "[true,false,false,false]");
    // The large editor ignores the record's editable flag and follows only the last argument.
    row("large needs only canEditValues",
        "[R.valueEnabled({editable:false}, R.valueKind({}), true).large, R.valueEnabled({}, R.valueKind({}), false).large]",
        "[true,false]");

    // Captions.
    row("caption: own label translated", "R.caption({label:'Level'}, '', false, t => '<' + t + '>', 'km')", "\"<Level>\"");
    row("caption: distance", "R.caption({label:'Distance'}, '', true, t => '<' + t + '>', 'Distance (km)')",
        "\"Distance (km)\"");
    row("caption: given label is kept as is", "R.caption({label:'Level'}, 'Mine', true, t => '<' + t + '>', 'km')",
        "\"Mine\"");
    row("caption: none", "R.caption({}, '', false, t => '<' + t + '>', 'km')", "\"\"");

    // Ranges and values.
    row("slider to 100 without a maximum", "R.sliderRange({minimum:'', maximum:'0'})", "{\"from\":0,\"to\":100}");
    row("slider over the record", "R.sliderRange({minimum:'10', maximum:'50'})", "{\"from\":10,\"to\":50}");
    row("slider full at the cap", "R.sliderValue(R.valueKind({id:'experience_percent', maximum:'0'}, '100'))", "100");
    row("slider 40 of 100", "R.sliderValue(R.valueKind({id:'experience_percent', maximum:'0'}, '40'))", "40");
    // The last argument is the editor's limit. A record from 2 to 99 with a limit of 30 gives 2 to
    // 30, while capped progress gives 0 to 100 whatever the limit.
    row("spin: progress to 100", "R.spinRange({id:'experience_percent', maximum:'0'}, "
                                 "R.valueKind({id:'experience_percent', maximum:'0'}), 77)", "{\"from\":0,\"to\":100}");
    row("spin: number to the editor's limit", "R.spinRange({minimum:'2', maximum:'99'}, R.valueKind({maximum:'99'}), 30)",
        "{\"from\":2,\"to\":30}");
    row("spin: empty record 0 to 0", "R.spinRange({}, R.valueKind({}), 0)", "{\"from\":0,\"to\":0}");
    row("spin: value held to the range", "R.spinValue(500, {from:0, to:99})", "99");
    // When from is above to, the value lands on to, which is 5 here.
    row("spin: crossed limits", "R.spinValue(1, {from:10, to:5})", "5");

    // Texts.
    row("read-only MAX", "R.readOnlyText(R.valueKind({id:'experience_percent', maximum:'0', editable:false}, '100'), "
                         "'100', '', t => '<' + t + '>')", "\"<MAX>\"");
    // A choice value with no matching choice falls back to the given text.
    row("read-only choice", "R.readOnlyText(R.valueKind({choices:['A'], editable:false}, '3'), '3', 'Unknown')",
        "\"Unknown\"");
    // Values beyond 2^53 come back as their exact text, not rounded through a number.
    row("read-only value text", "R.readOnlyText(R.valueKind({editable:false}, '18446744073709551615'), "
                                "'18446744073709551615', '')", "\"18446744073709551615\"");
    // A missing value reads 0.
    row("read-only nothing", "R.readOnlyText(R.valueKind({editable:false}, undefined), undefined, '')", "\"0\"");
    row("suffix: percent", "R.suffixText({id:'experience_percent'}, R.valueKind({id:'experience_percent', maximum:'0'}, '40'))",
        "\"%\"");
    // Balance shows what remains to the maximum: 50 - 20 = 30.
    row("suffix: balance remainder", "R.suffixText({format:'balance', maximum:'50'}, R.valueKind({format:'balance', "
                                     "maximum:'50'}, '20'))", "\" / 30\"");
    // Progress shows the maximum text unchanged, leading zero included.
    row("suffix: progress maximum as given", "R.suffixText({format:'progress', maximum:'0250'}, "
                                             "R.valueKind({format:'progress', maximum:'0250'}, '20'))", "\" / 0250\"");
    row("suffix: allocation at 0", "R.suffixText({format:'allocation', maximum:'0'}, "
                                   "R.valueKind({format:'allocation', maximum:'0'}, '20'))", "\" / 0\"");

    // Large values.
    row("large: distance shown in km", "R.largeText(R.valueKind({format:'distance-metres', maximum:'9999999999'}, '500'), '500')",
        "\"0.500\"");
    row("large: stored text", "R.largeText(R.valueKind({maximum:'9999999999'}, '3000000000'), '3000000000')",
        "\"3000000000\"");
    // The second argument says whether the text is in kilometres. A plain number above the maximum
    // is held to it.
    row("large: ten digits held to the maximum", "R.largeCommit('9999999999', false, '4294967295')", "4294967295");
    // 0.25 km is 250 m.
    row("large: km to metres", "R.largeCommit('0.25', true, '9999999999')", "250");
    // More than three decimals gives undefined instead of a number.
    row("large: a fourth decimal reports nothing", "R.largeCommit('1.0005', true, '9999999999')", "undefined");
    // 4.35 × 1000 is not exact in binary floating point, yet the row expects exactly 4350, and
    // 1.001 km exactly 1001.
    row("large: km rounded to whole metres", "[R.largeCommit('4.35', true, '9999999999'), R.largeCommit('1.001', true, '9999999999')]",
        "[4350,1001]");
    // A trailing point counts as no decimals, so 12. gives 12000.
    row("large: point without decimals", "R.largeCommit('12.', true, '9999999999')", "12000");
    row("large: empty reports nothing", "R.largeCommit('', false, '4294967295')", "undefined");
    // Eleven digits, or eight before the point in kilometres, are refused even under a larger
    // maximum.
    row("large: eleven digits", "R.largeCommit('12345678901', false, '99999999999')", "undefined");
    row("large: eight digits before the point", "R.largeCommit('12345678', true, '99999999999')", "undefined");

    // Time records.
    row("time parts", "R.timeParts('65000')", "{\"minutes\":1,\"seconds\":5,\"milliseconds\":0}");
    row("time parts of the SD3 empty time", "R.timeParts(599999)", "{\"minutes\":9,\"seconds\":59,\"milliseconds\":999}");
    // 1 minute and 59 seconds: 60000 + 59000 = 119000.
    row("time: seconds set to 59", "R.composeTime({maximum:'600000'}, 1, 59, 0)", "119000");
    row("time: up to the maximum", "R.composeTime({maximum:'599999'}, 9, 59, 999)", "599999");
    // 10:30 is 630000, held to the maximum of 600000.
    row("time: held to the maximum", "R.composeTime({maximum:'600000'}, 10, 30, 0)", "600000");
    row("time: held to the minimum", "R.composeTime({minimum:'5000', maximum:'600000'}, 0, 1, 0)", "5000");
    // 7000 is below the minimum of 9000, and with the limits crossed the minimum is returned.
    row("time: the minimum wins when the limits cross", "R.composeTime({minimum:'9000', maximum:'5000'}, 0, 7, 0)", "9000");
    // Whole minutes of the maximum: 599999 gives 9, 600000 gives 10, and no maximum gives 0.
    row("time: minutes range", "[R.minutesRange({maximum:'599999'}), R.minutesRange({maximum:'600000'}), R.minutesRange({})]",
        "[9,10,0]");
    // A step of 0, an empty step or a missing one falls back to 1.
    row("time: millisecond step", "[R.millisecondStep({step:'10'}), R.millisecondStep({step:'0'}), "
                                  "R.millisecondStep({step:''}), R.millisecondStep({})]", "[10,1,1,1]");
    row("empty time: the record's", "R.timeEmptyValue({emptyValue:'1234'}, 'SD1')", "1234");
    row("empty time: the record's on SD3", "R.timeEmptyValue({emptyValue:'1234'}, 'SD3')", "1234");
    // On SD3, a missing empty value or one of 0 becomes 599999. Other formats keep the record's
    // value, or 0 when it has none.
    row("empty time: SD3 without one", "R.timeEmptyValue({}, 'SD3')", "599999");
    row("empty time: SD3 with the client's 0", "R.timeEmptyValue({emptyValue:'0'}, 'SD3')", "599999");
    row("empty time: other formats with 0", "R.timeEmptyValue({emptyValue:'0'}, 'SD1')", "0");
    row("empty time: other formats without one", "R.timeEmptyValue({emptyValue:null}, 'PM2')", "0");

    // Groups.
    row("ids kept when the same", "(() => { const old = ['a','b']; return R.fieldIds(old, [{id:'a', value:'1'}, {id:'b'}]) === old })()",
        "true");
    row("ids replaced when reordered", "R.fieldIds(['a','b'], [{id:'b'}, {id:'a'}])", "[\"b\",\"a\"]");
    row("ids replaced when one more", "R.fieldIds(['a'], [{id:'a'}, {id:'b'}])", "[\"a\",\"b\"]");
    // Example for the unlock case: values 7, 3 and 1 against targets 7, 7 and none leave only a
    // counting, which gives 1.
    row("count: set values", "R.selectedCount([{id:'a'}, {id:'b'}, {id:'c'}], false, e => ({a:'1', b:'0', c:'x'})[e.id], e => 1)",
        "1");
    row("count: unlock values", "R.selectedCount([{id:'a'}, {id:'b'}, {id:'c'}], true, e => ({a:'7', b:'3', c:'1'})[e.id], "
                                "e => ({a:7, b:7})[e.id])", "1");
    // Fragments show only for an unlock group with at least one entry that is not a toggle.
    row("fragments: flags only", "R.fragments(true, [{toggle:true}, {toggle:true}])", "false");
    row("fragments: one non-flag", "R.fragments(true, [{toggle:true}, {toggle:false}])", "true");
    row("fragments: not an unlock group", "R.fragments(false, [{toggle:false}])", "false");
    // Widths below 460 give 1 column, 460 to 689 give 2, and 690 or more give 3; 0 gives 1.
    row("fragment columns", "[459, 460, 689, 690, 5000, 0].map(R.fragmentColumns)", "[1,2,2,3,3,1]");
    // Tile columns rise by one at each 155-pixel step from 310 (310, 465, 620, 775) and stop at 5.
    row("tile columns", "[309, 310, 464, 465, 619, 620, 774, 775, 5000].map(R.tileColumns)", "[1,2,2,3,3,4,4,5,5]");
    row("field columns", "[879, 880].map(R.fieldColumns)", "[1,2]");
    // In secret_normal, indexes 0 to 19 read 01 to 20, and index 20 reads A.
    row("tiles: secret_normal", "[0, 19, 20, 22].map(i => R.tileNumber('secret_normal', i))", "[\"01\",\"20\",\"A\",\"C\"]");
    // For special_1 and master_1, index 44 skips past 45 to 46.
    row("tiles: special_1 skips 45", "[43, 44].map(i => R.tileNumber('special_1', i))", "[\"44\",\"46\"]");
    row("tiles: master_1 skips 45", "[43, 44].map(i => R.tileNumber('master_1', i))", "[\"44\",\"46\"]");
    // played_normal reads the index plus one, so 44 gives 45.
    row("tiles: played_normal", "[44, 99].map(i => R.tileNumber('played_normal', i))", "[\"45\",\"100\"]");
    // option.12, a non-number, a missing index and a negative index all give null.
    row("option rows", "['option.0', 'option.7', 'option.11', 'option.12', 'option.x', 'option', 'option.-1']"
                       ".map(R.optionSlot)",
        "[{\"row\":0,\"digit\":\"4\"},{\"row\":1,\"digit\":\"7\"},{\"row\":2,\"digit\":\"7\"},null,null,null,null]");
    // The entries keep their order in the list, not the order of their option numbers.
    row("option row keeps entry order", "R.optionRow([{id:'option.5'}, {id:'option.0'}, {id:'option.4'}], 1).map(e => e.id)",
        "[\"option.5\",\"option.4\"]");
    // complete needs a defined target, and the text 7 matches the number 7.
    row("complete", "[R.complete('7', 7), R.complete('3', 7), R.complete('1', undefined)]", "[true,false,false]");
    // Only entries with editable true and toggle true are kept.
    row("toggles", "R.toggles([{id:'a', editable:true, toggle:true}, {id:'b', editable:false, toggle:true}, "
                   "{id:'c', editable:true}]).map(e => e.id)", "[\"a\"]");
    // An entry counts when it is a toggle or has the choice values 0, 1 and 2. The text true for
    // editable is refused.
    row("states", "R.states([{id:'a', editable:true, toggle:true}, {id:'b', editable:true, choiceValues:['0','1','2']}, "
                  "{id:'c', editable:true, choiceValues:['0','2']}, {id:'d', editable:'true', toggle:true}]).map(e => e.id)",
        "[\"a\",\"b\"]");
    // An empty list does not count as all flags.
    row("all flags", "[R.allFlags([{toggle:true}]), R.allFlags([{toggle:true}, {}]), R.allFlags([])]", "[true,false,false]");
    // The format must match duration-ms exactly, case included.
    row("time control exactly for duration-ms", "[R.usesTimeControl({format:'duration-ms'}), "
                                                "R.usesTimeControl({format:'Duration-ms'}), R.usesTimeControl({})]",
        "[true,false,false]");
    // 7 of 9 is 77.78%, shown as 77.8 with one decimal. No battles reads 0.0% rather than dividing
    // by zero.
    row("win rate one decimal", "R.winRate('7', '9', 1)", "\"77.8%\"");
    row("win rate no battles", "R.winRate('0', '0', 1)", "\"0.0%\"");
    row("win rate whole", "R.winRate('7', '9', 0)", "\"78%\"");
    // Whole rates round down: 77.78 gives 77 and 66.67 gives 66. Zero battles, or text that is not
    // a number, gives 0%.
    row("whole win rate rounds down", "[R.wholeWinRate('7', '9'), R.wholeWinRate('2', '3'), R.wholeWinRate('3', '0'), "
                                      "R.wholeWinRate('x', '')]",
        "[\"77%\",\"66%\",\"0%\",\"0%\"]");
    // The same content returns the old array, while a change of order or length returns the new
    // one.
    row("a list kept while it says the same", "(old => [R.keepList(old, ['a', 'b']) === old, R.keepList(old, ['b', 'a']) === old, "
                                              "R.keepList(old, ['a']) === old])(['a', 'b'])",
        "[true,false,false]");
    row("field present", "[R.hasField({id:'a'}), R.hasField({}), R.hasField(undefined)]", "[true,false,false]");
    // Below the threshold in the second argument the fourth argument is returned, and from the
    // threshold on the third: 759 gives 1, 760 gives 2.
    row("columns from a width", "[R.columnsFrom(759, 760, 2, 1), R.columnsFrom(760, 760, 2, 1), R.columnsFrom(679, 680, 3, 2), "
                                "R.columnsFrom(680, 680, 3, 2)]",
        "[1,2,2,3]");
    // Limits are held between 0 and 2147483647: 4294967295 becomes 2147483647, and -1 or an empty
    // text becomes 0.
    row("counter limit within the spin box", "[R.counterLimit('65535'), R.counterLimit(4294967295), R.counterLimit(''), "
                                             "R.counterLimit('-1')]",
        "[65535,2147483647,0,0]");
    // The RF5 content.
    row("ability values", "['40', '150', '-3', '', 'x', '2.5'].map(R.abilityValue)", "[40,100,0,0,0,2]");
    // A route is checked only when the value is a whole number equal to the second argument. The
    // number 0 matches 0, while an empty text and undefined do not.
    row("growth route", "[R.routeChecked('2', 2), R.routeChecked('2', 0), R.routeChecked('5', 4), R.routeChecked('', 0), "
                        "R.routeChecked(undefined, 0), R.routeChecked('x', 0), R.routeChecked('1.5', 1), R.routeChecked(0, 0)]",
        "[true,false,false,false,false,false,false,true]");
    // An empty figure reads 0, yet hasSummary is true for it because the key is present.
    row("summary figures", "[R.summaryFigure({ a: '40' }, 'a'), R.summaryFigure({ a: '' }, 'a'), R.summaryFigure({}, 'a'), "
                           "R.summaryFigure(undefined, 'a'), R.hasSummary({ a: '' }, 'a'), R.hasSummary({}, 'a')]",
        "[\"40\",\"0\",\"0\",\"0\",true,false]");
    // A missing figure or a null record shows an em dash.
    row("saves remaining", "[R.savesFigure({ remaining_saves: '0' }), R.savesFigure({}), R.savesFigure(null)]",
        "[\"0\",\"\u2014\",\"\u2014\"]");
    // The PM content.
    row("PM counters by format", "[R.pmCounters(true)[1].label, R.pmCounters(false)[1].label, "
                                 "R.pmCounters(false).map(c => c.id).join(' '), R.pmCounters(false)[0].translated]",
        "[\"Songs played\",\"Games played\",\"max_combo plays continues revivals battles victories win_streak\",false]");
    // Only PM2 and PM1+ have unlock groups. A group with a total shows it after an equals sign.
    row("PM unlock groups", "['PM2', 'PM1+', 'PM2008', ''].map(f => R.pmUnlockGroups(f).map(g => g.groupId + (g.total ? '=' + g.total : '')).join(' '))",
        "[\"song_parts hidden_parts=hidden_tiers speed_parts=speed_tiers cursor_parts hidden_chart\","
        "\"costume hidden_option speed_option cursor hidden_song hidden_mode\",\"\",\"\"]");
    // Example: Hidden tiers with 2 gives Hidden tiers: 2, and an empty record gives an empty text.
    row("group summary", "[R.groupSummary({id:'hidden_tiers'}, 'Hidden tiers', '2'), R.groupSummary({}, '', 0)]",
        "[\"Hidden tiers: 2\",\"\"]");

    // The ability chart.
    row("chart radius", "[R.chartRadius(360, 350), R.chartRadius(360, 360)]", "[112,115.2]");
    // The centre is at (180, 175) in a 360 by 350 chart, so 56 above it picks axis 0 with a value
    // of 50.
    row("press above the centre", "[R.pickAxis(180, 175 - 56, 360, 350), R.axisValue(0, 180, 175 - 56, 360, 350)]", "[0,50]");
    row("press on the centre", "[R.pickAxis(180, 175, 360, 350), R.axisValue(0, 180, 175, 360, 350)]", "[0,0]");
    row("beyond the ring", "R.axisValue(0, 180, 0, 360, 350)", "100");
    // 340 lies below the centre, so axis 0 gets 0.
    row("far side", "R.axisValue(0, 180, 340, 360, 350)", "0");
    row("axis 1 to the upper right", "R.pickAxis(300, 140, 360, 350)", "1");
    // Drawn values are held between 0 and 100, and NaN or an index past the end gives 0.
    row("drawn values", "[R.chartValue([150], 0), R.chartValue([-3], 0), R.chartValue([NaN], 0), R.chartValue([1], 3)]",
        "[100,0,0,0]");
    // The racing content's sections and groups.
    row("section: empty is Basic details", "R.sectionFields([{id:'a', section:''}, {id:'b'}, {id:'c', section:'Play records'}], "
                                           "'Basic details').map(f => f.id)", "[\"a\",\"b\"]");
    row("section: an unknown section is not listed", "R.sectionFields([{id:'a', section:'Other'}], 'Play records')", "[]");
    // Maps each field to its group within one section.
    const char *group = "(fs, section) => fs.map(f => R.groupFor(f, section))";
    auto groups = [group](const char *fields, const char *section) {
        return QByteArray("(") + group + ")(" + fields + ", '" + section + "')";
    };
    // The matched ids go to Vehicle configuration even over their own group, while the bare
    // 01_Engine and 22_licenseB with a lower-case l keep G. An unmatched id with no group falls
    // back to the section's name.
    QTest::newRow("vehicle configuration by id")
        << groups("[{id:'03_CarType', group:'G'}, {id:'01_Engine.Power', group:'G'}, {id:'01_Engine', group:'G'}, "
                  "{id:'17_WealthGod'}, {id:'22_LicenseB', group:'G'}, {id:'22_licenseB', group:'G'}, {id:'x'}]",
                  "Vehicle setup")
        << QByteArray("[\"Vehicle configuration\",\"Vehicle configuration\",\"G\",\"Vehicle configuration\","
                      "\"Vehicle configuration\",\"G\",\"Vehicle setup\"]");
    QTest::newRow("vehicle ids only in vehicle setup")
        << groups("[{id:'03_CarType', group:'G'}]", "Stages and unlocks") << QByteArray("[\"G\"]");
    // duration-ms fields go to Time attack records and crash. ids to Crash records. 21_Cup.2
    // without a group is put in Play records, while wins goes to Totals even though it has group
    // G.
    QTest::newRow("play records")
        << groups("[{id:'lap', format:'duration-ms'}, {id:'crash.lap', format:'duration-ms'}, {id:'crash.count'}, "
                  "{id:'21_Cup.1', group:'Cups'}, {id:'21_Cup.2'}, {id:'15_Multi.3', group:'Multi'}, {id:'wins', group:'G'}]",
                  "Play records")
        << QByteArray("[\"Time attack records\",\"Time attack records\",\"Crash records\",\"Cups\",\"Play records\","
                      "\"Multi\",\"Totals\"]");
    // Vehicle configuration and Driving controls come first, then the other groups in the order
    // they appear. Entries from other sections are ignored.
    row("group order: priority first, then as seen",
        "R.groupOrder([{id:'a', section:'Vehicle setup', group:'Custom'}, {id:'b', section:'Vehicle setup', group:'Driving controls'}, "
        "{id:'03_CarType', section:'Vehicle setup'}, {id:'c', section:'Vehicle setup', group:'Other'}, "
        "{id:'d', section:'Play records'}], 'Vehicle setup')",
        "[\"Vehicle configuration\",\"Driving controls\",\"Custom\",\"Other\"]");
    row("group order: play records",
        "R.groupOrder([{id:'21_Cup.1', section:'Play records', group:'Cups'}, {id:'crash.x', section:'Play records'}, "
        "{id:'w', section:'Play records'}], 'Play records')", "[\"Totals\",\"Crash records\",\"Cups\"]");
    // When no entry has a group, the section's name becomes the only group.
    row("group order: one group named after the section",
        "R.groupOrder([{id:'a', section:'Stages and unlocks'}, {id:'b', section:'Stages and unlocks'}], 'Stages and unlocks')",
        "[\"Stages and unlocks\"]");
    // Entries keep model order, and crash.a belongs to Crash records, so it is left out of Totals.
    row("group entries in model order",
        "R.groupEntries([{id:'b', section:'Play records'}, {id:'crash.a', section:'Play records'}, {id:'a', section:'Play records'}], "
        "'Play records', 'Totals').map(f => f.id)", "[\"b\",\"a\"]");
    // Group names such as constructor and toString must not clash with object properties, so their
    // entries are listed as for any other name.
    row("section groups: names and entries in one pass, a group named like an object key",
        "(g => [g.names, g.names.map(n => g.entries[n].map(f => f.id))])(R.sectionGroups(["
        "{id:'a', group:'constructor'}, {id:'03_CarType'}, {id:'b', group:'toString'}, {id:'c', group:'constructor'}], "
        "'Vehicle setup'))",
        "[[\"Vehicle configuration\",\"constructor\",\"toString\"],[[\"03_CarType\"],[\"a\",\"c\"],[\"b\"]]]");
    // hasOwnProperty as a group name gives an empty list, not an inherited function.
    row("section groups: a group that does not occur has no entries",
        "R.groupEntries([{id:'a', section:'Play records'}], 'Play records', 'hasOwnProperty')", "[]");
    // Of these names, only the first six start expanded.
    row("expanded groups", "['Vehicle configuration', 'Vehicle tuning', 'Performance allocation', 'Modification workshop', "
                           "'Driving controls', 'Totals', 'Time attack records', 'Crash records', 'Custom'].map(R.groupExpanded)",
        "[true,true,true,true,true,true,false,false,false]");
    // Unlock is allowed in Stages and unlocks and for custom groups in Vehicle setup. It is
    // refused for the named Vehicle setup groups, for Totals and for Basic details.
    row("unlock allowed", "[R.groupAllowUnlock('Stages and unlocks', 'Stages and unlocks'), "
                          "R.groupAllowUnlock('Vehicle setup', 'Custom'), R.groupAllowUnlock('Vehicle setup', 'Vehicle configuration'), "
                          "R.groupAllowUnlock('Vehicle setup', 'Driving controls'), R.groupAllowUnlock('Play records', 'Totals'), "
                          "R.groupAllowUnlock('Basic details', 'Basic details')]",
        "[true,true,false,false,false,false]");
    // On SD3, 20_PartnerLevel and partner_experience are hidden while the partner value is 0 or
    // not a number. Other formats and other ids stay shown.
    row("partner rule", "[R.visibleBasic({id:'20_PartnerLevel'}, 'SD3', '0'), R.visibleBasic({id:'partner_experience'}, 'SD3', 0), "
                        "R.visibleBasic({id:'20_PartnerLevel'}, 'SD3', 'abc'), R.visibleBasic({id:'20_PartnerLevel'}, 'SD3', '1'), "
                        "R.visibleBasic({id:'20_PartnerLevel'}, 'SD2', '0'), R.visibleBasic({id:'18_Partner'}, 'SD3', '0')]",
        "[false,false,false,true,true,true]");
    // On SD3 with no partner, the team fields 01_Region and 05_City drop out as well.
    row("basic rows: SD3 without a partner and without the team fields",
        "R.basicIds([{id:'02_PlayerLevel'}, {id:'01_Region'}, {id:'18_Partner'}, {id:'20_PartnerLevel'}, "
        "{id:'partner_experience'}, {id:'05_City'}], 'SD3', '0')",
        "[\"02_PlayerLevel\",\"18_Partner\"]");
    row("basic rows: SD3 with a partner", "R.basicIds([{id:'20_PartnerLevel'}, {id:'15_TeamLeader'}], 'SD3', '2')",
        "[\"20_PartnerLevel\"]");
    row("basic rows: SD1 lists everything", "R.basicIds([{id:'20_PartnerLevel'}, {id:'01_Region'}], 'SD1', '0')",
        "[\"20_PartnerLevel\",\"01_Region\"]");
    // formIds drops only the SD3 team fields and takes no partner value.
    row("form rows: every row but the SD3 team fields, whatever the partner",
        "[R.formIds([{id:'20_PartnerLevel'}, {id:'01_Region'}, {id:'18_Partner'}], 'SD3'), "
        "R.formIds([{id:'20_PartnerLevel'}, {id:'01_Region'}], 'SD2')]",
        "[[\"20_PartnerLevel\",\"18_Partner\"],[\"20_PartnerLevel\",\"01_Region\"]]");
    row("team rows in the card's order", "R.teamFieldIds([{id:'15_TeamLeader'}, {id:'x'}, {id:'01_Region'}])",
        "[\"15_TeamLeader\",\"01_Region\"]");
    // Ids match with exact case, so 01_region is not a team field.
    row("team fields", "[{id:'01_Region'}, {id:'05_City'}, {id:'15_TeamLeader'}, {id:'01_region'}].map(R.isTeamField)",
        "[true,true,true,false]");
}

// Each row imports the rules module from its resource path and evaluates its expression, and the
// text produced must match the expected text exactly.
void tst_CardContentRules::rules()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, result);
    QCOMPARE(scriptJson("import \"qrc:/qt/qml/Orvanel/ui/cards/CardContentRules.js\" as R", expression), result);
}

QTEST_MAIN(tst_CardContentRules)
#include "tst_cardcontentrules.moc"
