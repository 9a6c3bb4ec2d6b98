/*
 * Drives the CardEditorPage QML component against a scripted client object published to QML as
 * igsCore. The client records each call in `calls` and replies only when a test calls its `answer`
 * function. Each test builds a new fixture and page through `open`, which waits for the page's
 * `built` flag. It then acts through `run` (QML expressions evaluated with the page as scope),
 * `item` lookups by object name, and `click`. Setting the client's `outstanding` code directly
 * turns its busy flags on or off without recording a call, which is how tests put the page into a
 * busy state.
 */
#include "kitfixture.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

// The card editor page over a stand-in game core client that records every call and answers
// when the test says, in the order the real client keeps: the document or preview first, then
// `changed`, then `commandFinished`. The layout, the preview cycle and the leave rules.
class tst_CardEditorPage : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this static hook before the application object is made, so whatever
    // initKitTestMain sets up is in place first.
    static void initMain() { initKitTestMain(); }

private slots:
    // QTest runs this after every test function, including ones that failed partway.
    void cleanup();
    void openedCardShowsGenericRows();
    void failedOpenLeavesAnEmptyPage();
    void previewCycle();
    void ruleBindingsFollowWhatTheyRead();
    void staleAndForeignPreviews();
    void previewKeepsScrollAndRows();
    void previewSectionsFollowRecords();
    void longSectionBuildsRowsNearTheView();
    void leaveRules_data();
    void leaveRules();
    void dialogs();
    void saveFromDialogFails();
    void footerEnabling_data();
    void footerEnabling();
    void exportPicker();
    void revertingEditsLeavesThePageClean();
    void refusedValueShowsTheClientError();
    void markupStaysText();
    void layoutGeometry_data();
    void layoutGeometry();
    void keyboardAlone();

private:
    // An empty document sends no open answer, leaving the page with nothing loaded; an empty
    // client means kClient.
    QQuickItem *open(const QByteArray &document = {}, QSize size = QSize(1040, 680), const QByteArray &client = {});
    QQuickItem *item(const QString &name) const;
    QVariant run(const QString &expression, QObject *scope = nullptr);
    void click(const QString &name);

    // Owns the fixture for one test; the two pointers below are borrowed from it and are cleared
    // with it in cleanup.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_client = nullptr;
    QQuickItem *m_page = nullptr;
};

namespace {

// A generic card: a group of two number rows, a choice, a toggle and a duration.
const QByteArray kDocument = R"({card: 'card-1', label: 'Alice', view: '4', format: 'Generic', hasPrevious: true,
  canExportBin: true, nameSupported: true, playerName: 'AB', nameKnown: true, texts: [],
  nameAlphabet: ['A', 'B', 'C'], nameIndices: [0, 1, 255, 255], summaries: {},
  fields: [
    {id: 'score', label: 'Score', group: 'Totals', section: '', value: '5', maximum: '99', editable: true, help: 'Points'},
    {id: 'bonus', label: 'Bonus', group: 'Totals', section: '', value: '1', maximum: '99', editable: true},
    {id: 'mode', label: 'Mode', group: 'Setup', section: '', value: '9', maximum: '3', editable: true,
     choices: ['Easy', 'Hard'], choiceValues: ['0', '1']},
    {id: 'flag', label: 'Flag', group: 'Setup', section: '', value: '1', maximum: '1', editable: true, toggle: true},
    {id: 'lap', label: 'Lap', group: 'Times', section: 'Records', value: '65000', maximum: '6000000', editable: true,
     format: 'duration-ms'}]})";

// The stand-in client: `answer(operation, success, document)` replies as the real one does.
const QByteArray kClient = R"(
import QtQml
QtObject {
    property bool ready: true
    property bool busy: outstanding !== 0
    property bool commandBusy: outstanding !== 0
    property string error: ''
    property bool cardRawExportSupported: true
    property var cardDocument: ({})
    property int outstanding: 0
    property var calls: []
    property bool accepts: true
    signal cardPreviewReady(var document)
    signal changed()
    signal commandFinished(int operation, bool success)
    function record(call) { calls = calls.concat([call]); return accepts }
    function send(operation, call) { if (!record(call)) return false; outstanding = operation; changed(); return true }
    function openCard(id) { return send(19, 'open ' + id) }
    function previewCard(draft) { return send(24, 'preview ' + JSON.stringify(draft)) }
    function saveCard(draft) { return send(20, 'save ' + JSON.stringify(draft)) }
    function cloneCardAutomatically() { return send(21, 'clone') }
    function restoreCard() { return send(22, 'restore') }
    function exportCardBin(destination, card, view) { return record('export ' + card + ' ' + view) }
    function answer(success, document) {
        const operation = outstanding
        outstanding = 0
        if (success && operation === 24)
            cardPreviewReady(document)
        else if (success && document)
            cardDocument = document // emits cardDocumentChanged, as the client does
        changed()
        commandFinished(operation, success)
    }
    function log() { return JSON.stringify(calls) }
}
)";

} // namespace

// Reads the fixture's warnings before resetting it, because they can't be read once it is gone; a
// test that left any fails here even if its own checks passed.
void tst_CardEditorPage::cleanup()
{
    // m_kit is null when a test never reached open, so there is nothing to check.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // Resetting m_kit tears down the page and client, so the raw pointers are cleared right after
    // to keep any from pointing at them.
    m_kit.reset();
    m_client = nullptr;
    m_page = nullptr;
}

