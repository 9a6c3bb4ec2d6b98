/*
 * Runs the report form's JavaScript rules the way the dialog calls them: each data-driven slot
 * builds one expression from its row's text, evaluates it through call(), and compares the compact
 * JSON byte for byte. Expected values must therefore match the serializer's quoting and spacing
 * exactly. Every expression sees the same fixed scope of a fake library, five source records, a
 * recommended-source function and a marking translator. Rows refer to sources by position, such as
 * sources[0], so reordering the records changes what those rows test.
 */
#include "kitfixture.h"

#include <QTest>

// The problem report form's rules, called through QML as the dialog calls them, over a library
// of two families: "igspc.rf5-*" games share the browser id "igspc.rf5-m102cn", and
// "igspc.pm2008" is the other family. Sources are records as the report manager lists them.
class tst_ReportRules : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it constructs the application object, so initKitTestMain
    // runs first.
    static void initMain() { initKitTestMain(); }

private slots:
    void formKey_data();
    void formKey();
    void gameOptions_data();
    void gameOptions();
    void runs();
    void runLabel_data();
    void runLabel();
    void beginPlan_data();
    void beginPlan();
    void dialogSize_data();
    void dialogSize();
    void reportFolder_data();
    void reportFolder();

private:
    // The expression's value as compact JSON; `library`, `sources` and `recommended` are in scope.
    QByteArray call(const QByteArray &expression);
};

// Hands the rules import line, the expression and the scope to scriptJson as separate pieces, so
// expressions may use any name the scope declares.
QByteArray tst_ReportRules::call(const QByteArray &expression)
{
    // translate wraps text as T(...), so a result shows which labels went through it.
    // browserGameId maps every id starting with igspc.rf5 to the shared browser id, and gameById
    // knows only the two browser ids, so konami-viper.gone counts as a game the library lacks. The
    // records differ on purpose: a3 failed, a2 and a1 are complete, frontend/r1 has started
    // instead of time, and the crash record has no time.
    const QByteArray scope = R"x(
        const library = {
            reportGameOptions: () => [{ id: "igspc.rf5-m102cn", title: "Rhythm Five" },
                                      { id: "igspc.pm2008", title: "Pump Master <2008>" }],
            browserGameId: game => game.startsWith("igspc.rf5") ? "igspc.rf5-m102cn" : game,
            gameById: id => id === "igspc.rf5-m102cn" ? { title: "Rhythm Five", browserTitle: "Rhythm Five (CN)" }
                          : id === "igspc.pm2008" ? { title: "Pump Master <2008>" } : undefined
        }
        const sources = [
            { id: "session/a3", game: "igspc.rf5-m104", time: "2026-12-14T10:00:00", failed: true, complete: false },
            { id: "session/a2", game: "konami-viper.gone", time: "2026-12-13T10:00:00", failed: false, complete: true },
            { id: "session/a1", game: "igspc.rf5-m102cn", time: "2026-12-12T10:00:00", failed: false, complete: true,
              dumps: [{ file: "core.dmp" }] },
            { id: "frontend/r1", started: "2026-12-14T09:00:00", failed: false, label: "Orvanel · now" },
            { id: "crash/core-x.dmp", failed: true, nativeCrash: true, dumps: [{}] }
        ]
        const recommended = () => "frontend/r1"
        const translate = text => "T(" + text + ")"
    )x";
    return scriptJson("import \"qrc:/qt/qml/Orvanel/ui/report/ReportRules.js\" as Rules", expression, scope);
}

