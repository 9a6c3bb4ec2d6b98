// The launch diagnostics page over a stand-in with exactly the members of the launch diagnostics
// that it reads (record, copy, revision, exporting; exportReport only to show it is never
// called), and its place in the shell: pushed for the diagnostics scope, its report request
// turned into the problem report of the attempt.
#include "kitfixture.h"
#include "shellfixture.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// The object published as igsDiagnostics. record() returns the stored map for a game, or an empty
// object when there is none. copy and exportReport append "copy:<game>" or "export:<game>" to
// calls, so tests can check which were invoked, and copy returns copyResult. publish builds a new
// records object instead of changing the old one and then bumps revision, so bindings that read
// either property are re-evaluated.
const QByteArray fakeDiagnostics = R"(
import QtQml
QtObject {
    property int revision: 0
    property bool exporting: false
    property var records: ({})
    property bool copyResult: true
    property var calls: []
    function record(game) { return records[game] || ({}) }
    function copy(game) { calls = calls.concat(["copy:" + game]); return copyResult }
    function exportReport(game) { calls = calls.concat(["export:" + game]); return true }
    function publish(game, value) {
        const next = Object.assign({}, records)
        next[game] = value
        records = next
        ++revision
    }
}
)";

// Published as coreManager in the shell test. diagnosticsForGame hands back whatever object is in
// diagnostics, which the test sets to the diagnostics object, for any game. runtimeForGame always
// gives null.
const QByteArray fakeCores = R"(
import QtQml
QtObject {
    property var diagnostics: null
    function diagnosticsForGame(game) { return diagnostics }
    function runtimeForGame(game) { return null }
}
)";

// Each key names a page item "diagnosticFact:<key>"; with no record, all nine must read "Not
// reported".
const QByteArray facts[] = {"time", "attempt", "phase", "code", "exitCode", "signal", "program", "backend", "logPath"};

} // namespace

class tst_LaunchDiagnosticsPage : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it creates the application object, so the kit's setup runs
    // first.
    static void initMain() { initKitTestMain(); }

private slots:
    // Qt Test runs init before every test function, so each one starts from a new kit.
    void init();
    void cleanup();
    void withoutRecord();
    void states_data();
    void states();
    void factsAndNotes();
    void logPreview();
    void copyAndExport();
    void byKeys_data();
    void byKeys();
    void shellPushesAndReports();

private:
    // Every test that uses the default id matches the game that publish() always writes to.
    QQuickItem *load(const QByteArray &gameId = "igspc.rf5");
    // Stores a record, given as QML/JavaScript literal text, for the game "igspc.rf5".
    void publish(const QByteArray &record);
    QQuickItem *named(const QString &name) const { return itemByName(m_page, name); }
    // Reads the item's text property as a string, whatever item type carries it.
    QString text(const QString &name) const { return named(name)->property("text").toString(); }

    std::unique_ptr<KitFixture> m_kit;
    // Kept from init so tests can set exporting or copyResult, publish records and read calls.
    QObject *m_diagnostics = nullptr;
    QQuickItem *m_page = nullptr;
};

// Both objects are published before any page is created, so the page finds them when it first
// binds.
void tst_LaunchDiagnosticsPage::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_diagnostics = m_kit->publish(QStringLiteral("igsDiagnostics"), fakeDiagnostics);
    m_kit->publish(QStringLiteral("gameLibraryModel"), standins::library);
}

void tst_LaunchDiagnosticsPage::cleanup()
{
    // The warnings are collected before the kit is reset, and checked only after it. A failing
    // QVERIFY2 returns at once, so checking last still lets the teardown run.
    const QString warnings = m_kit->unexpectedWarnings();
    // Cleared together with the kit, so no later test can reach an item from a torn-down engine.
    m_page = nullptr;
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QQuickItem *tst_LaunchDiagnosticsPage::load(const QByteArray &gameId)
{
    // gameId is spliced into the QML source between single quotes. qobject_cast gives null if the
    // root is no QQuickItem, which callers catch with QVERIFY(load()).
    m_page = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nLaunchDiagnosticsPage { anchors.fill: parent; gameId: '" + gameId + "' }",
        QSize(900, 900)));
    return m_page;
}