// Rebuilds everything for each call, so a test that calls open twice starts over with a new client
// and an empty call log.
QQuickItem *tst_CardEditorPage::open(const QByteArray &document, QSize size, const QByteArray &client)
{
    m_kit = std::make_unique<KitFixture>();
    // The page reads the client under the name igsCore, and `run` expressions reach it by that
    // same name.
    m_client = m_kit->publish(QStringLiteral("igsCore"), client.isEmpty() ? kClient : client);
    m_kit->buildInFrames();
    // cardId is card-1, so every document and preview a test sends must say card 'card-1' or the
    // page ignores it.
    m_page = qobject_cast<QQuickItem *>(m_kit->create("import QtQuick\nimport Orvanel\nCardEditorPage { width: "
                                                          + QByteArray::number(size.width()) + "; height: "
                                                          + QByteArray::number(size.height())
                                                          + "; gameId: 'igspc.x'; cardId: 'card-1' }",
                                                      size));
    // At this point the page has already called openCard, so `outstanding` is 19 and `answer`
    // stores the document in cardDocument, then emits changed and commandFinished(19, true).
    if (m_page && !document.isEmpty())
        run("igsCore.answer(true, " + QString::fromUtf8(document) + ")");
    // What the page shows is built over the frames after it is made and after the card is in.
    if (m_page && !QTest::qWaitFor([this] { return m_page->property("built").toBool(); }))
        return nullptr;
    // A null return makes each caller's QVERIFY(open(...)) fail instead of dereferencing a page
    // that never finished building.
    return m_page;
}

// Searches from the window's content item. Tests treat a null result as the named item not being
// there, for example a row that is not built.
QQuickItem *tst_CardEditorPage::item(const QString &name) const
{
    return shownItemByName(m_kit->window()->contentItem(), name);
}

// With the page as scope object, bare names such as `sections` or `changes` resolve to page
// members, while `igsCore` resolves to the published client. A script error is only printed as a
// warning, so the caller's next comparison is what fails.
QVariant tst_CardEditorPage::run(const QString &expression, QObject *scope)
{
    QQmlExpression script(m_kit->engine().rootContext(), scope ? scope : m_page, expression);
    const QVariant result = script.evaluate();
    if (script.hasError())
        qWarning("%s", qPrintable(script.error().toString()));
    return result;
}

// QVERIFY inside a helper returns only from the helper, so a failed check here records the failure
// but lets the calling test go on. The first check also keeps the isEnabled call off a null item.
void tst_CardEditorPage::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target && target->isVisible(), qPrintable(name));
    QVERIFY2(target->isEnabled(), qPrintable(name));
    clickItem(target);
}

// The empty section of the first four fields shows as "Basic details", and lap's section 'Records'
// becomes the second entry.
void tst_CardEditorPage::openedCardShowsGenericRows()
{
    QVERIFY(open(kDocument));
    // The page must have asked for the card exactly once while it was built.
    QCOMPARE(run("igsCore.log()").toString(), QStringLiteral("[\"open card-1\"]"));
    QVERIFY(!m_page->property("loading").toBool());
    QVERIFY(m_page->property("canSubmit").toBool());
    QCOMPARE(run("sections").toStringList(), (QStringList{"Basic details", "Records"}));
    QCOMPARE(run("pageTitle").toString(), QStringLiteral("Edit card"));
    QVERIFY(item("cardSection:Basic details") && item("cardSection:Records"));
    QCOMPARE(item("cardEditorLabel")->property("text").toString(), QStringLiteral("Alice"));
    // nameSupported is true, so the picker over nameAlphabet is shown and the plain name field is
    // not.
    QVERIFY(item("genericCardNamePicker")->isVisible());
    QVERIFY(!item("cardEditorName")->isVisible());
    QCOMPARE(item("cardEditorField:score")->property("text").toString(), QStringLiteral("5"));
    QVERIFY(item("cardEditorToggle:flag")->property("checked").toBool());
    // A value outside the choices is kept and said so.
    QCOMPARE(run("choiceText('mode')").toString(), QStringLiteral("Unknown value (preserved)"));
    QVERIFY(!item("cardExperienceSummary")->isVisible());
    QCOMPARE(run("contentItem !== null").toBool(), true);

    // Choosing the second section moves step to 1. The lap row is built only then, and the first
    // section's rows are released.
    click(QStringLiteral("cardSection:Records"));
    QCOMPARE(m_page->property("step").toInt(), 1);
    QTRY_VERIFY(item("cardEditorField:lap") && item("cardEditorField:lap")->isVisible());
    // The duration-ms value 65000 is shown as 1 minute and 5.000 seconds: 65000 = 60000 + 5000.
    QCOMPARE(item("cardEditorField:lap")->property("text").toString(), QStringLiteral("1:05.000"));
    QVERIFY(!item("cardEditorLabel")->isVisible());
    QVERIFY(!item("cardEditorField:score"));
}

void tst_CardEditorPage::failedOpenLeavesAnEmptyPage()
{
    // With accepts false, openCard records its call but returns false and never sets
    // `outstanding`. No document is passed, so no answer ever arrives; the page must still reach
    // `built`.
    QVERIFY(open({}, QSize(1040, 680), QByteArray(kClient).replace("property bool accepts: true", "property bool accepts: false")));
    QVERIFY(!m_page->property("loading").toBool());
    QVERIFY(!m_page->property("canSubmit").toBool());
    QVERIFY(!m_page->property("canEdit").toBool());
    QVERIFY(!m_page->property("dirty").toBool());
    // Every action in the footer must be off when no card was loaded.
    for (const char *button : {"cardEditorClone", "cardEditorRestore", "cardEditorReset", "cardEditorSave"})
        QVERIFY2(!item(QLatin1String(button))->isEnabled(), button);
}