void tst_ReportRules::formKey_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QByteArray>("key");
    // The key is a JSON text held in a string, hence the doubled quoting. Its order is five text
    // fields (category, game, source, description, screenshot) followed by two ticks.
    QTest::newRow("blank") << QByteArray("{}") << QByteArray(R"x("[\"\",\"\",\"\",\"\",\"\",false,false]")x");
    // The description's quotes are escaped twice: once inside the key text and once when that
    // string is itself written as JSON.
    QTest::newRow("filled, in order")
        << QByteArray("{ includeEnvironment: true, includeDump: true, screenshot: 'file:///s.png', description: 'It \"froze\"',"
                      " sourceId: 'session/a1', gameId: 'igspc.pm2008', category: 'game' }")
        << QByteArray(R"x("[\"game\",\"igspc.pm2008\",\"session/a1\",\"It \\\"froze\\\"\",\"file:///s.png\",true,true]")x");
    // Only a real tick counts, not a truthy text.
    QTest::newRow("ticks are booleans") << QByteArray("{ includeDump: 'yes', includeEnvironment: 1 }")
                                        << QByteArray(R"x("[\"\",\"\",\"\",\"\",\"\",false,false]")x");
}

void tst_ReportRules::formKey()
{
    QFETCH(QByteArray, form);
    QFETCH(QByteArray, key);
    QCOMPARE(call("Rules.formKey(" + form + ")"), key);
}

void tst_ReportRules::gameOptions_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QByteArray>("options");
    // The blank choice comes first, then the library's games in library order under their
    // translated titles; the angle brackets stay raw in JSON.
    const QByteArray head = R"x([{"id":"","label":"Choose"},{"id":"igspc.rf5-m102cn","label":"T(Rhythm Five)"},)x"
                            R"x({"id":"igspc.pm2008","label":"T(Pump Master <2008>)"})x";
    // The run of a game the library lacks is offered by its id; runs of library families add nothing.
    QTest::newRow("library and runs") << QByteArray("library, sources, ''")
                                      << head + R"x(,{"id":"konami-viper.gone","label":"T(konami-viper.gone)"}])x";
    // A chosen id that is neither in the library nor in the sources is still appended, so the form
    // can show it.
    QTest::newRow("chosen game kept") << QByteArray("library, [], 'sega-nu.other'")
                                      << head + R"x(,{"id":"sega-nu.other","label":"T(sega-nu.other)"}])x";
    // A chosen id already offered by the library adds no second entry.
    QTest::newRow("chosen game listed once") << QByteArray("library, [], 'igspc.pm2008'") << head + "]";
    // A null library leaves only the placeholder choice.
    QTest::newRow("no library") << QByteArray("null, [], ''") << QByteArray(R"x([{"id":"","label":"Choose"}])x");
}

void tst_ReportRules::gameOptions()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QByteArray, options);
    // The placeholder is passed as 'Choose' and comes back untranslated, unlike the game labels.
    QCOMPARE(call("Rules.gameOptions(" + arguments + ", 'Choose', translate)"), options);
}

void tst_ReportRules::runs()
{
    // Every attempt of the family, in the sources' order; none for no game.
    QCOMPARE(call("Rules.runs(library, sources, 'igspc.rf5-m102cn').map(run => run.id)"),
             QByteArray(R"x(["session/a3","session/a1"])x"));
    QCOMPARE(call("Rules.runs(library, sources, 'igspc.pm2008')"), QByteArray("[]"));
    QCOMPARE(call("Rules.runs(library, sources, '')"), QByteArray("[]"));
    // browserTitle wins when present; igspc.pm2008 has none, so its plain title is used.
    QCOMPARE(call("Rules.gameName(library, 'igspc.rf5-m102cn', translate)"), QByteArray(R"x("T(Rhythm Five (CN))")x"));
    QCOMPARE(call("Rules.gameName(library, 'igspc.pm2008', translate)"), QByteArray(R"x("T(Pump Master <2008>)")x"));
}