void tst_LaunchDiagnosticsPage::publish(const QByteArray &record)
{
    // The expression runs with the diagnostics object as its scope, so publish resolves to that
    // object's function. For example, "{ failed: true }" becomes publish('igspc.rf5', { failed:
    // true }).
    QQmlExpression expression(m_kit->engine().rootContext(), m_diagnostics,
                              QStringLiteral("publish('igspc.rf5', %1)").arg(QString::fromUtf8(record)));
    expression.evaluate();
    QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
}

// No record was ever published, so record() returns {} and the page must show its empty state.
void tst_LaunchDiagnosticsPage::withoutRecord()
{
    QVERIFY(load());
    QCOMPARE(m_page->property("pageTitle").toString(), QStringLiteral("Launch diagnostics"));
    QCOMPARE(m_page->property("sectionId").toString(), QStringLiteral("library"));
    QCOMPARE(text("diagnosticTitle"), QStringLiteral("igspc.rf5"));
    QCOMPARE(text("diagnosticSummary"), QStringLiteral("No retained launch failure."));
    QVERIFY(!named("copyLaunchDiagnostic")->isEnabled());
    QVERIFY(!named("exportLaunchDiagnostic")->isEnabled());
    for (const QByteArray &key : facts)
        QCOMPARE(text("diagnosticFact:" + key), QStringLiteral("Not reported"));
    QVERIFY(!named("diagnosticEvidence")->isVisible());
    QVERIFY(!named("diagnosticLogToggle")->isVisible());
    QVERIFY(!named("diagnosticCollecting")->isVisible());
}

// Columns: the record literal, the exporting flag, then the expected copy enablement, export
// enablement, export label and collecting indicator. failed without complete allows copy and shows
// collecting. complete also allows export. exporting disables export and relabels it. A failed
// value of the string 'true' counts as no failure at all.
void tst_LaunchDiagnosticsPage::states_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("exportEnabled");
    QTest::addColumn<QString>("exportText");
    QTest::addColumn<bool>("collecting");
    QTest::newRow("failed, evidence arriving") << QByteArray("{ failed: true, summary: 'x' }") << false
                                               << true << false << "Export diagnostic" << true;
    QTest::newRow("complete") << QByteArray("{ failed: true, complete: true, summary: 'x' }") << false
                              << true << true << "Export diagnostic" << false;
    QTest::newRow("export running") << QByteArray("{ failed: true, complete: true }") << true
                                    << true << false << QString::fromUtf8("Exporting…") << false;
    QTest::newRow("failed is not 'true'") << QByteArray("{ failed: 'true', complete: 1 }") << false
                                          << false << false << "Export diagnostic" << false;
}

void tst_LaunchDiagnosticsPage::states()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, exporting);
    QFETCH(bool, copy);
    QFETCH(bool, exportEnabled);
    QFETCH(QString, exportText);
    QFETCH(bool, collecting);
    QVERIFY(load());
    // exporting is set before the record arrives, so both inputs are in place when the buttons are
    // checked.
    m_diagnostics->setProperty("exporting", exporting);
    publish(record);
    QCOMPARE(named("copyLaunchDiagnostic")->isEnabled(), copy);
    QCOMPARE(named("exportLaunchDiagnostic")->isEnabled(), exportEnabled);
    QCOMPARE(text("exportLaunchDiagnostic"), exportText);
    QCOMPARE(named("diagnosticCollecting")->isVisible(), collecting);
}