// An edit asks for a preview 120 ms later; the preview's derived values show; the draft and the
// document stay.
void tst_CardEditorPage::previewCycle()
{
    QVERIFY(open(kDocument));
    // setField only changes the draft; the client sees nothing until the preview timer fires.
    run("setField(field('score'), 7)");
    QVERIFY(m_page->property("dirty").toBool());
    QCOMPARE(run("igsCore.calls.length").toInt(), 1);
    // Halfway through the 120 ms delay no preview has gone out yet; QTRY_COMPARE then waits for
    // it.
    QTest::qWait(60);
    QCOMPARE(run("igsCore.calls.length").toInt(), 1);
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 2);
    // The draft sent holds only the changed field, not the whole card.
    QCOMPARE(run("igsCore.calls[1]").toString(), QStringLiteral("preview {\"fields\":[{\"id\":\"score\",\"value\":\"7\"}]}"));
    QVERIFY(m_page->property("previewInFlight").toBool());
    // A save is blocked while the preview is out, but editing stays open.
    QVERIFY(!m_page->property("canSubmit").toBool());
    QVERIFY(m_page->property("canEdit").toBool());
    // `outstanding` is 24 from previewCard, so `answer` emits cardPreviewReady and leaves
    // cardDocument alone.
    run("igsCore.answer(true, {card: 'card-1', fields: [{id: 'score', value: '7', maximum: '99', editable: true},"
        " {id: 'bonus', value: '14', maximum: '99', editable: true}], summaries: {total: '21'}})");
    QVERIFY(!m_page->property("previewInFlight").toBool());
    // The derived bonus of 14 comes from the preview. The document still holds the loaded '1', and
    // changes holds only the user's edit.
    QCOMPARE(run("value('bonus')").toString(), QStringLiteral("14"));
    QCOMPARE(run("summaries.total").toString(), QStringLiteral("21"));
    QCOMPARE(run("document.fields[1].value").toString(), QStringLiteral("1"));
    QCOMPARE(run("JSON.stringify(changes)").toString(), QStringLiteral("{\"score\":\"7\"}"));

    // While a command is outstanding the timer waits in steps of 120 ms.
    run("igsCore.outstanding = 20");
    run("setField(field('bonus'), 3)");
    QTest::qWait(400);
    QCOMPARE(run("igsCore.calls.length").toInt(), 2);
    run("igsCore.outstanding = 0");
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 3);

    // A failed preview forgets its request; a save is refused while one runs.
    run("igsCore.answer(false)");
    QVERIFY(!m_page->property("previewInFlight").toBool());
    QCOMPARE(run("previewRequest").toString(), QString());
}

// A binding that calls one of the page's value rules depends on the parts of the state the rule
// reads, and on no other: an edit of another field re-evaluates no binding that only looks a
// record up, and a preview re-evaluates it once.
void tst_CardEditorPage::ruleBindingsFollowWhatTheyRead()
{
    // The probe's bindings call the page's `field` and `fieldValue` and count each new record
    // object through onRecordChanged.
    QVERIFY(open(kDocument));
    QQmlComponent component(&m_kit->engine());
    component.setData("import QtQml\nQtObject { property var editor; property var record: editor.field('score');"
                      " property int lookups: -1; onRecordChanged: ++lookups;"
                      " property var value: editor.fieldValue(editor.field('score')) }",
                      QUrl());
    // beginCreate defers the bindings, so `editor` is set before any of them run; otherwise they
    // would first evaluate against an undefined editor.
    std::unique_ptr<QObject> probe(component.beginCreate(m_kit->engine().rootContext()));
    QVERIFY2(probe, qPrintable(component.errorString()));
    probe->setProperty("editor", QVariant::fromValue<QObject *>(m_page));
    component.completeCreate();
    // Resets the counter after creation, so only changes caused by the steps below are counted.
    probe->setProperty("lookups", 0);
    run("setField(field('bonus'), 3)");
    // An edit of bonus must neither look score's record up again nor change score's value, which
    // stays '5'.
    QCOMPARE(probe->property("lookups").toInt(), 0);
    QCOMPARE(probe->property("value").toString(), QStringLiteral("5"));
    run("setField(field('score'), 8)");
    // The score edit shows through fieldValue as '8', while `field('score')` keeps returning the
    // same document record.
    QCOMPARE(probe->property("value").toString(), QStringLiteral("8"));
    QCOMPARE(probe->property("lookups").toInt(), 0);
    // Waits for the preview request before answering, so the answer goes out as operation 24.
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 2);
    run("igsCore.answer(true, {card: 'card-1', fields: [{id: 'score', value: '9', maximum: '99', editable: true},"
        " {id: 'bonus', value: '3', maximum: '99', editable: true}], summaries: {}})");
    // The preview replaces the record once, and the new record carries the preview's value '9'.
    QCOMPARE(probe->property("lookups").toInt(), 1);
    QCOMPARE(probe->property("record").toMap().value("value").toString(), QStringLiteral("9"));
}

