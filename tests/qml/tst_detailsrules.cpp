/*
 * Runs the details rules script inside a QML object and checks its results row by row.
 * initTestCase builds one object through KitFixture that imports the script as Rules. call hands
 * it an expression, which it evaluates and turns into compact JSON text, and QCOMPARE checks that
 * text byte for byte against the row's expected text. Every data function fills the same two
 * columns through columns() and ROW, so every test function can hand off to regionLabel(), which
 * fetches and compares whatever row is current. The evaluator must exist before any row runs, and
 * the fixture is released only after all of them.
 */
#include "kitfixture.h"

#include <QTest>

// The rules of the game details page, the launch diagnostics page and the Viper launch dialog,
// called through QML as the items call them, with JSON in and JSON out so that a table row
// reads like the back end's records.
class tst_DetailsRules : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this static hook before it builds the application object, so whatever
    // initKitTestMain sets up is in place before any QML is created.
    static void initMain() { initKitTestMain(); }

private slots:
    // Each slot ending in _data fills the rows for the slot of the same name without the suffix;
    // QtTest runs that slot once per row.
    void initTestCase();
    void cleanupTestCase();
    void regionLabel_data();
    void regionLabel();
    void variantLabel_data();
    void variantLabel();
    void versionChoices_data();
    void versionChoices();
    void choiceIndex_data();
    void choiceIndex();
    void popupWidth_data();
    void popupWidth();
    void regionalYear_data();
    void regionalYear();
    void playState_data();
    void playState();
    void subtitle_data();
    void subtitle();
    void aboutShown_data();
    void aboutShown();
    void stripGeometry_data();
    void stripGeometry();
    void value_data();
    void value();
    void logPreview_data();
    void logPreview();
    void evidenceNotes_data();
    void evidenceNotes();
    void launchRegionLabel_data();
    void launchRegionLabel();
    void countdown_data();
    void countdown();
    void optionList_data();
    void optionList();

private:
    // The expression's value as compact JSON ("undefined" when it has none).
    QByteArray call(const QByteArray &expression);
    // The fixture lives for the whole run; the evaluator is made by it in initTestCase and is used
    // only while m_kit is alive.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_evaluator = nullptr;
};

void tst_DetailsRules::initTestCase()
{
    // One fixture serves every row, so rows share the evaluator and cannot each build their own
    // engine.
    m_kit = std::make_unique<KitFixture>(KitFixture::WithoutContextObjects);
    // The expression text is handed to eval inside the object, where the Rules import is in scope.
    // The explicit 'undefined' is needed because JSON.stringify(undefined) gives undefined rather
    // than a string, which would come back as an empty result and look like an empty answer.
    m_evaluator = m_kit->create("import QtQml\nimport \"qrc:/qt/qml/Orvanel/ui/details/DetailsRules.js\" as Rules\n"
                                "QtObject { function run(source) { const v = eval(source); "
                                "return v === undefined ? 'undefined' : JSON.stringify(v) } }");
    // If the object could not be created, this fails initTestCase, and QtTest then skips every
    // test function rather than calling through a null evaluator.
    QVERIFY(m_evaluator);
}

void tst_DetailsRules::cleanupTestCase()
{
    // Runs once, after the last row of the last test function.
    m_kit.reset();
}

QByteArray tst_DetailsRules::call(const QByteArray &expression)
{
    // If the invocation fails, result stays invalid and toString() gives empty text, so the row
    // fails in QCOMPARE instead of crashing.
    QVariant result;
    QMetaObject::invokeMethod(m_evaluator, "run", Q_RETURN_ARG(QVariant, result),
                              Q_ARG(QVariant, QString::fromUtf8(expression)));
    // Warnings are only printed, not failed on, so a row's outcome still rests on QCOMPARE alone,
    // and the printed warnings appear next to it.
    const QString warnings = m_kit->unexpectedWarnings();
    if (!warnings.isEmpty())
        qWarning("%s", qPrintable(warnings));
    return result.toString().toUtf8();
}

// Wrapping both arguments in QByteArray lets a row pass either a literal or a QByteArray built
// with +, as choiceIndex_data does with its shared choices list.
#define ROW(name, expression, result) QTest::newRow(name) << QByteArray(expression) << QByteArray(result)

// Every data function uses these same names and types; that is what lets each test function fetch
// its rows through regionLabel().
static void columns()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("result");
}