void tst_ReportRules::runLabel_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("label");
    // The state text is chosen in this order: failed, then complete (ended), otherwise in
    // progress.
    QTest::newRow("failed attempt") << QByteArray("sources[0]") << "at 2026-12-14T10:00:00 · failed";
    QTest::newRow("ended attempt") << QByteArray("sources[1]") << "at 2026-12-13T10:00:00 · ended";
    QTest::newRow("application run") << QByteArray("sources[3]") << "at 2026-12-14T09:00:00 · running";
    QTest::newRow("no time") << QByteArray("sources[4]") << "unknown · failed";
    // The formatter returns an empty string for 'bad', and the test expects that empty result to
    // fall back to unknownTime.
    QTest::newRow("unreadable time") << QByteArray("{ time: 'bad', complete: true }") << "unknown · ended";
    QTest::newRow("time wins over start") << QByteArray("{ time: 't1', started: 't2' }") << "at t1 · running";
    // Even an undefined row must yield a label rather than throw.
    QTest::newRow("nothing") << QByteArray("undefined") << "unknown · running";
}

void tst_ReportRules::runLabel()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, label);
    const QByteArray texts = "{ failed: 'failed', ended: 'ended', inProgress: 'running', unknownTime: 'unknown' }";
    // The formatter returns '' for 'bad' and 'at ' plus the time otherwise. The result arrives as
    // a JSON string, so the expected label is wrapped in quotes before comparing.
    QCOMPARE(QString::fromUtf8(call("Rules.runLabel(" + row + ", time => time === 'bad' ? '' : 'at ' + time, " + texts + ")")),
             QLatin1Char('"') + label + QLatin1Char('"'));
}

void tst_ReportRules::beginPlan_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QByteArray>("game");
    QTest::addColumn<QByteArray>("incident");
    QTest::addColumn<QByteArray>("plan");
    // While the form is preparing or the manager is busy, the plan is only to show the dialog,
    // even with an unfinished form.
    QTest::newRow("preparing") << QByteArray("{ preparing: true, unfinished: true }") << QByteArray("'igspc.pm2008'")
                               << QByteArray("'session/a1'") << QByteArray(R"x({"action":"show"})x");
    QTest::newRow("manager busy") << QByteArray("{ busy: true }") << QByteArray("''") << QByteArray("''")
                                  << QByteArray(R"x({"action":"show"})x");
    // An unfinished form is restored, but a completed save (next row) overrides it and starts
    // fresh.
    QTest::newRow("unfinished form") << QByteArray("{ unfinished: true }") << QByteArray("'igspc.pm2008'")
                                     << QByteArray("'session/a1'") << QByteArray(R"x({"action":"restore"})x");
    QTest::newRow("after a completed save") << QByteArray("{ completed: true, unfinished: true }") << QByteArray("''")
                                            << QByteArray("''")
                                            << QByteArray(R"x({"action":"fresh","gameId":"igspc.rf5-m102cn","category":"","sourceId":""})x");
    // With no game given, the last played id igspc.rf5-m104 is mapped to its browser id
    // igspc.rf5-m102cn.
    QTest::newRow("nothing given: last played") << QByteArray("{}") << QByteArray("''") << QByteArray("''")
        << QByteArray(R"x({"action":"fresh","gameId":"igspc.rf5-m102cn","category":"","sourceId":""})x");
    QTest::newRow("a game, no incident") << QByteArray("{}") << QByteArray("'igspc.rf5-m104'") << QByteArray("''")
        << QByteArray(R"x({"action":"fresh","gameId":"igspc.rf5-m102cn","category":"","sourceId":""})x");
    // A listed incident's own game wins over the game passed in: session/a2 belongs to
    // konami-viper.gone.
    QTest::newRow("listed attempt") << QByteArray("{}") << QByteArray("'igspc.pm2008'") << QByteArray("'session/a2'")
        << QByteArray(R"x({"action":"fresh","gameId":"konami-viper.gone","category":"game","sourceId":"session/a2"})x");
    // With no game and an unknown incident, the category is 'other' and the source comes from
    // recommended(), which returns frontend/r1.
    QTest::newRow("unlisted incident, no game") << QByteArray("{}") << QByteArray("''") << QByteArray("'session/zz'")
        << QByteArray(R"x({"action":"fresh","gameId":"igspc.rf5-m102cn","category":"other","sourceId":"frontend/r1"})x");
    // The game's first run in source order, session/a3, becomes the source.
    QTest::newRow("unlisted incident, a game with runs") << QByteArray("{}") << QByteArray("'igspc.rf5-m102cn'")
        << QByteArray("'session/zz'")
        << QByteArray(R"x({"action":"fresh","gameId":"igspc.rf5-m102cn","category":"game","sourceId":"session/a3"})x");
    // igspc.pm2008 has no runs, so the recommended source is used, but the category stays 'game'.
    QTest::newRow("unlisted incident, a game without runs") << QByteArray("{}") << QByteArray("'igspc.pm2008'")
        << QByteArray("'session/zz'")
        << QByteArray(R"x({"action":"fresh","gameId":"igspc.pm2008","category":"game","sourceId":"frontend/r1"})x");
}