void tst_CardEditorPage::staleAndForeignPreviews()
{
    QVERIFY(open(kDocument));
    // The first edit's preview is waited for, so the second edit below lands while it is still
    // out.
    run("setField(field('score'), 7)");
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 2);
    // An edit while the preview is out: its answer is stale and asked again.
    run("setField(field('score'), 8)");
    run("igsCore.answer(true, {card: 'card-1', fields: [{id: 'score', value: '7'}, {id: 'bonus', value: '50'}]})");
    // The answer echoes score 7 while the draft now says 8, so it is dropped. Its `answer` call
    // also clears `outstanding`, which lets the timer send the new request.
    QCOMPARE(run("previewFields === null").toBool(), true);
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 3);
    QCOMPARE(run("igsCore.calls[2]").toString(), QStringLiteral("preview {\"fields\":[{\"id\":\"score\",\"value\":\"8\"}]}"));
    // An answer for another card, and one while the page is hidden, are ignored.
    run("igsCore.answer(true, {card: 'card-2', fields: [{id: 'bonus', value: '50'}]})");
    QCOMPARE(run("previewFields === null").toBool(), true);
    m_page->setVisible(false);
    // Emits the signal directly, without `answer`, so only the page's hidden state decides whether
    // it is used.
    run("igsCore.cardPreviewReady({card: 'card-1', fields: [{id: 'bonus', value: '50'}]})");
    m_page->setVisible(true);
    QCOMPARE(run("previewFields === null").toBool(), true);
    // Bonus still shows the document's '1', since none of the three previews was taken.
    QCOMPARE(run("value('bonus')").toString(), QStringLiteral("1"));
}

// A preview rebinds the rows in place and keeps the scroll position, clamped to the content.
void tst_CardEditorPage::previewKeepsScrollAndRows()
{
    // Sixty editable rows in one group make the field view taller than its viewport, so it can
    // scroll.
    QByteArray many = "{card: 'card-1', label: 'Many', view: '1', format: 'Generic', fields: [";
    for (int i = 0; i < 60; ++i)
        many += "{id: 'f" + QByteArray::number(i) + "', label: 'F', group: 'G', value: '" + QByteArray::number(i)
                + "', maximum: '999', editable: true},";
    many += "]}";
    QVERIFY(open(many));
    QQuickItem *view = item("cardEditorFields");
    QQuickItem *row = item("cardEditorField:f40");
    QVERIFY(view && row);
    // The content must reach well past the viewport before a scroll position is set, or the view
    // would clamp it.
    QTRY_VERIFY(view->property("contentHeight").toReal() > view->height() + 400);
    view->setProperty("contentY", 600);
    run("setField(field('f40'), 41)");
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 2);
    // Only the rows whose record or value changed are touched by the preview.
    auto fieldRow = [this](const char *id) {
        QQuickItem *field = item(QStringLiteral("cardEditorField:") + QLatin1String(id));
        QQuickItem *found = field ? field->parentItem()->parentItem() : nullptr;
        return found && found->property("fieldId").toString() == QLatin1String(id) ? found : nullptr;
    };
    QQuickItem *unchanged = fieldRow("f10");
    QQuickItem *derived = fieldRow("f41");
    QVERIFY(unchanged && derived);
    // The spies are attached after the request goes out, so they count only what the preview
    // answer changes.
    QSignalSpy unchangedRecord(unchanged, SIGNAL(entryChanged()));
    QSignalSpy unchangedText(unchanged, SIGNAL(shownChanged()));
    QSignalSpy derivedRecord(derived, SIGNAL(entryChanged()));
    QSignalSpy derivedText(derived, SIGNAL(shownChanged()));
    // The answer echoes f40's draft value '41' and gives f41 the derived value '77'; every other
    // record keeps its value.
    run("igsCore.answer(true, {card: 'card-1', fields: igsCore.cardDocument.fields.map(f => Object.assign({}, f, "
        "{value: f.id === 'f40' ? '41' : f.id === 'f41' ? '77' : f.value}))})");
    // The edited row is the same item as before the preview, so the preview did not rebuild it.
    QCOMPARE(item("cardEditorField:f40"), row);
    QCOMPARE(item("cardEditorField:f41")->property("text").toString(), QStringLiteral("77"));
    QCOMPARE(unchangedRecord.count(), 0);
    QCOMPARE(unchangedText.count(), 0);
    QCOMPARE(derivedRecord.count(), 1);
    QCOMPARE(derivedText.count(), 1);
    // The position is put back on a later turn of the event loop; let that turn pass before the
    // view is scrolled again, or it would put this position back over the next one.
    QTest::qWait(50);
    // The 600 set before the edit survives the preview.
    QCOMPARE(view->property("contentY").toReal(), 600.0);

    // A position beyond the new content is clamped to its end.
    const qreal end = view->property("contentHeight").toReal() - view->height();
    view->setProperty("contentY", end + 300);
    run("setField(field('f2'), 5)");
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 3);
    // Echoing the stored fields unchanged is enough to run the restore path, which must pull the
    // position beyond end back to end.
    run("igsCore.answer(true, {card: 'card-1', fields: igsCore.cardDocument.fields})");
    QTRY_COMPARE(view->property("contentY").toReal(), end);
}