void tst_DetailsRules::regionLabel_data()
{
    columns();
    // Region codes are looked up in lower case only. An unlisted code comes back upper-cased, 'xx'
    // gives "XX", and so does 'CN'. 'constructor' shows that the lookup ignores members every
    // JavaScript object inherits. A second argument, when given, receives each name before it is
    // returned.
    ROW("china", "Rules.regionLabel('cn')", "\"China\"");
    ROW("taiwan", "Rules.regionLabel('tw')", "\"Taiwan\"");
    ROW("hong kong", "Rules.regionLabel('hk')", "\"Hong Kong\"");
    ROW("international", "Rules.regionLabel('nc')", "\"International\"");
    ROW("ja is japan", "Rules.regionLabel('ja')", "\"Japan\"");
    ROW("jr is japan", "Rules.regionLabel('jr')", "\"Japan\"");
    ROW("usa", "Rules.regionLabel('ua')", "\"USA\"");
    ROW("europe", "Rules.regionLabel('ea')", "\"Europe\"");
    ROW("korea", "Rules.regionLabel('ka')", "\"Korea\"");
    ROW("asia", "Rules.regionLabel('aa')", "\"Asia\"");
    ROW("unlisted in capitals", "Rules.regionLabel('xx')", "\"XX\"");
    ROW("upper case is not looked up", "Rules.regionLabel('CN')", "\"CN\"");
    ROW("empty", "Rules.regionLabel('')", "\"\"");
    ROW("absent", "Rules.regionLabel(undefined)", "\"\"");
    ROW("names go through the translation", "Rules.regionLabel('ka', t => '<' + t + '>')", "\"<Korea>\"");
    ROW("object member names are not regions", "Rules.regionLabel('constructor')", "\"CONSTRUCTOR\"");
}

void tst_DetailsRules::regionLabel()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, result);
    // The comparison is on raw text, so JSON key order, number formatting and escapes must match
    // exactly; for example "\"log\\nerr\"" expects the JSON escape for a newline.
    QCOMPARE(call(expression), result);
}

void tst_DetailsRules::variantLabel_data()
{
    columns();
    // Parts are joined with " · ", and an empty region gives an empty label even when version and
    // name are set. Passing true as the second argument drops the name. Markup in a field is
    // carried through as plain text.
    ROW("region and version", "Rules.variantLabel({region: 'ja', version: '1.00'})", "\"Japan · 1.00\"");
    ROW("with its name", "Rules.variantLabel({region: 'ua', version: '2.0', name: 'Deluxe'})",
        "\"USA · 2.0 · Deluxe\"");
    ROW("compact leaves the name out", "Rules.variantLabel({region: 'ua', version: '2.0', name: 'Deluxe'}, true)",
        "\"USA · 2.0\"");
    ROW("no region, no label", "Rules.variantLabel({region: '', version: '2.0', name: 'Deluxe'})", "\"\"");
    ROW("undefined name reads empty", "Rules.variantLabel({region: 'cn', version: '1', name: undefined})",
        "\"China · 1\"");
    ROW("not a record", "Rules.variantLabel(null)", "\"\"");
    ROW("markup stays text", "Rules.variantLabel({region: 'cn', version: '<b>1</b>'})", "\"China · <b>1</b>\"");
}

void tst_DetailsRules::variantLabel()
{
    // QFETCH reads the current row of whichever data function QtTest ran for this slot, so reusing
    // regionLabel() checks variantLabel_data's rows.
    regionLabel();
}