void tst_LaunchDiagnosticsPage::factsAndNotes()
{
    QVERIFY(load());
    // This record covers the edge cases: a summary holding markup, an empty code, an exitCode of 0
    // and a signal of 9. It also sets both an export error and an export path.
    publish("{ failed: true, complete: true, summary: '<img src=\"x\">Core crashed', time: '2026-01-02T03:04:05.006Z',"
            " attempt: '0123456789abcdef0123456789abcdef', phase: 'worker-start', code: '', exitCode: 0, signal: 9,"
            " program: '/cores/viper', backend: 'native', logPath: '/logs/core.log', detail: 'Exited early',"
            " logTruncated: true, logCreated: false, exportPath: '/state/diagnostics/report.json',"
            " exportError: 'Disk full' }");
    QCOMPARE(text("diagnosticSummary"), QStringLiteral("<img src=\"x\">Core crashed"));
    // PlainText makes the img tag show as literal characters instead of being rendered.
    QCOMPARE(named("diagnosticSummary")->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(text("diagnosticFact:phase"), QStringLiteral("Native process"));
    // An empty code counts as not reported, while the zero exitCode on the next line is still
    // shown as "0".
    QCOMPARE(text("diagnosticFact:code"), QStringLiteral("Not reported"));
    QCOMPARE(text("diagnosticFact:exitCode"), QStringLiteral("0"));
    QCOMPARE(text("diagnosticFact:signal"), QStringLiteral("9"));
    // detail comes first, then one note for logTruncated true and one for logCreated false, joined
    // with newlines.
    QCOMPARE(text("diagnosticEvidence"),
             QStringLiteral("Exited early\nThe upstream log was truncated.\nNo game log was created for this attempt."));
    QObject *theme = m_kit->singleton("Theme");
    QVERIFY(named("diagnosticExport")->isVisible());
    // When exportError is set it wins over exportPath and is drawn in the theme's danger color.
    QCOMPARE(text("diagnosticExport"), QStringLiteral("Disk full"));
    QCOMPARE(colorOf(named("diagnosticExport"), "color"), themeColor(theme, "danger"));
    publish("{ failed: true, phase: 'warp', exportPath: '/state/diagnostics/report.json' }");
    // A phase with no known label is shown as its raw value, unlike 'worker-start' above.
    QCOMPARE(text("diagnosticFact:phase"), QStringLiteral("warp"));
    QCOMPARE(text("diagnosticExport"), QStringLiteral("/state/diagnostics/report.json"));
    QCOMPARE(colorOf(named("diagnosticExport"), "color"), themeColor(theme, "text"));
}

void tst_LaunchDiagnosticsPage::logPreview()
{
    QVERIFY(load());
    // A logTail of only whitespace and an empty stderr count as no log text, so the toggle stays
    // hidden.
    publish("{ failed: true, logTail: ' \\n ', stderr: '' }");
    QVERIFY(!named("diagnosticLogToggle")->isVisible());
    publish("{ failed: true, logTail: '', stderr: 'bridge <b>stderr</b>' }");
    QQuickItem *toggle = named("diagnosticLogToggle");
    QVERIFY(toggle->isVisible());
    QCOMPARE(toggle->property("text").toString(), QStringLiteral("Show log tail"));
    QVERIFY(!named("diagnosticLog")->isVisible());
    // Invoking the clicked signal directly acts as a press without any pointer events.
    QMetaObject::invokeMethod(toggle, "clicked");
    QCOMPARE(toggle->property("text").toString(), QStringLiteral("Hide log"));
    QVERIFY(named("diagnosticLog")->isVisible());
    // The stderr markup is shown as written, not rendered.
    QCOMPARE(text("diagnosticLog"), QStringLiteral("bridge <b>stderr</b>"));
    QCOMPARE(named("diagnosticLog")->property("font").value<QFont>().family(), QStringLiteral("monospace"));
    publish("{ failed: true, logTail: 'tail', stderr: 'err' }");
    // When both are present, the tail comes first and stderr follows after a newline.
    QCOMPARE(text("diagnosticLog"), QStringLiteral("tail\nerr"));
    // A new record without log text closes the preview for good.
    publish("{ failed: true }");
    QVERIFY(!toggle->isVisible());
    QCOMPARE(m_page->property("showLog").toBool(), false);
    publish("{ failed: true, logTail: 'again' }");
    QCOMPARE(toggle->property("text").toString(), QStringLiteral("Show log tail"));
    QVERIFY(!named("diagnosticLog")->isVisible());
}

void tst_LaunchDiagnosticsPage::copyAndExport()
{
    QVERIFY(load());
    // Each emission carries the game id and the record's attempt, which is empty when the record
    // has none.
    QSignalSpy reports(m_page, SIGNAL(reportRequested(QString,QString)));
    publish("{ failed: true, complete: true, attempt: 'abc' }");
    QQuickItem *copy = named("copyLaunchDiagnostic");
    QCOMPARE(copy->property("text").toString(), QStringLiteral("Copy diagnostic"));
    QMetaObject::invokeMethod(copy, "clicked");
    QCOMPARE(copy->property("text").toString(), QStringLiteral("Copied"));
    // A second copy that succeeds leaves the label at "Copied".
    QMetaObject::invokeMethod(copy, "clicked");
    QCOMPARE(copy->property("text").toString(), QStringLiteral("Copied"));
    // A new record leaves it; a copy that finds nothing turns it back.
    publish("{ failed: true, complete: true }");
    QCOMPARE(copy->property("text").toString(), QStringLiteral("Copied"));
    // A false copyResult makes copy() report failure, which turns the label back.
    m_diagnostics->setProperty("copyResult", false);
    QMetaObject::invokeMethod(copy, "clicked");
    QCOMPARE(copy->property("text").toString(), QStringLiteral("Copy diagnostic"));

    // This record has no attempt, so the first report carries "". The second export follows a
    // record with attempt 'abc'. The calls list shows export never reaches exportReport: only the
    // three copies were recorded.
    QMetaObject::invokeMethod(named("exportLaunchDiagnostic"), "clicked");
    publish("{ failed: true, complete: true, attempt: 'abc' }");
    QMetaObject::invokeMethod(named("exportLaunchDiagnostic"), "clicked");
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.at(0), (QVariantList{"igspc.rf5", ""}));
    QCOMPARE(reports.at(1), (QVariantList{"igspc.rf5", "abc"}));
    QCOMPARE(plain(m_diagnostics->property("calls")).toStringList(),
             (QStringList{"copy:igspc.rf5", "copy:igspc.rf5", "copy:igspc.rf5"}));
}