// A preview that changes values leaves the section list and the rows of the section alone; one
// that moves a field to another section shows that section, with the field's row in it.
void tst_CardEditorPage::previewSectionsFollowRecords()
{
    // Both fields share section 'One', so the page starts with a single section.
    QVERIFY(open("{card: 'card-1', label: 'L', view: '1', format: 'Generic', fields: ["
                 "{id: 'a', label: 'A', section: 'One', value: '1', maximum: '9', editable: true},"
                 "{id: 'b', label: 'B', section: 'One', value: '2', maximum: '9', editable: true}]}"));
    const QStringList before{QStringLiteral("One")};
    QCOMPARE(run("sections").toStringList(), before);
    QSignalSpy sections(m_page, SIGNAL(sectionsChanged()));
    QTRY_VERIFY(item("cardEditorField:b"));
    run("setField(field('a'), 3)");
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 2);
    // %1 is merged into b's record only, so each answer can change b's value or its section while
    // a echoes the draft.
    const QString answer = QStringLiteral(
        "igsCore.answer(true, {card: 'card-1', fields: igsCore.cardDocument.fields.map(f => Object.assign({}, f, "
        "{value: f.id === 'a' ? '3' : f.value}, f.id === 'b' ? %1 : {}))})");
    run(answer.arg(QStringLiteral("{value: '4'}")));
    QCOMPARE(run("value('a')").toString(), QStringLiteral("3"));
    QCOMPARE(run("value('b')").toString(), QStringLiteral("4"));
    QCOMPARE(item("cardEditorField:b")->property("text").toString(), QStringLiteral("4"));
    // A value-only preview must not rebuild the section list.
    QCOMPARE(sections.count(), 0);

    run("setField(field('a'), 5)");
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 3);
    // The replace makes a's echoed value '5', matching the draft now sent, while b moves to
    // section 'Two'.
    run(answer.arg(QStringLiteral("{value: '6', section: 'Two'}")).replace(QLatin1String("'3'"), QLatin1String("'5'")));
    QCOMPARE(run("sections").toStringList(), before + QStringList{QStringLiteral("Two")});
    QCOMPARE(run("value('b')").toString(), QStringLiteral("6"));
    // b leaves the first section's rows even though the user never touched it.
    QTRY_VERIFY(!item("cardEditorField:b"));
    run("step = 1");
    QTRY_COMPARE(item("cardEditorField:b") ? item("cardEditorField:b")->property("text").toString() : QString(),
                 QStringLiteral("6"));
    // Step 1 shows only section Two, so a is not built there.
    QVERIFY(!item("cardEditorField:a"));
}

// A long section builds only the rows within reach of the shown part. Scrolling to its end builds
// the last rows, in view, and lets go of the rows far above; a row that holds the focus stays
// built (the same item) while the view is away from it.
void tst_CardEditorPage::longSectionBuildsRowsNearTheView()
{
    constexpr int kRows = 400;
    QByteArray many = "{card: 'card-1', label: 'Many', view: '1', format: 'Generic', fields: [";
    // Every 20 rows share a group, so there are 20 groups (G0 to G19). Every seventh row, starting
    // with f0, carries help text, so rows differ in height.
    for (int i = 0; i < kRows; ++i)
        many += "{id: 'f" + QByteArray::number(i) + "', label: 'F', group: 'G" + QByteArray::number(i / 20)
                + "', value: '" + QByteArray::number(i) + "', maximum: '999', editable: true"
                + (i % 7 == 0 ? ", help: 'Help'" : "") + "},";
    many += "]}";
    QVERIFY(open(many));
    QQuickItem *view = item("cardEditorFields");
    QVERIFY(view);
    QTRY_VERIFY(item("cardEditorField:f0"));
    // Walks every item under the window breadth first and collects field names whether shown or
    // not, so it sees rows that item() would skip.
    const auto built = [this] {
        QStringList names;
        QList<QQuickItem *> pending{m_kit->window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeFirst();
            if (next->objectName().startsWith(QLatin1String("cardEditorField:")))
                names << next->objectName();
            pending += next->childItems();
        }
        return names;
    };
    // Fewer than 200 of the 400 rows may be built at the start.
    QVERIFY2(built().size() < kRows / 2, qPrintable(built().join(' ')));
    QVERIFY(!built().contains(QStringLiteral("cardEditorField:f399")));
    // Every row has its place: the section is as tall as its rows.
    QTRY_VERIFY(view->property("contentHeight").toReal() > kRows * 40);

    QQuickItem *first = item("cardEditorField:f0");
    // f0 holds focus before the scroll, which is what must keep it built while it is far away.
    first->forceActiveFocus(Qt::TabFocusReason);
    const qreal end = view->property("contentHeight").toReal() - view->height();
    view->setProperty("contentY", end);
    QTRY_VERIFY(item("cardEditorField:f399"));
    // Rows built near the end can change contentHeight, so the check waits until the view really
    // sits at the bottom.
    QTRY_COMPARE(view->property("contentY").toReal(), view->property("contentHeight").toReal() - view->height());
    QQuickItem *last = item("cardEditorField:f399");
    const QPointF at = last->mapToItem(view, QPointF(0, 0));
    // The last row lies wholly inside the viewport, measured in the view's coordinates.
    QVERIFY2(at.y() >= 0 && at.y() + last->height() <= view->height(), qPrintable(QString::number(at.y())));
    const QStringList far = built();
    QVERIFY(!far.contains(QStringLiteral("cardEditorField:f100")));
    // f0 stays because it has focus, while its unfocused neighbour f1 and the far row f100 are
    // released.
    QVERIFY(far.contains(QStringLiteral("cardEditorField:f0")));
    QVERIFY(!far.contains(QStringLiteral("cardEditorField:f1")));

    view->setProperty("contentY", 0);
    QTRY_VERIFY(item("cardEditorField:f1"));
    // Scrolling back finds the same f0 item with focus intact; then f399 is released.
    QCOMPARE(item("cardEditorField:f0"), first);
    QVERIFY(first->hasActiveFocus());
    QTRY_VERIFY(!built().contains(QStringLiteral("cardEditorField:f399")));
}