void tst_DetailsRules::versionChoices_data()
{
    columns();
    // Choices are grouped by version in the order each version first appears, and rows keep their
    // order within a group. Here 1.0 holds a and c and comes before 2.0, which holds b. groupStart
    // marks the first row of each group. Only later rows of a group carry the name in regionLabel,
    // as "USA · Deluxe" shows.
    ROW("grouped by first occurrence",
        "Rules.versionChoices([{key: 'a', version: '1.0', region: 'ja'}, {key: 'b', version: '2.0', region: 'ja'},"
        " {key: 'c', version: '1.0', region: 'ua', name: 'Deluxe'}])"
        ".map(e => [e.key, e.version, e.groupStart, e.regionLabel, e.label])",
        "[[\"a\",\"1.0\",true,\"Japan\",\"Japan · 1.0\"],"
        "[\"c\",\"1.0\",false,\"USA · Deluxe\",\"USA · 1.0 · Deluxe\"],"
        "[\"b\",\"2.0\",true,\"Japan\",\"Japan · 2.0\"]]");
    ROW("three versions in order",
        "Rules.versionChoices([{key: '1', version: '1.00', region: 'ja'}, {key: '2', version: '1.01', region: 'ja'},"
        " {key: '3', version: '1.00', region: 'ua'}]).map(e => e.key + (e.groupStart ? '*' : ''))",
        "[\"1*\",\"3\",\"2*\"]");
    // Two rows sharing a gameId both stay in the list, told apart by key.
    ROW("shared game ids stay apart by key",
        "Rules.versionChoices([{key: 'x/ja', gameId: 'x', version: '1', region: 'ja'},"
        " {key: 'x/ua', gameId: 'x', version: '1', region: 'ua'}]).map(e => e.key)",
        "[\"x/ja\",\"x/ua\"]");
    ROW("none", "Rules.versionChoices([])", "[]");
    ROW("not a list", "Rules.versionChoices({key: 'a'})", "[]");
    // A null row yields a choice with empty key, version and label rather than being dropped.
    ROW("broken rows read empty", "Rules.versionChoices([null]).map(e => [e.key, e.version, e.label])",
        "[[\"\",\"\",\"\"]]");
}

void tst_DetailsRules::versionChoices()
{
    regionLabel();
}

void tst_DetailsRules::choiceIndex_data()
{
    columns();
    const QByteArray choices = "[{key: 'a', groupStart: true}, {key: 'b', groupStart: false},"
                               " {key: 'c', groupStart: false}, {key: 'd', groupStart: true}]";
    // choiceIndex falls back to 0 when no key matches. groupStartIndex walks back to the nearest
    // row marked groupStart: index 2 (c) goes back past b to a at 0. longestLabel keeps the first
    // of equal lengths, so 'abcd' wins over 'wxyz'.
    ROW("found", "Rules.choiceIndex(" + choices + ", 'c')", "2");
    ROW("no match is the first", "Rules.choiceIndex(" + choices + ", 'zz')", "0");
    ROW("third of its group goes back to the heading", "Rules.groupStartIndex(" + choices + ", 2)", "0");
    ROW("a heading is its own group start", "Rules.groupStartIndex(" + choices + ", 3)", "3");
    ROW("longest label, first of equals",
        "Rules.longestLabel([{label: 'ab'}, {label: 'abcd'}, {label: 'wxyz'}])", "\"abcd\"");
}

void tst_DetailsRules::choiceIndex()
{
    regionLabel();
}

void tst_DetailsRules::popupWidth_data()
{
    columns();
    // The rows expect a floor of 240 and a ceiling of 420, with label width plus 70 in between:
    // 250 gives 320 and 600 is capped at 420. On a 300-wide page the expected 260 is 40 less than
    // the page.
    ROW("short labels keep 240", "Rules.popupWidth(50, 1000)", "240");
    ROW("label plus 70", "Rules.popupWidth(250, 1000)", "320");
    ROW("at most 420", "Rules.popupWidth(600, 1000)", "420");
    ROW("narrow page", "Rules.popupWidth(600, 300)", "260");
}

void tst_DetailsRules::popupWidth()
{
    regionLabel();
}

void tst_DetailsRules::regionalYear_data()
{
    columns();
    // The year comes from yearByRegion under the variant's region in lower case ('CN' finds cn),
    // then under the game's own region. Otherwise the plain year stays. An array in place of the
    // map is not indexed even with region '0'. The input record keeps its year, and a game without
    // information gives an empty object.
    ROW("variant region picks its year",
        "Rules.regionalInformation({information: {year: 1999, yearByRegion: {cn: 2001}}}, {region: 'CN'}).year",
        "2001");
    ROW("game region when no variant",
        "Rules.regionalInformation({region: 'ja', information: {year: 1999, yearByRegion: {ja: 1998}}}, {}).year",
        "1998");
    ROW("region not in the map keeps the year",
        "Rules.regionalInformation({information: {year: 1999, yearByRegion: {cn: 2001}}}, {region: 'ua'}).year",
        "1999");
    ROW("map not a map", "Rules.regionalInformation({information: {year: 1999, yearByRegion: [2001]}}, {region: '0'}).year",
        "1999");
    ROW("the record is not changed",
        "(() => { const g = {information: {year: 1, yearByRegion: {cn: 2}}}; Rules.regionalInformation(g, {region: 'cn'});"
        " return g.information.year })()",
        "1");
    ROW("no information", "Rules.regionalInformation({}, {})", "{}");
}