void tst_ReportRules::beginPlan()
{
    QFETCH(QByteArray, state);
    QFETCH(QByteArray, game);
    QFETCH(QByteArray, incident);
    QFETCH(QByteArray, plan);
    // The last played id is the same for every row: 'igspc.rf5-m104'.
    QCOMPARE(call("Rules.beginPlan(" + state + ", " + game + ", " + incident
                  + ", library, sources, 'igspc.rf5-m104', recommended)"), plan);
}

void tst_ReportRules::dialogSize_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<int>("height");
    // The arguments are completed, category and window height.
    QTest::newRow("no category") << QByteArray("false, '', 1000") << 560;
    QTest::newRow("other") << QByteArray("false, 'other', 1000") << 560;
    QTest::newRow("game") << QByteArray("false, 'game', 1000") << 650;
    QTest::newRow("completed") << QByteArray("true, 'game', 1000") << 320;
    // Heights are capped at the window height minus 32: a 600 window gives 568 instead of 650, and
    // a 300 window gives 268 instead of 320.
    QTest::newRow("small window") << QByteArray("false, 'game', 600") << 568;
    QTest::newRow("completed, tiny window") << QByteArray("true, 'game', 300") << 268;
}

void tst_ReportRules::dialogSize()
{
    QFETCH(QByteArray, arguments);
    QFETCH(int, height);
    QCOMPARE(call("Rules.dialogHeight(" + arguments + ")").toInt(), height);
    // Width follows the same margin: 1040 minus 32 is 1008, above 640, so the result is 640; 600
    // minus 32 gives 568.
    QCOMPARE(call("Rules.dialogWidth(1040)").toInt(), 640);
    QCOMPARE(call("Rules.dialogWidth(600)").toInt(), 568);
}

void tst_ReportRules::reportFolder_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("offered");
    QTest::newRow("review") << "Report storage needs manual review" << true;
    QTest::newRow("redirected") << "Report storage contains a redirected file" << true;
    QTest::newRow("full") << "Report storage is full; delete an old report first" << true;
    QTest::newRow("limit") << "Report storage limit reached" << true;
    // The count message is offered even though it does not start with "Report storage".
    QTest::newRow("count") << "Keep at most 20 reports; delete an old report first" << true;
    // Not every storage message offers the folder; a failure to create the storage does not.
    QTest::newRow("cannot create") << "Cannot create report storage" << false;
    QTest::newRow("destination") << "Choose a local report destination" << false;
    // The matching is case-sensitive, so lower-case text is not offered.
    QTest::newRow("letter case") << "report storage is full" << false;
    QTest::newRow("none") << "" << false;
}

void tst_ReportRules::reportFolder()
{
    QFETCH(QString, error);
    QFETCH(bool, offered);
    // The error text is placed inside single quotes unescaped, so rows must not contain a single
    // quote.
    QCOMPARE(call("Rules.offersReportFolder('" + error.toUtf8() + "')"), offered ? QByteArray("true") : QByteArray("false"));
}

// The test class is declared in this .cpp and uses Q_OBJECT, so its moc output must be included
// here.
QTEST_MAIN(tst_ReportRules)
#include "tst_reportrules.moc"