void tst_CardEditorPage::leaveRules_data()
{
    // A script run on the page before the leave request.
    QTest::addColumn<QByteArray>("setup");
    // The script for the route argument; "undefined" means requestLeave is called with no route.
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<QString>("approved"); // empty when nothing is approved
    QTest::addColumn<bool>("dialog");

    QTest::newRow("clean with a route") << QByteArray() << QByteArray("({kind: 'section', section: 'screenshots'})")
                                        << "{\"kind\":\"section\",\"section\":\"screenshots\"}" << false;
    // With no route, the approved route defaults to a back route.
    QTest::newRow("clean without a route") << QByteArray() << QByteArray("undefined") << "{\"kind\":\"back\"}" << false;
    // Code 21 makes the client busy, so the request is dropped: no approval and no dialog.
    QTest::newRow("busy: ignored") << QByteArray("igsCore.outstanding = 21") << QByteArray("({kind: 'back'})") << QString()
                                   << false;
    QTest::newRow("loading: ignored") << QByteArray("loading = true") << QByteArray("({kind: 'back'})") << QString()
                                      << false;
    // A changed label makes the page dirty, so the request opens the dialog and approves nothing
    // yet.
    QTest::newRow("dirty: asks") << QByteArray("labelDraft = 'Bob'") << QByteArray("({kind: 'quit'})") << QString()
                                 << true;
}

void tst_CardEditorPage::leaveRules()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, route);
    QFETCH(QString, approved);
    QFETCH(bool, dialog);

    QVERIFY(open(kDocument));
    QSignalSpy leave(m_page, SIGNAL(leaveApproved(QVariant)));
    if (!setup.isEmpty())
        run(QString::fromUtf8(setup));
    run("requestLeave(" + QString::fromUtf8(route) + ")");
    // Approval is expected only when the row names a route, and then exactly once and at once.
    QCOMPARE(leave.count(), approved.isEmpty() ? 0 : 1);
    if (!approved.isEmpty()) {
        // A "var" signal argument arrives as a script value.
        QVariant route = leave.at(0).at(0);
        if (route.metaType() == QMetaType::fromType<QJSValue>())
            route = route.value<QJSValue>().toVariant();
        // QVariantMap keys come out sorted, so the expected JSON lists "kind" before "section".
        QCOMPARE(QJsonDocument::fromVariant(route).toJson(QJsonDocument::Compact), approved.toUtf8());
    }
    // The dialog may open on a later frame, so this waits instead of comparing at once.
    QTRY_COMPARE(m_page->property("confirmationVisible").toBool(), dialog);
}

// The discard dialog: Escape does not close it; each action does what it says. The restore
// dialog closes on Escape.
void tst_CardEditorPage::dialogs()
{
    // A changed label makes the page dirty, so each leave request below opens the discard dialog.
    QVERIFY(open(kDocument));
    QSignalSpy leave(m_page, SIGNAL(leaveApproved(QVariant)));
    run("labelDraft = 'Bob'");
    run("requestLeave({kind: 'quit'})");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    // Gives Escape time to close the dialog if it were going to.
    QTest::qWait(50);
    QVERIFY(m_page->property("confirmationVisible").toBool());
    // The Keep button must belong to the dialog's own content, not only exist somewhere on the
    // page.
    QVERIFY(itemByName(run("confirmationContent").value<QQuickItem *>(), QStringLiteral("cardEditorKeep")));

    click(QStringLiteral("cardEditorKeep"));
    QTRY_VERIFY(!m_page->property("confirmationVisible").toBool());
    // Keep also forgets the route that was waiting, so nothing leaves later.
    QCOMPARE(run("pendingRoute === null").toBool(), true);
    QCOMPARE(leave.count(), 0);

    run("requestLeave({kind: 'quit'})");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    click(QStringLiteral("cardEditorDiscard"));
    // Discard approves the waiting quit route before the dialog has closed.
    QCOMPARE(leave.count(), 1);
    QCOMPARE(leave.at(0).at(0).toMap().value("kind").toString(), QStringLiteral("quit"));
    QTRY_VERIFY(!m_page->property("confirmationVisible").toBool());

    // Saving from the dialog leaves once the save succeeded.
    run("requestLeave({kind: 'back'})");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    run("saveAndClose()");
    // The save carries only the label, with an empty field list because no field was edited.
    QCOMPARE(run("igsCore.calls[igsCore.calls.length - 1]").toString(),
             QStringLiteral("save {\"fields\":[],\"label\":\"Bob\"}"));
    // `outstanding` is 20 from saveCard, so the answer sets cardDocument. Taking the saved
    // document clears dirty and fires the second approval.
    run("igsCore.answer(true, Object.assign({}, igsCore.cardDocument, {label: 'Bob', view: '5'}))");
    QCOMPARE(leave.count(), 2);
    QVERIFY(!m_page->property("dirty").toBool());

    // Opens the restore dialog directly rather than through its footer button.
    run("__openRestore()");
    QQuickItem *cancel = item("cardEditorRestoreCancel");
    QTRY_VERIFY(cancel && cancel->isVisible());
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!item("cardEditorRestoreCancel") || !item("cardEditorRestoreCancel")->isVisible());
}

// A save from the dialog that fails closes the dialog and keeps the page and its draft; a
// refused save leaves nothing waiting to close the page later.
void tst_CardEditorPage::saveFromDialogFails()
{
    QVERIFY(open(kDocument));
    QSignalSpy leave(m_page, SIGNAL(leaveApproved(QVariant)));
    run("labelDraft = 'Bob'");
    run("requestLeave({kind: 'back'})");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    run("saveAndClose()");
    // The error is set before `answer`, so it is already there when the page handles
    // commandFinished(20, false).
    run("igsCore.error = 'Disk full'; igsCore.answer(false)");
    QTRY_VERIFY(!m_page->property("confirmationVisible").toBool());
    QCOMPARE(leave.count(), 0);
    QCOMPARE(m_page->property("labelDraft").toString(), QStringLiteral("Bob"));
    // The failed save must not leave a close pending for a later successful save.
    QVERIFY(!m_page->property("closeAfterSave").toBool());

    run("nameInputValid = false");
    // An invalid name makes saveAndClose refuse, so no save call is recorded and nothing is left
    // pending.
    run("saveAndClose()");
    QVERIFY(!m_page->property("closeAfterSave").toBool());
    QCOMPARE(run("igsCore.calls.filter(c => c.startsWith('save')).length").toInt(), 1);
}