void tst_DetailsRules::regionalYear()
{
    regionLabel();
}

void tst_DetailsRules::playState_data()
{
    columns();
    // Stopped and Crashed both offer Play with the play icon, Starting offers Cancel, Running
    // offers Stop, and Stopping is disabled. A game error, coreAvailable false, or a core in
    // maintenance or busy disables Play. A busy core does not disable an active session's button.
    // Undefined arguments read as a stopped session.
    ROW("stopped plays", "Rules.playState({state: 'Stopped', active: false}, {}, null)",
        "{\"text\":\"Play\",\"icon\":\"play\",\"enabled\":true}");
    ROW("starting cancels", "Rules.playState({state: 'Starting', active: true}, {}, null)",
        "{\"text\":\"Cancel\",\"icon\":\"\",\"enabled\":true}");
    ROW("running stops", "Rules.playState({state: 'Running', active: true}, {}, null)",
        "{\"text\":\"Stop\",\"icon\":\"\",\"enabled\":true}");
    ROW("stopping waits", "Rules.playState({state: 'Stopping', active: true}, {}, null)",
        "{\"text\":\"Stopping…\",\"icon\":\"\",\"enabled\":false}");
    ROW("crashed plays again", "Rules.playState({state: 'Crashed', active: false}, {}, null)",
        "{\"text\":\"Play\",\"icon\":\"play\",\"enabled\":true}");
    ROW("game error", "Rules.playState({}, {error: 'Missing files'}, null).enabled", "false");
    ROW("no core", "Rules.playState({}, {coreAvailable: false}, null).enabled", "false");
    ROW("core in maintenance", "Rules.playState({}, {}, {maintenance: true}).enabled", "false");
    ROW("core busy", "Rules.playState({}, {}, {busy: true}).enabled", "false");
    ROW("active ignores a busy core", "Rules.playState({state: 'Running', active: true}, {}, {busy: true}).enabled", "true");
    ROW("empty session", "Rules.playState(undefined, undefined, undefined).text", "\"Play\"");
}

void tst_DetailsRules::playState()
{
    regionLabel();
}

void tst_DetailsRules::subtitle_data()
{
    columns();
    // A variant with a region is labelled like variantLabel. Otherwise the record's own region and
    // version are joined by "  /  ", with empty parts dropped.
    ROW("variant", "Rules.subtitle({gameId: 'g', region: 'ja', version: '1.0', name: 'Deluxe'}, {})",
        "\"Japan · 1.0 · Deluxe\"");
    ROW("record region and version", "Rules.subtitle({}, {region: 'Japan', version: '1.0'})", "\"Japan  /  1.0\"");
    ROW("empty parts left out", "Rules.subtitle({}, {region: '', version: '1.0'})", "\"1.0\"");
    ROW("nothing", "Rules.subtitle({}, {})", "\"\"");
}

void tst_DetailsRules::subtitle()
{
    regionLabel();
}

void tst_DetailsRules::aboutShown_data()
{
    columns();
    // Summary or credits show the section on their own. The description text counts only when the
    // second argument is false and information has no other fields, as the genre row shows.
    ROW("summary", "Rules.aboutShown({summary: 'x'}, false, '')", "true");
    ROW("credits", "Rules.aboutShown({dumpCredits: ['a']}, false, '')", "true");
    ROW("description without information", "Rules.aboutShown({}, false, 'text')", "true");
    ROW("compatibility report is no description", "Rules.aboutShown({}, true, 'text')", "false");
    ROW("information without summary hides the description", "Rules.aboutShown({genre: 'x'}, false, 'text')", "false");
    ROW("nothing", "Rules.aboutShown({}, false, '')", "false");
}

void tst_DetailsRules::aboutShown()
{
    regionLabel();
}

