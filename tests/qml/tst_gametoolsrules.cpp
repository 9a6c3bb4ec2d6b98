/*
 * Tests the game tools page's JavaScript rules by evaluating script expressions through the kit
 * fixture's scriptJson and comparing the compact JSON it returns with expected text. Each `_data`
 * slot builds a table of script fragments. Its matching test splices them into a call on the
 * imported Rules module and checks the JSON. The shared kPatches list feeds both the togglePatch
 * clicks and enabledIds. QTEST_MAIN calls initMain before the application object exists, so the
 * kit setup runs first.
 */
#include "kitfixture.h"

#include <QJsonDocument>
#include <QTest>

// The game tools page's rules, called through QML as the page and its panels call them, with
// JSON in and JSON out so that a table row reads like the core's maps.
class tst_GameToolsRules : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void titleSection_data();
    void titleSection();
    void count_data();
    void count();
    void togglePatch_data();
    void togglePatch();
    void patchRowsDropEnabledAndBadTypes();
    void readerIds_data();
    void readerIds();
    void positionIndex_data();
    void positionIndex();
    void extraViews_data();
    void extraViews();
    void chooseId_data();
    void chooseId();

private:
    // The expression's value as compact JSON ("undefined" when it has none).
    QByteArray call(const QByteArray &expression);
};

QByteArray tst_GameToolsRules::call(const QByteArray &expression)
{
    // The import line binds the module to the name Rules, so each expression can call
    // Rules.something as the QML page does.
    return scriptJson("import \"qrc:/qt/qml/Orvanel/ui/tools/GameToolsRules.js\" as Rules", expression);
}

void tst_GameToolsRules::titleSection_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("native") << QByteArray("'native'") << QByteArray("\"native\"");
    QTest::newRow("cards") << QByteArray("'cards'") << QByteArray("\"cards\"");
    QTest::newRow("patches") << QByteArray("'patches'") << QByteArray("\"patches\"");
    QTest::newRow("display") << QByteArray("'display'") << QByteArray("\"display\"");
    QTest::newRow("audio") << QByteArray("'audio'") << QByteArray("\"audio\"");
    // Matching is case-sensitive. 'Native', an unknown name, an empty text and a non-text all fall
    // to the default "audio" title. Expected values are JSON strings, so they carry their quotes.
    QTest::newRow("other letter case") << QByteArray("'Native'") << QByteArray("\"audio\"");
    QTest::newRow("unknown") << QByteArray("'input'") << QByteArray("\"audio\"");
    QTest::newRow("empty") << QByteArray("''") << QByteArray("\"audio\"");
    QTest::newRow("not a text") << QByteArray("undefined") << QByteArray("\"audio\"");
}

void tst_GameToolsRules::titleSection()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, title);
    QCOMPARE(call("Rules.titleSection(" + section + ")"), title);
}

void tst_GameToolsRules::count_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("result");
    // count passes only positive whole numbers through. Zero, negatives, 2.5, the text '4', true
    // and [4] all give 1.
    QTest::newRow("absent") << QByteArray("undefined") << 1;
    QTest::newRow("zero") << QByteArray("0") << 1;
    QTest::newRow("negative") << QByteArray("-3") << 1;
    QTest::newRow("three") << QByteArray("3") << 3;
    QTest::newRow("fraction") << QByteArray("2.5") << 1;
    QTest::newRow("text") << QByteArray("'4'") << 1;
    QTest::newRow("true") << QByteArray("true") << 1;
    QTest::newRow("list") << QByteArray("[4]") << 1;
}

void tst_GameToolsRules::count()
{
    QFETCH(QByteArray, value);
    QFETCH(int, result);
    // toInt parses the compact JSON number text, so "3" becomes 3.
    QCOMPARE(call("Rules.count(" + value + ")").toInt(), result);
}

// A: start-up, enabled in the core; B: start-up; C, D: plain, C enabled.
static const QByteArray kPatches = "[{id:'A',startup:true,enabled:true},{id:'B',startup:true},"
                                   "{id:'C',enabled:true},{id:'D'}]";