void tst_CardEditorPage::footerEnabling_data()
{
    QTest::addColumn<QByteArray>("setup");
    // Names are joined with single spaces in Clone, Export, Restore, Reset, Save order; an empty
    // string means none are enabled.
    QTest::addColumn<QString>("enabled"); // the enabled buttons of the footer, in order

    // A clean page offers Clone, Export and Restore but neither Reset nor Save.
    QTest::newRow("clean") << QByteArray() << "Clone Export Restore";
    QTest::newRow("dirty") << QByteArray("labelDraft = 'Bob'") << "Reset Save";
    // An invalid name blocks Save but still allows Reset.
    QTest::newRow("dirty, invalid name") << QByteArray("labelDraft = 'Bob'; nameInputValid = false") << "Reset";
    // Code 24 makes the client command-busy, which turns every footer button off even with a dirty
    // draft.
    QTest::newRow("command running") << QByteArray("labelDraft = 'Bob'; igsCore.outstanding = 24") << "";
    // hasPrevious false turns Restore off and canExportBin false turns Export off, while
    // cardRawExportSupported keeps Export visible.
    QTest::newRow("no previous version, no image")
        << QByteArray("document = Object.assign({}, document, {hasPrevious: false, canExportBin: false})") << "Clone";
    QTest::newRow("client not ready") << QByteArray("igsCore.ready = false") << "";
}

void tst_CardEditorPage::footerEnabling()
{
    QFETCH(QByteArray, setup);
    QFETCH(QString, enabled);

    QVERIFY(open(kDocument));
    if (!setup.isEmpty())
        run(QString::fromUtf8(setup));
    QStringList found;
    // Every button must stay visible in every row; only its enabled state varies.
    for (const char *name : {"Clone", "Export", "Restore", "Reset", "Save"}) {
        QQuickItem *button = item(QStringLiteral("cardEditor") + QLatin1String(name));
        QVERIFY(button && button->isVisible());
        if (button->isEnabled())
            found << QLatin1String(name);
    }
    QCOMPARE(found.join(u' '), enabled);
}

void tst_CardEditorPage::exportPicker()
{
    QVERIFY(open(kDocument));
    // The picker may not be a visual item, so when the item search finds nothing the page's
    // QObject children are searched by name.
    QObject *picker = itemByName(m_page, QStringLiteral("cardEditorExportPicker"));
    if (!picker)
        picker = m_page->findChild<QObject *>(QStringLiteral("cardEditorExportPicker"));
    QVERIFY(picker);
    QCOMPARE(picker->property("title").toString(), QStringLiteral("Export SLE4442 BIN"));
    QCOMPARE(picker->property("nameFilters").toStringList(), QStringList{QStringLiteral("BIN (*.bin)")});
    picker->setProperty("card", QStringLiteral("card-1"));
    picker->setProperty("view", QStringLiteral("4"));
    // Emits the dialog's accepted signal directly, with card and view set as the page would set
    // them, instead of driving a real file dialog.
    QMetaObject::invokeMethod(picker, "accepted");
    // exportCardBin only records its call and returns `accepts`, which is true here, so the page
    // reports success.
    QCOMPARE(run("igsCore.calls[igsCore.calls.length - 1]").toString(), QStringLiteral("export card-1 4"));
    QCOMPARE(m_page->property("actionFeedback").toString(), QStringLiteral("Card exported."));

    // Without raw export the button is hidden, not disabled.
    run("igsCore.cardRawExportSupported = false");
    QVERIFY(!item("cardEditorExport")->isVisible());
}

// Two edits taken back one after the other leave no change behind.
void tst_CardEditorPage::revertingEditsLeavesThePageClean()
{
    QVERIFY(open(kDocument));
    // Score goes 5→7, bonus 1→2, then score back to its saved 5.
    run("setField(field('score'), 7)");
    run("setField(field('bonus'), 2)");
    run("setField(field('score'), 5)");
    // With "bonus" pending, the return of "score" to its saved value stays explicit, after "bonus".
    QCOMPARE(run("changes").toMap(), (QVariantMap{{"bonus", "2"}, {"score", "5"}}));
    QCOMPARE(run("editOrder").toStringList(), (QStringList{"bonus", "score"}));
    QVERIFY(m_page->property("dirty").toBool());
    // Putting bonus back to its saved 1 drops both entries, so the page ends clean.
    run("setField(field('bonus'), 1)");
    QCOMPARE(run("JSON.stringify(changes)").toString(), QStringLiteral("{}"));
    QCOMPARE(run("editOrder").toStringList(), QStringList());
    QVERIFY(!m_page->property("dirty").toBool());
}

void tst_CardEditorPage::refusedValueShowsTheClientError()
{
    QVERIFY(open(kDocument));
    QQuickItem *field = item("cardEditorField:score");
    field->forceActiveFocus();
    // End then Backspace deletes the single digit of '5' and leaves the field empty.
    QTest::keyClick(m_kit->window(), Qt::Key_End);
    QTest::keyClick(m_kit->window(), Qt::Key_Backspace);
    QCOMPARE(run("changes.score === ''").toBool(), true);
    QVERIFY(m_page->property("dirty").toBool());
    // The error is set on the client after the edit, and the page must show its text.
    run("igsCore.error = 'Enter a non-negative whole number.'");
    bool shown = false;
    // The page's items are its own children, not the window's.
    for (QQuickItem *text : m_page->findChildren<QQuickItem *>()) {
        if (text->property("text").toString() == QLatin1String("Enter a non-negative whole number.") && text->isVisible())
            shown = true;
    }
    QVERIFY(shown);
}