void tst_DetailsRules::stripGeometry_data()
{
    columns();
    // The expected columns step at 424, 824 and higher widths, never passing four. In the 600 px
    // row, 296 is half of the 592 decode width and 197 is about two thirds of 296. A single shot
    // is capped at 240 wide (160 high) or at the strip width, while decode sizes stay at the
    // column size. Fractional results round up, and zero width still reports one column.
    ROW("200 px, one column", "Rules.stripGeometry(200, 3).columns", "1");
    ROW("424 px, two columns", "Rules.stripGeometry(424, 3).columns", "2");
    ROW("823 px, three columns", "Rules.stripGeometry(823, 3).columns", "3");
    ROW("824 px, four columns", "Rules.stripGeometry(824, 3).columns", "4");
    ROW("840 px, four columns", "Rules.stripGeometry(840, 3).columns", "4");
    ROW("wide, still four", "Rules.stripGeometry(2000, 9).columns", "4");
    ROW("600 px and five shots", "Rules.stripGeometry(600, 5)",
        "{\"columns\":2,\"thumbnailWidth\":296,\"height\":197,\"decodeWidth\":592,\"decodeHeight\":395}");
    ROW("one shot at most 240", "Rules.stripGeometry(600, 1)",
        "{\"columns\":2,\"thumbnailWidth\":240,\"height\":160,\"decodeWidth\":592,\"decodeHeight\":395}");
    ROW("one shot on a narrow strip", "Rules.stripGeometry(150, 1).thumbnailWidth", "150");
    ROW("halves round up", "Rules.stripGeometry(201.75, 2).height", "135");
    ROW("decode rounds up", "[Rules.stripGeometry(200.3, 2).decodeWidth, Rules.stripGeometry(200.3, 2).decodeHeight]",
        "[401,268]");
    ROW("no width", "Rules.stripGeometry(0, 2)",
        "{\"columns\":1,\"thumbnailWidth\":0,\"height\":0,\"decodeWidth\":0,\"decodeHeight\":0}");
}

void tst_DetailsRules::stripGeometry()
{
    regionLabel();
}

void tst_DetailsRules::value_data()
{
    columns();
    // Zero and negative numbers are shown as numbers, not as missing; only absent or empty values
    // read "Not reported". The phase field goes through a label table, and phases outside it are
    // shown as they stand.
    ROW("missing", "Rules.value({}, 'code')", "\"Not reported\"");
    ROW("empty text", "Rules.value({code: ''}, 'code')", "\"Not reported\"");
    ROW("exit code 0", "Rules.value({exitCode: 0}, 'exitCode')", "\"0\"");
    ROW("negative signal", "Rules.value({signal: -9}, 'signal')", "\"-9\"");
    ROW("text", "Rules.value({program: '/opt/core'}, 'program')", "\"/opt/core\"");
    ROW("phase label", "Rules.value({phase: 'worker-start'}, 'phase')", "\"Native process\"");
    ROW("preparing", "Rules.value({phase: 'preparing'}, 'phase')", "\"Runtime preparation\"");
    ROW("admission", "Rules.value({phase: 'admission'}, 'phase')", "\"Core admission\"");
    ROW("phase outside the table", "Rules.value({phase: 'warp-drive'}, 'phase')", "\"warp-drive\"");
    ROW("no phase", "Rules.value({}, 'phase')", "\"Not reported\"");
    ROW("no record", "Rules.value(undefined, 'time')", "\"Not reported\"");
}

void tst_DetailsRules::value()
{
    regionLabel();
}

void tst_DetailsRules::logPreview_data()
{
    columns();
    // The two texts are joined with a newline only when both are present. Text that is only white
    // space counts as absent, but kept text is not trimmed.
    ROW("both", "Rules.logPreview({logTail: 'log', stderr: 'err'})", "\"log\\nerr\"");
    ROW("stderr alone has no leading line", "Rules.logPreview({logTail: '', stderr: 'err'})", "\"err\"");
    ROW("white space only", "Rules.logPreview({logTail: ' \\n\\t', stderr: ''})", "\"\"");
    ROW("text kept untrimmed", "Rules.logPreview({logTail: ' a\\n', stderr: undefined})", "\" a\\n\"");
    ROW("none", "Rules.logPreview({})", "\"\"");
}

void tst_DetailsRules::logPreview()
{
    regionLabel();
}