void tst_GameToolsRules::togglePatch_data()
{
    QTest::addColumn<QByteArray>("clicks"); // the draft's start, then [id, checked] per click
    QTest::addColumn<QByteArray>("result");
    // Start-up patches exclude each other. Ticking B removes A and appends B after C, giving
    // ["C","B"], which differs from the enabled set ["A","C"] and is dirty.
    QTest::newRow("ticking B unticks A")
        << QByteArray("['A','C'], [['B', true]]") << QByteArray(R"({"draft":["C","B"],"dirty":true})");
    // Dirty ignores order: ["C","A"] holds the same ids as the core's enabled ["A","C"], so it
    // reads as clean.
    QTest::newRow("back to A is clean")
        << QByteArray("['A','C'], [['B', true], ['B', false], ['A', true]]")
        << QByteArray(R"({"draft":["C","A"],"dirty":false})");
    QTest::newRow("untick and tick again is clean")
        << QByteArray("['A','C'], [['C', false], ['C', true]]") << QByteArray(R"({"draft":["A","C"],"dirty":false})");
    // Ticking a plain patch never removes a start-up one. Ticking D a second time adds no
    // duplicate.
    QTest::newRow("plain patch keeps the start-up one")
        << QByteArray("['A','C'], [['D', true]]") << QByteArray(R"({"draft":["A","C","D"],"dirty":true})");
    QTest::newRow("no start-up patch at all")
        << QByteArray("['A','C'], [['A', false]]") << QByteArray(R"({"draft":["C"],"dirty":true})");
    QTest::newRow("ticking twice keeps one entry")
        << QByteArray("['A','C'], [['D', true], ['D', true]]") << QByteArray(R"({"draft":["A","C","D"],"dirty":true})");
}

void tst_GameToolsRules::togglePatch()
{
    QFETCH(QByteArray, clicks);
    QFETCH(QByteArray, result);
    // Each click's result feeds its draft into the next togglePatch call, and the patch object is
    // looked up by id in kPatches. r starts with dirty false, so an empty click list reports
    // clean.
    QCOMPARE(call("(function(draft, clicks) { const patches = " + kPatches + "; let r = { draft: draft, dirty: false }\n"
                  "  for (const c of clicks)\n"
                  "    r = Rules.togglePatch(r.draft, patches, patches.find(p => p.id === c[0]), c[1])\n"
                  "  return r })(" + clicks + ")"),
             result);
}

void tst_GameToolsRules::patchRowsDropEnabledAndBadTypes()
{
    // patchRows keeps only id, name, description and startup, dropping enabled. A wrong-typed
    // field becomes "" or false: description 7 gives "" and startup 'true' gives false. The name
    // text is passed through unescaped, and a null entry becomes an all-empty row.
    QCOMPARE(call("Rules.patchRows([{id:'A',name:'<b>x</b>',description:7,startup:'true',enabled:true}, null])"),
             QByteArray(R"([{"id":"A","name":"<b>x</b>","description":"","startup":false},)"
                        R"({"id":"","name":"","description":"","startup":false}])"));
    // A map instead of a list yields no rows.
    QCOMPARE(call("Rules.patchRows({})"), QByteArray("[]"));
    QCOMPARE(call("Rules.enabledIds(" + kPatches + ")"), QByteArray(R"(["A","C"])"));
    // enabledIds counts only enabled === true, so 1 and 'true' are left out.
    QCOMPARE(call("Rules.enabledIds([{id:'A',enabled:1},{id:'B',enabled:'true'}])"), QByteArray("[]"));
}

void tst_GameToolsRules::readerIds_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("ids");
    // readerIds always returns at least two ids, padding with "". A null entry or a non-text
    // selected value reads as "".
    QTest::newRow("no readers") << QByteArray("Rules.readerIds(undefined)") << QByteArray(R"(["",""])");
    QTest::newRow("one reader padded") << QByteArray("Rules.readerIds([{selected:'c1'}])") << QByteArray(R"(["c1",""])");
    QTest::newRow("three readers")
        << QByteArray("Rules.readerIds([{selected:'a'},{},{selected:'c'}])") << QByteArray(R"(["a","","c"])");
    QTest::newRow("bad entries read as empty")
        << QByteArray("Rules.readerIds([null,{selected:5}])") << QByteArray(R"(["",""])");
    // pickIds replaces only the chosen slot. An empty id clears slot 0 and leaves slot 1's "b" in
    // place.
    QTest::newRow("no card in slot 0 keeps slot 1")
        << QByteArray("Rules.pickIds([{selected:'a'},{selected:'b'}], 0, '')") << QByteArray(R"(["","b"])");
    // With one reader, pickIds still returns two ids, padding the second with "".
    QTest::newRow("one reader still sends two")
        << QByteArray("Rules.pickIds([{selected:'a'}], 0, 'z')") << QByteArray(R"(["z",""])");
}