// Labels travel on physical cards: markup in them is shown as it is.
void tst_CardEditorPage::markupStaysText()
{
    // Puts markup in both the field label (with an image tag) and the card label.
    QVERIFY(open(QByteArray(kDocument).replace("label: 'Score'", "label: '<b>Score</b><img src=\"x\">'")
                     .replace("label: 'Alice'", "label: '<i>Alice</i>'")));
    int plain = 0;
    for (QQuickItem *text : m_page->findChildren<QQuickItem *>()) {
        const QString shown = text->property("text").toString();
        // The score label is matched by contains, since the shown text may wrap it; the card label
        // must match exactly.
        if (shown.contains(QLatin1String("<b>Score</b>")) || shown == QLatin1String("<i>Alice</i>")) {
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
            ++plain;
        }
    }
    // At least the field label and the card label must each be found as plain text.
    QVERIFY(plain >= 2);
}

void tst_CardEditorPage::layoutGeometry_data()
{
    // Window size for the page.
    QTest::addColumn<QSize>("size");
    // Expected width of the body under the field view: 1040 − 52 − 184 − 26 − 20 = 758 at the
    // small size, and the 1010 cap at the large one.
    QTest::addColumn<qreal>("bodyWidth");

    QTest::newRow("1040x680") << QSize(1040, 680) << qreal(1040 - 2 * 26 - 184 - 26 - 20);
    QTest::newRow("large") << QSize(1900, 1100) << qreal(1010);
}

// The scroll bar lies 8 px clear of the field view; the body is at most 1010 px wide.
void tst_CardEditorPage::layoutGeometry()
{
    QFETCH(QSize, size);
    QFETCH(qreal, bodyWidth);

    QVERIFY(open(kDocument, size));
    QQuickItem *view = item("cardEditorFields");
    QQuickItem *bar = item("cardEditorScrollBar");
    QVERIFY(view && bar && bar->isVisible());
    // Both rectangles are in scene coordinates, so the 8 px gap compares across different parents.
    const QRectF viewRect = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    QCOMPARE(barRect.left() - viewRect.right(), 8.0);
    QCOMPARE(barRect.width(), 12.0);
    // The body is the first child of the view's content item.
    QQuickItem *body = view->property("contentItem").value<QQuickItem *>()->childItems().value(0);
    QVERIFY(body);
    QCOMPARE(body->width(), bodyWidth);
}

// Tab goes through the sections, the fields and the enabled footer buttons in the order they
// show; a section is chosen, a duration typed and the card saved without the mouse.
void tst_CardEditorPage::keyboardAlone()
{
    // With nameSupported false, the tab order below holds only the card label, with no name
    // control.
    QVERIFY(open(QByteArray(kDocument).replace("nameSupported: true", "nameSupported: false")));
    m_kit->setKeyboardNavigation(true);
    item("cardSection:Basic details")->forceActiveFocus(Qt::TabFocusReason);
    QStringList order;
    // Focus is recorded before each Tab, so the nine entries are the starting item plus eight
    // moves.
    for (int i = 0; i < 9; ++i) {
        QQuickItem *focused = m_kit->window()->activeFocusItem();
        order << (focused ? focused->objectName() : QString());
        QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    }
    // The empty name is the focus item between bonus and flag, which has no object name. Restore
    // and later buttons are past the ninth stop.
    QCOMPARE(order, (QStringList{"cardSection:Basic details", "cardSection:Records", "cardEditorLabel",
                                 "cardEditorField:score", "cardEditorField:bonus", QString(), "cardEditorToggle:flag",
                                 "cardEditorClone", "cardEditorExport"}));

    item("cardSection:Records")->forceActiveFocus(Qt::TabFocusReason);
    // Space on a focused section chooses it, the same as a click.
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QCOMPARE(m_page->property("step").toInt(), 1);
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QTRY_COMPARE(m_kit->window()->activeFocusItem()->objectName(), QStringLiteral("cardEditorField:lap"));
    // Ctrl+A selects the whole duration so the typed text replaces it.
    QTest::keyClick(m_kit->window(), Qt::Key_A, Qt::ControlModifier);
    // QTest types a string only into widgets; a window takes it a key at a time.
    for (const QChar c : QStringLiteral("12:34.567"))
        QTest::keyClick(m_kit->window(), c.toLatin1());
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
    // "12:34.567" becomes 12 × 60000 + 34567 = 754567 ms.
    QCOMPARE(run("changes.lap").toString(), QStringLiteral("754567"));
    QTRY_COMPARE(run("igsCore.calls.length").toInt(), 2);
    // Echoes the stored fields so the preview finishes; Save stays off until then.
    run("igsCore.answer(true, {card: 'card-1', fields: igsCore.cardDocument.fields})");
    QTRY_VERIFY(item("cardEditorSave")->isEnabled());
    item("cardEditorSave")->forceActiveFocus(Qt::TabFocusReason);
    // Space on the focused Save button sends a save holding only the lap edit.
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QCOMPARE(run("igsCore.calls[igsCore.calls.length - 1]").toString(),
             QStringLiteral("save {\"fields\":[{\"id\":\"lap\",\"value\":\"754567\"}]}"));
}

// Makes the application, calls initMain first, and runs every private slot above in order.
QTEST_MAIN(tst_CardEditorPage)
#include "tst_cardeditorpage.moc"