void tst_DetailsRules::evidenceNotes_data()
{
    columns();
    // Notes come in a fixed order, one per line. The missing-log note appears only when complete
    // is true and logCreated is false. Flags must be exactly true, so 1 adds nothing.
    ROW("in order", "Rules.evidenceNotes({detail: 'd', evidenceError: 'e', logError: 'l', logTruncated: true,"
                    " stderrTruncated: true, complete: true, logCreated: false})",
        "\"d\\ne\\nl\\nThe upstream log was truncated.\\nOnly the last 64 KiB of bridge stderr was retained."
        "\\nNo game log was created for this attempt.\"");
    ROW("no log noted only once complete", "Rules.evidenceNotes({complete: false, logCreated: false})", "\"\"");
    ROW("log created", "Rules.evidenceNotes({complete: true, logCreated: true, detail: 'x'})", "\"x\"");
    ROW("truthy is not true", "Rules.evidenceNotes({logTruncated: 1})", "\"\"");
}

void tst_DetailsRules::evidenceNotes()
{
    regionLabel();
}

void tst_DetailsRules::launchRegionLabel_data()
{
    columns();
    // Listed codes give the English name plus the code in capitals. 'cn' and unlisted codes use
    // the name passed in instead, and an undefined name gives an empty label.
    ROW("japan", "Rules.launchRegionLabel('ja', 'Nihon')", "\"Japan · JA\"");
    ROW("jr", "Rules.launchRegionLabel('jr', '')", "\"Japan · JR\"");
    ROW("usa", "Rules.launchRegionLabel('ua', 'x')", "\"USA · UA\"");
    ROW("europe", "Rules.launchRegionLabel('ea', 'x')", "\"Europe · EA\"");
    ROW("korea", "Rules.launchRegionLabel('ka', 'x')", "\"Korea · KA\"");
    ROW("asia", "Rules.launchRegionLabel('aa', 'x')", "\"Asia · AA\"");
    ROW("china is the core's name here", "Rules.launchRegionLabel('cn', 'Mainland')", "\"Mainland\"");
    ROW("no name", "Rules.launchRegionLabel('zz', undefined)", "\"\"");
}

void tst_DetailsRules::launchRegionLabel()
{
    regionLabel();
}

void tst_DetailsRules::countdown_data()
{
    columns();
    // Seconds left are rounded up and stop at zero. With 3000 ms armed, 1 ms elapsed leaves 2999
    // ms, which shows 3; 2999 ms elapsed leaves 1 ms, which shows 1. reportSource prefixes
    // "session/" and keeps an empty id empty.
    ROW("just armed", "Rules.remainingSeconds(3000, 0)", "3");
    ROW("after 1 ms", "Rules.remainingSeconds(3000, 1)", "3");
    ROW("after 1000 ms", "Rules.remainingSeconds(3000, 1000)", "2");
    ROW("after 2999 ms", "Rules.remainingSeconds(3000, 2999)", "1");
    ROW("at the deadline", "Rules.remainingSeconds(3000, 3000)", "0");
    ROW("late", "Rules.remainingSeconds(3000, 9000)", "0");
    ROW("report source", "[Rules.reportSource('abc'), Rules.reportSource('')]", "[\"session/abc\",\"\"]");
}

void tst_DetailsRules::countdown()
{
    regionLabel();
}

void tst_DetailsRules::optionList_data()
{
    columns();
    // Anything but an array under the key, or no options object at all, gives an empty list.
    // sameList compares the two lists by content, so a changed name makes them differ.
    ROW("a list", "Rules.optionList({regions: [{id: 'ja'}]}, 'regions')", "[{\"id\":\"ja\"}]");
    ROW("not a list", "Rules.optionList({regions: 'ja'}, 'regions')", "[]");
    ROW("missing", "Rules.optionList({}, 'configurations')", "[]");
    ROW("no options", "Rules.optionList(null, 'regions')", "[]");
    ROW("same JSON", "Rules.sameList([{id: 'a', name: 'A'}], [{id: 'a', name: 'A'}])", "true");
    ROW("changed name", "Rules.sameList([{id: 'a', name: 'A'}], [{id: 'a', name: 'B'}])", "false");
}

void tst_DetailsRules::optionList()
{
    regionLabel();
}

// QTEST_MAIN supplies main() and calls initMain first. The moc include is needed because this
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_DetailsRules)
#include "tst_detailsrules.moc"