void tst_LaunchDiagnosticsPage::byKeys_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("complete, with evidence and log")
        << QByteArray("{ failed: true, complete: true, attempt: 'abc', detail: 'Exited early',"
                      " exportPath: '/state/report.json', logTail: 'tail', stderr: 'err' }")
        << QStringList{"copyLaunchDiagnostic", "exportLaunchDiagnostic", "diagnosticLogToggle"};
    QTest::newRow("evidence still arriving")
        << QByteArray("{ failed: true, logTail: 'tail' }")
        << QStringList{"copyLaunchDiagnostic", "diagnosticLogToggle"};
}

// By keyboard alone: Tab passes copy, export and the log toggle in that order with their
// rings, never stopping on the read-only evidence; Space copies and opens the log, and the
// toggle keeps the focus.
void tst_LaunchDiagnosticsPage::byKeys()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, order);
    QVERIFY(load());
    publish(record);
    // Walking one more stop than there are controls must land back on the first, so the chain
    // wraps. One Backtab from there must reach the last control.
    QCOMPARE(tabWalk(m_kit->window(), order.size() + 1), order + QStringList{order.constFirst()});
    QCOMPARE(tabWalk(m_kit->window(), 1, Qt::Key_Backtab), QStringList{order.constLast()});

    // From the last control, one Tab wraps round to copy, so Space goes to the copy button.
    QCOMPARE(tabWalk(m_kit->window(), 1), QStringList{"copyLaunchDiagnostic"});
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QCOMPARE(text("copyLaunchDiagnostic"), QStringLiteral("Copied"));
    // The remaining stops end on the log toggle in both rows, whether or not export is in the
    // chain.
    QCOMPARE(tabWalk(m_kit->window(), order.size() - 1).constLast(), QStringLiteral("diagnosticLogToggle"));
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QVERIFY(named("diagnosticLog")->isVisible());
    QCOMPARE(text("diagnosticLogToggle"), QStringLiteral("Hide log"));
    QQuickItem *toggle = named("diagnosticLogToggle");
    QVERIFY(toggle->hasActiveFocus());
    QVERIFY(toggle->property("keyboardFocusVisible").toBool());
    // The open log is no Tab stop either: Tab comes round to copy, Backtab back to the toggle.
    QCOMPARE(tabWalk(m_kit->window(), 1), QStringList{"copyLaunchDiagnostic"});
    QCOMPARE(tabWalk(m_kit->window(), 1, Qt::Key_Backtab), QStringList{"diagnosticLogToggle"});
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QVERIFY(!named("diagnosticLog")->isVisible());
}

