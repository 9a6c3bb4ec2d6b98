/*
 * Evaluates expressions against the surface's JavaScript rules module in a QML engine and compares
 * each result, as parsed JSON, with the expected JSON of its data row. rules_data builds the rows,
 * mostly through small lambdas that wrap a list or an entry into a call. rules then runs once per
 * row, using the single fixture made in initTestCase. Each row only evaluates an expression, so
 * nothing has to be rebuilt between rows.
 */
#include "kitfixture.h"

#include <QTest>

// The binding surface's pure rules, called through QML as the surface calls them: the player
// limit, the overlapping-mouse key, the status line with its colour, the title beside the dirty
// marker and the lines of the regional result.
class tst_InputSurfaceRules : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application, so the kit's setup is in place for
    // every test function.
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rules_data();
    void rules();

private:
    std::unique_ptr<KitFixture> m_kit;
};

void tst_InputSurfaceRules::initTestCase()
{
    // Built once for all rows rather than per row, and reset in cleanupTestCase so it is destroyed
    // before the application is.
    m_kit = std::make_unique<KitFixture>(KitFixture::WithoutContextObjects);
}

void tst_InputSurfaceRules::cleanupTestCase()
{
    m_kit.reset();
}

void tst_InputSurfaceRules::rules_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("expected"); // JSON of the result

    // The highest player among "p1" to "p4"; the cabinet and every other id count for nothing.
    const auto groups = [](const char *ids) {
        // Turns a JavaScript array of ids into entries with an id and a name: "['p1']" becomes a
        // call on [{id: 'p1', name: 'p1'}], the same shape as the model's binding groups.
        return "R.maximumPlayers(" + QByteArray(ids) + ".map(id => ({id: id, name: id})))";
    };
    QTest::newRow("players, none") << groups("[]") << QByteArray("0");
    QTest::newRow("players, cabinet") << groups("['cabinet']") << QByteArray("0");
    QTest::newRow("players, p1") << groups("['p1']") << QByteArray("1");
    QTest::newRow("players, cabinet p1 p2") << groups("['cabinet','p1','p2']") << QByteArray("2");
    // The result is the highest player number, not a count: p1 and p3 give 3.
    QTest::newRow("players, p1 p3") << groups("['p1','p3']") << QByteArray("3");
    // Zero, five, two digits, an upper-case P, a trailing letter and a leading space all fall
    // outside the pattern, so this row gives 0.
    QTest::newRow("players, outside the pattern") << groups("['p0','p5','p12','P2','p1x',' p2']") << QByteArray("0");
    // Input that is not a list gives 0 instead of an error.
    QTest::newRow("players, not a list") << QByteArray("R.maximumPlayers(null)") << QByteArray("0");
    // Only the first call has both flags true and a count above 1, and it is the only one expected
    // to be true; a count of 1 or either flag false gives false.
    QTest::newRow("limit shown") << QByteArray("[R.playerLimitShown(true, true, 2), R.playerLimitShown(true, true, 1),"
                                               " R.playerLimitShown(false, true, 4), R.playerLimitShown(true, false, 4)]")
                                 << QByteArray("[true,false,false,false]");

    // The key joins the game id, a bar and the group ids separated by commas, so any change in the
    // set of conflicting groups gives a new key.
    QTest::newRow("conflict key") << QByteArray("R.pointerConflictKey('igspc.gun', [{id: 'p1', player: 1}, {id: 'p3', player: 3}])")
                                  << QByteArray(R"("igspc.gun|p1,p3")");
    // An empty list and an undefined list both give an empty key.
    QTest::newRow("conflict key, none") << QByteArray("[R.pointerConflictKey('igspc.gun', []), R.pointerConflictKey('g', undefined)]")
                                        << QByteArray(R"(["",""])");
    // Each entry's player number gets a P prefix, and the labels are joined with a comma and a
    // space.
    QTest::newRow("conflict players") << QByteArray("R.conflictPlayers([{id: 'p1', player: 1}, {id: 'p3', player: 3}])")
                                      << QByteArray(R"("P1, P3")");

    // The six steps of the status line, each winning over those below it; `tr` marks what it
    // translated.
    const QByteArray tr = ", s => s === '' ? '' : '[' + s + ']')";
    // Every field is set, so each row blanks the fields of the steps above the one it tests; with
    // everything set, the error wins.
    const QByteArray all = "{coreError: 'E', keyCaptureHint: 'H', bindingActive: true, appendBinding: true, selectedName: 'Fire',"
                           " lastBindingStatus: 'B', liveStatus: 'L'}";
    // The core error comes out without brackets, so it is not passed through the translator.
    QTest::newRow("status, error first") << "R.statusText(" + all + tr << QByteArray(R"("E")");
    QTest::newRow("status, key hint") << "R.statusText(Object.assign(" + all + ", {coreError: ''})" + tr
                                      << QByteArray(R"("[H]")");
    // The template and the selected name are translated separately: the inner brackets mark the
    // name.
    QTest::newRow("status, adding") << "R.statusText(Object.assign(" + all + ", {coreError: '', keyCaptureHint: ''})" + tr
                                    << QByteArray(R"("[Adding binding for [Fire]. Press a key or operate the selected device.]")");
    QTest::newRow("status, replacing")
        << "R.statusText(Object.assign(" + all + ", {coreError: '', keyCaptureHint: '', appendBinding: false})" + tr
        << QByteArray(R"("[Replacing binding for [Fire]. Press a key or operate the selected device.]")");
    // The captured binding status is shown as given, without brackets, and wins over the live
    // status.
    QTest::newRow("status, captured") << "R.statusText({lastBindingStatus: 'B', liveStatus: 'L'}" + tr << QByteArray(R"("B")");
    QTest::newRow("status, live") << "R.statusText({liveStatus: 'L'}" + tr << QByteArray(R"("[L]")");
    QTest::newRow("status, standing") << "R.statusText({}" + tr
                                      << QByteArray(R"("[Click a binding to replace it; use × to remove it, or add another binding.]")");
    // With an identity translator, a selected name that looks like a placeholder is inserted once
    // and is not filled in again.
    QTest::newRow("status, a name with %1 stays a name")
        << QByteArray("R.statusText({bindingActive: true, selectedName: '%1'}, s => s)")
        << QByteArray(R"("Replacing binding for %1. Press a key or operate the selected device.")");
    // The warning colour goes with a core error and with an active binding, but not with a
    // captured status.
    QTest::newRow("status colour") << QByteArray("[R.statusWarning({coreError: 'x'}), R.statusWarning({bindingActive: true}),"
                                                 " R.statusWarning({lastBindingStatus: 'B'})]")
                                   << QByteArray("[true,true,false]");

    // Title beside the marker ("*" 12 wide here, so a reserve of 18).
    QTest::newRow("title fits") << QByteArray("R.titleWidth(100, 300, true, 12)") << QByteArray("100");
    // 400 is wider than 300 less the 18 reserved, so the title is cut to 282.
    QTest::newRow("title cut before the marker") << QByteArray("R.titleWidth(400, 300, true, 12)") << QByteArray("282");
    // Without the marker nothing is reserved, so the item width of 300 is the limit.
    QTest::newRow("title without marker") << QByteArray("R.titleWidth(400, 300, false, 12)") << QByteArray("300");
    // 10 less 18 would be negative, so the width stops at 0.
    QTest::newRow("item narrower than the reserve") << QByteArray("R.titleWidth(400, 10, true, 12)") << QByteArray("0");

    // The regional result, one line per variant.
    const QByteArray line = "R.regionalLine(%1, s => s)";
    const auto result = [&](const char *entry) { return QByteArray(line).replace("%1", entry); };
    QTest::newRow("result saved") << result("{game: 'g.jp', label: 'Japan', result: 'saved'}")
                                  << QByteArray(R"({"text":"Japan · Saved","failed":false})");
    // An empty label falls back to the game id.
    QTest::newRow("result shared, no label") << result("{game: 'g.us', label: '', result: 'shared'}")
                                             << QByteArray(R"({"text":"g.us · Already shared","failed":false})");
    QTest::newRow("result unchanged") << result("{game: 'g', label: 'Asia', result: 'unchanged'}")
                                      << QByteArray(R"({"text":"Asia · Already matches","failed":false})");
    // The cabinet reason is folded into the same line, in lower case.
    QTest::newRow("skipped, cabinet") << result("{game: 'g', label: 'Asia', result: 'skipped', reason: 'Different cabinet controls'}")
                                      << QByteArray(R"({"text":"Asia · Skipped: different cabinet controls","failed":false})");
    // A skip with no reason reads the same as the cabinet case.
    QTest::newRow("skipped, no reason") << result("{game: 'g', label: 'Asia', result: 'skipped'}")
                                        << QByteArray(R"({"text":"Asia · Skipped: different cabinet controls","failed":false})");
    // Any other reason goes, through the translator, on its own line below "Skipped".
    QTest::newRow("skipped, other format")
        << QByteArray("R.regionalLine({game: 'g', label: 'Asia', result: 'skipped', reason: 'Different input profile format'},"
                      " s => s === 'Different input profile format' ? 'FORMAT' : s)")
        << QByteArray(R"({"text":"Asia · Skipped\nFORMAT","failed":false})");
    // The reason follows on a new line exactly as given, markup included, and failed is true.
    QTest::newRow("failed with reason") << result("{game: 'g', label: 'Asia', result: 'failed', reason: '<b>disk</b> full'}")
                                        << QByteArray(R"({"text":"Asia · Save not confirmed\n<b>disk</b> full","failed":true})");
    QTest::newRow("failed, no reason") << result("{game: 'g', label: 'Asia', result: 'failed'}")
                                       << QByteArray(R"({"text":"Asia · Save not confirmed","failed":true})");
    // A result value the rules do not know counts as a failure.
    QTest::newRow("unknown result") << result("{game: 'g', label: 'Asia', result: 'maybe'}")
                                    << QByteArray(R"({"text":"Asia · Save not confirmed","failed":true})");
}

void tst_InputSurfaceRules::rules()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, expected);

    // Compared as parsed JSON, so that key order does not matter.
    const QByteArray got = scriptJson(*m_kit, "import \"qrc:/qt/qml/Orvanel/ui/input/InputSurfaceRules.js\" as R", expression);
    // On a mismatch, the failure message is the JSON the expression actually produced.
    QVERIFY2(sameJson(got, expected), got.constData());
}

QTEST_MAIN(tst_InputSurfaceRules)
#include "tst_inputsurfacerules.moc"