void tst_GameToolsRules::readerIds()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, ids);
    QCOMPARE(call(expression), ids);
}

void tst_GameToolsRules::positionIndex_data()
{
    QTest::addColumn<QByteArray>("position");
    QTest::addColumn<int>("index");
    // The tested numbers 0 to 8 pass through unchanged. A negative number, the text '2' and
    // undefined all map to 8.
    QTest::newRow("disconnected") << QByteArray("0") << 0;
    QTest::newRow("seated") << QByteArray("4") << 4;
    QTest::newRow("connecting") << QByteArray("7") << 7;
    QTest::newRow("beyond the table") << QByteArray("8") << 8;
    QTest::newRow("negative") << QByteArray("-1") << 8;
    QTest::newRow("text") << QByteArray("'2'") << 8;
    QTest::newRow("absent") << QByteArray("undefined") << 8;
}

void tst_GameToolsRules::positionIndex()
{
    QFETCH(QByteArray, position);
    QFETCH(int, index);
    QCOMPARE(call("Rules.positionIndex(" + position + ")").toInt(), index);
}

void tst_GameToolsRules::extraViews_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("rows");
    // extraViews is activeViews minus one, capped at 3. For example, 3 views give 2, and
    // 1000000000 gives 3. A missing count, the text '3' or null options give 0.
    QTest::newRow("absent") << QByteArray("{}") << 0;
    QTest::newRow("one view") << QByteArray("{activeViews:1}") << 0;
    QTest::newRow("three views") << QByteArray("{activeViews:3}") << 2;
    QTest::newRow("four views") << QByteArray("{activeViews:4}") << 3;
    QTest::newRow("huge stops at the settable views") << QByteArray("{activeViews:1000000000}") << 3;
    QTest::newRow("text") << QByteArray("{activeViews:'3'}") << 0;
    QTest::newRow("no map") << QByteArray("null") << 0;
}

void tst_GameToolsRules::extraViews()
{
    QFETCH(QByteArray, options);
    QFETCH(int, rows);
    QCOMPARE(call("Rules.extraViews(" + options + ")").toInt(), rows);
}

void tst_GameToolsRules::chooseId_data()
{
    QTest::addColumn<QByteArray>("arguments"); // options, node, id
    QTest::addColumn<QByteArray>("ids");
    // chooseId gives node the id. If another node inside the searched range already holds it, the
    // two swap. Here node 0 takes 4 from node 3, so [1,2,3,4] becomes [4,2,3,1].
    QTest::newRow("four linked: swap with the last")
        << QByteArray("{linkedCabinets:4,cabinetIds:[1,2,3,4]}, 0, 4") << QByteArray("[4,2,3,1]");
    // The range is linkedCabinets, not maxLinkedCabinets. Id 3 sits at index 2, outside two
    // linked, so only node 0 changes, leaving a duplicate 3.
    QTest::newRow("two linked: outside the range keeps its id")
        << QByteArray("{maxLinkedCabinets:4,linkedCabinets:2,cabinetIds:[1,2,3,4]}, 0, 3") << QByteArray("[3,2,3,4]");
    QTest::newRow("same id sends the list again")
        << QByteArray("{linkedCabinets:2,cabinetIds:[2,1,3,4]}, 1, 1") << QByteArray("[2,1,3,4]");
    // Missing, short or non-number entries read as their position plus one. For example,
    // ['x',null,...] reads as [1,2,...] before the swap, and [3] reads as [3,2,3,4].
    QTest::newRow("absent ids read as identity")
        << QByteArray("{linkedCabinets:2}, 1, 1") << QByteArray("[2,1,3,4]");
    QTest::newRow("short list filled by position")
        << QByteArray("{linkedCabinets:3,cabinetIds:[3]}, 2, 1") << QByteArray("[3,2,1,4]");
    // The search covers at most four nodes even with six linked. Node 3 takes 1 from node 0.
    QTest::newRow("more than four linked search four")
        << QByteArray("{linkedCabinets:6,cabinetIds:[1,2,3,4]}, 3, 1") << QByteArray("[4,2,3,1]");
    QTest::newRow("bad entries read by position")
        << QByteArray("{linkedCabinets:2,cabinetIds:['x',null,3,4]}, 0, 2") << QByteArray("[2,1,3,4]");
}

void tst_GameToolsRules::chooseId()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QByteArray, ids);
    QCOMPARE(call("Rules.chooseId(" + arguments + ")"), ids);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(tst_GameToolsRules)
#include "tst_gametoolsrules.moc"