void tst_LaunchDiagnosticsPage::shellPushesAndReports()
{
    // The shell has its own kit, which cleanup does not check, so this test checks its warnings
    // itself at the end.
    ShellFixture shell;
    QObject *diagnostics = shell.publish(QStringLiteral("igsDiagnostics"), fakeDiagnostics);
    QObject *cores = shell.publish(QStringLiteral("coreManager"), fakeCores);
    // Lets the shell reach this diagnostics object through coreManager for any game.
    cores->setProperty("diagnostics", QVariant::fromValue(diagnostics));
    QVERIFY(shell.load());
    // The report dialog records each begin call. An attempt "abc" turns into "session/abc", and an
    // empty attempt leaves nothing after the last colon.
    QObject *report = shell.attachDialog("reportDialog");
    call(shell.shell(), "openSettings", {"diagnostics", "igspc.rf5"});
    QQuickItem *page = shell.currentPage();
    QCOMPARE(page->objectName(), QStringLiteral("launchDiagnosticsPage"));
    QCOMPARE(page->property("gameId").toString(), QStringLiteral("igspc.rf5"));
    QCOMPARE(shell.title(), QStringLiteral("Launch diagnostics"));
    QMetaObject::invokeMethod(page, "reportRequested", Q_ARG(QString, "igspc.rf5"), Q_ARG(QString, "abc"));
    QMetaObject::invokeMethod(page, "reportRequested", Q_ARG(QString, "igspc.rf5"), Q_ARG(QString, ""));
    QCOMPARE(plain(report->property("calls")).toStringList(),
             (QStringList{"begin:igspc.rf5:session/abc", "begin:igspc.rf5:"}));
    // The calls list stays empty: turning a request into a report neither copies nor exports.
    QVERIFY(plain(diagnostics->property("calls")).toStringList().isEmpty());

    // The Viper launch dialog is not made with the shell, only on its first use, and only once.
    QVERIFY(!shell.shell()->property("viperLaunch").value<QObject *>());
    QObject *viper = call(shell.shell(), "viperLaunchDialog").value<QObject *>();
    QVERIFY(viper);
    QCOMPARE(viper->objectName(), QStringLiteral("viperLaunchDialog"));
    QCOMPARE(shell.shell()->property("viperLaunch").value<QObject *>(), viper);
    // A second call returns the same object instead of making a new one.
    QCOMPARE(call(shell.shell(), "viperLaunchDialog").value<QObject *>(), viper);
    // Creating the dialog does not show it.
    QVERIFY(!viper->property("visible").toBool());
    const QString warnings = shell.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_LaunchDiagnosticsPage)
#include "tst_launchdiagnosticspage.moc"
