/*
 * Drives the card editor QML page end to end against a mock core process. Each test first calls
 * startCore, which writes the card documents and an optional reply script, sets the environment of
 * a fresh client fixture and opens a tools session. It then calls openPage to build the page in a
 * KitFixture, with the client exposed as igsCore. Input goes through typeInto and clickItem, run
 * evaluates QML in the page's scope, and item finds shown items by objectName. Results are checked
 * on page properties, on requests read back from the core's record file, and on the card in the
 * core's state file, and cleanup tears all of it down after each test.
 */
#include "filepicker.h"
#include "gamecoretestsupport.h"
#include "kitfixture.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The card editor page over a real game core client in a tools session whose core is
// orvanel_mock_core serving card documents: opening, previews, saves checked in the core's
// record, clones, restores, the BIN export, the leave dialog, and a core killed under a save or
// a preview.
using namespace orvanel;

namespace {

// Game id used both for openTools and for the page's gameId; restartCore and killedDuringSave
// reopen with this same id, so the page's gameId keeps matching the session.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// A generic card whose preview derives "bonus" from anything.
const QByteArray kCards = R"({
  "card-1": {"label": "Alice", "format": "Generic", "revision": "1", "nameSupported": false,
    "fields": [
      {"id": "score", "label": "Score", "group": "Totals", "value": "5", "maximum": "99", "editable": true},
      {"id": "bonus", "label": "Bonus", "group": "Totals", "value": "1", "maximum": "99", "editable": true},
      {"id": "rounds", "label": "Rounds", "group": "Totals", "value": 3, "maximum": "99", "editable": true}],
    "previewOverrides": {"bonus": "42"}, "previewSummaries": {"total": "47"}},
  "card-2": {"label": "Bob", "format": "Generic", "fields": []}
})";

} // namespace

// QTest runs each private slot as a test function; the private helpers are not slots, so they run
// only when a test calls them.
class tst_CardEditorEndToEnd : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it creates the application object, so the kit's setup runs
    // before any application exists.
    static void initMain() { initKitTestMain(); }

private slots:
    // Runs after every test function, and after each data row of dialogActions.
    void cleanup();
    void openPreviewAndSave();
    void savedValuesAfterRestart();
    void cloneAndRestore();
    void exportMatchesTheCoreImage();
    // Supplies the rows; QTest runs dialogActions once per row.
    void dialogActions_data();
    void dialogActions();
    void failedSaveFromDialogKeepsTheDraft();
    void killedDuringSave();
    void killedDuringPreview();

private:
    // Returns false on any short write, or when the session is not ready and idle within 20 s; an
    // empty script leaves ORVANEL_MOCK_SCRIPT unset.
    bool startCore(const QByteArray &script = {});
    // Returns null when the page cannot be created or does not finish loading within 10 s.
    QQuickItem *openPage(const QString &card = QStringLiteral("card-1"));
    QVariant run(const QString &expression);
    QQuickItem *item(const QString &name) const;
    void typeInto(const QString &name, const QString &text);
    QList<protocol::GameRequest> requests(protocol::GameRequest::Operation operation) const;
    QJsonObject storedCard(const QString &id) const;
    bool restartCore();

    // Holds cards.json, record.jsonl, script.json and exported.bin; cleanup resets it last, after
    // the kit and client that use its files.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<gamecoretest::ClientFixture> m_client;
    std::unique_ptr<KitFixture> m_kit;
    // Not deleted here; cleanup only clears the pointer after m_kit is reset.
    QQuickItem *m_page = nullptr;
};

void tst_CardEditorEndToEnd::cleanup()
{
    // m_kit is set only by openPage, so the warning check runs only for tests that built a page.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // The kit goes first because its igsCore context property holds a raw pointer to the client
    // that is reset next.
    m_kit.reset();
    m_client.reset();
    m_folder.reset();
    m_page = nullptr;
}

bool tst_CardEditorEndToEnd::startCore(const QByteArray &script)
{
    // A new folder per test, so record.jsonl holds only this test's requests.
    m_folder = std::make_unique<QTemporaryDir>();
    const QString cards = m_folder->filePath(QStringLiteral("cards.json"));
    QFile file(cards);
    // A short write counts as failure, so the mock never reads a truncated document.
    if (!file.open(QIODevice::WriteOnly) || file.write(kCards) != kCards.size())
        return false;
    file.close();
    // Mock environment: the card documents, a behaviour name, the file the core records frames to,
    // and a capabilities list naming both cards.editor and cards.raw-export.
    m_client = std::make_unique<gamecoretest::ClientFixture>(std::initializer_list<std::pair<const char *, QByteArray>>{
        {"ORVANEL_MOCK_CARDS", QFile::encodeName(cards)},
        {"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
        {"ORVANEL_MOCK_RECORD", QFile::encodeName(m_folder->filePath(QStringLiteral("record.jsonl")))},
        {"ORVANEL_MOCK_CAPABILITIES", "cards.editor:2,cards.raw-export:1"}});
    // The script variable is added before openTools is called, so it is in place when the session
    // opens.
    if (!script.isEmpty()) {
        QFile scriptFile(m_folder->filePath(QStringLiteral("script.json")));
        if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script) != script.size())
            return false;
        m_client->environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(scriptFile.fileName()));
    }
    // Succeeds only when openTools accepts the game and the client turns both ready and not busy
    // within 20 s.
    return m_client->client->openTools(kGame)
        && QTest::qWaitFor([this] { return m_client->client->ready() && !m_client->client->busy(); }, 20000);
}

QQuickItem *tst_CardEditorEndToEnd::openPage(const QString &card)
{
    // A new kit per page; igsCore is set before the page is created because the QML, and
    // expressions passed to run, refer to it by that name.
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("igsCore"), m_client->client.get());
    m_kit->buildInFrames();
    // For card-1 the source ends in cardId: 'card-1' }; both ids are spliced in unescaped between
    // single quotes, so they must not contain a quote.
    m_page = qobject_cast<QQuickItem *>(m_kit->create("import QtQuick\nimport Orvanel\nCardEditorPage { width: 1040; "
                                                      "height: 680; gameId: '" + kGame.toUtf8() + "'; cardId: '"
                                                          + card.toUtf8() + "' }",
                                                      QSize(1040, 680)));
    if (!m_page || !QTest::qWaitFor([this] { return !m_page->property("loading").toBool()
                                                    && m_page->property("built").toBool(); }, 10000))
        return nullptr;
    return m_page;
}

QVariant tst_CardEditorEndToEnd::run(const QString &expression)
{
    // m_page is the scope object, so bare names such as document, changes, save() and begin()
    // resolve on the page; an error is printed as a warning and the result is returned as evaluate
    // gave it.
    QQmlExpression script(m_kit->engine().rootContext(), m_page, expression);
    const QVariant result = script.evaluate();
    if (script.hasError())
        qWarning("%s", qPrintable(script.error().toString()));
    return result;
}

QQuickItem *tst_CardEditorEndToEnd::item(const QString &name) const
{
    // Searches by objectName from the window's content item, which contains the page.
    return shownItemByName(m_kit->window()->contentItem(), name);
}

// Types into a field by keyboard: focus by a click, select all, the new text, Return.
void tst_CardEditorEndToEnd::typeInto(const QString &name, const QString &text)
{
    QQuickItem *field = item(name);
    // Fails with the item's name when the field is missing, hidden or disabled.
    QVERIFY2(field && field->isVisible() && field->isEnabled(), qPrintable(name));
    clickItem(field);
    // Keys are sent to the window, so they reach the field only once it holds active focus.
    QTRY_VERIFY(field->hasActiveFocus());
    // Ctrl+A selects the old text, so typing 8 over 5 gives 8 rather than 58.
    QTest::keyClick(m_kit->window(), Qt::Key_A, Qt::ControlModifier);
    // QTest types a string only into widgets; a window takes it a key at a time.
    for (const QChar c : text)
        QTest::keyClick(m_kit->window(), c.toLatin1());
    // Return commits the typed text, which the tests then expect in the draft (dirty, changes).
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
}

QList<protocol::GameRequest> tst_CardEditorEndToEnd::requests(protocol::GameRequest::Operation operation) const
{
    QList<protocol::GameRequest> found;
    // Reads the record file again on every call, so a QTRY_COMPARE on requests(...).size() keeps
    // polling until the core has written the request.
    for (const protocol::Envelope &frame : gamecoretest::recordedFrames(m_folder->filePath(QStringLiteral("record.jsonl")))) {
        if (frame.has_game_request() && frame.game_request().operation() == operation)
            found << frame.game_request();
    }
    return found;
}

// The card as the core keeps it in its state file.
QJsonObject tst_CardEditorEndToEnd::storedCard(const QString &id) const
{
    // The state folder comes from the client fixture, not m_folder; an unreadable file or an id
    // with no match gives an empty object.
    QFile file(QDir(m_client->folder("state")).filePath(QStringLiteral("mock-state.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue card : QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("cards")).toArray()) {
        if (card.toObject().value(QLatin1String("id")).toString() == id)
            return card.toObject();
    }
    return {};
}

// Kills the core and opens a new tools session on a new one.
bool tst_CardEditorEndToEnd::restartCore()
{
    // A pid of zero or less, or a failed kill, returns false before any waiting.
    const qint64 pid = m_client->client->coreProcessId();
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        return false;
    // The client has to show the loss (not ready, not busy) within 10 s before the new session is
    // opened; the new session then gets 20 s.
    if (!QTest::qWaitFor([this] { return !m_client->client->ready() && !m_client->client->busy(); }, 10000))
        return false;
    return m_client->client->openTools(kGame)
        && QTest::qWaitFor([this] { return m_client->client->ready() && !m_client->client->busy(); }, 20000);
}

// Trace: typing 8 over score 5 makes the page dirty and sends one CARD_PREVIEW, whose reply
// carries the mock's previewOverrides, so bonus shows 42 and summaries.total shows 47; after the
// save, bonus reads 1 again from the stored document.
void tst_CardEditorEndToEnd::openPreviewAndSave()
{
    QVERIFY(startCore());
    QVERIFY(openPage());
    QCOMPARE(run("document.card").toString(), QStringLiteral("card-1"));
    QCOMPARE(item("cardEditorField:score")->property("text").toString(), QStringLiteral("5"));
    QCOMPARE(item("cardEditorField:rounds")->property("text").toString(), QStringLiteral("3"));

    // The core's derived value shows once the preview arrives.
    typeInto(QStringLiteral("cardEditorField:score"), QStringLiteral("8"));
    QVERIFY(m_page->property("dirty").toBool());
    QTRY_COMPARE(item("cardEditorField:bonus")->property("text").toString(), QStringLiteral("42"));
    QCOMPARE(run("summaries.total").toString(), QStringLiteral("47"));
    // Counted before the next edits, so exactly one preview belongs to the single score edit.
    QCOMPARE(requests(protocol::GameRequest::CARD_PREVIEW).size(), 1);

    // Exactly the drafted edits in order, no label while it is unchanged.
    typeInto(QStringLiteral("cardEditorField:rounds"), QStringLiteral("9"));
    typeInto(QStringLiteral("cardEditorField:score"), QStringLiteral("7"));
    // Saved as soon as no preview is out (a click could land while one is).
    QTRY_VERIFY(m_page->property("canSubmit").toBool());
    run("save()");
    QTRY_VERIFY(!m_page->property("dirty").toBool());
    QTRY_VERIFY(m_page->property("canSubmit").toBool());
    const QList<protocol::GameRequest> saves = requests(protocol::GameRequest::CARD_SAVE);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves[0].field_edits_size(), 2);
    QCOMPARE(saves[0].field_edits(0).control_id(), std::string("rounds"));
    // The typed text 9 arrives in the edit as the number 9.
    QCOMPARE(saves[0].field_edits(0).value(), quint64(9));
    QCOMPARE(saves[0].field_edits(1).control_id(), std::string("score"));
    QCOMPARE(saves[0].field_edits(1).value(), quint64(7));
    QVERIFY(!saves[0].has_card_label());
    QCOMPARE(item("cardEditorField:score")->property("text").toString(), QStringLiteral("7"));
    QCOMPARE(item("cardEditorField:bonus")->property("text").toString(), QStringLiteral("1"));

    // A changed label travels with the save.
    typeInto(QStringLiteral("cardEditorLabel"), QStringLiteral("Alicia"));
    QTRY_VERIFY(item("cardEditorSave")->isEnabled());
    run("save()");
    // The second save carries the label Alicia and no field edits, because the first save cleared
    // the field drafts.
    QTRY_COMPARE(requests(protocol::GameRequest::CARD_SAVE).size(), 2);
    QCOMPARE(requests(protocol::GameRequest::CARD_SAVE)[1].card_label(), std::string("Alicia"));
    QCOMPARE(requests(protocol::GameRequest::CARD_SAVE)[1].field_edits_size(), 0);
    QTRY_VERIFY(!m_page->property("dirty").toBool());
}

// Rounds set to 12 and saved, then the core is killed and restarted; reading 12 after the reload
// shows the save reached the core's kept state and is not only the page's draft.
void tst_CardEditorEndToEnd::savedValuesAfterRestart()
{
    QVERIFY(startCore());
    QVERIFY(openPage());
    typeInto(QStringLiteral("cardEditorField:rounds"), QStringLiteral("12"));
    QTRY_VERIFY(m_page->property("canSubmit").toBool());
    run("save()");
    QTRY_VERIFY(!m_page->property("dirty").toBool());
    QVERIFY(restartCore());
    // The page outlives the restart; begin reloads the card over the new session.
    run("begin('card-1')");
    QTRY_VERIFY(!m_page->property("loading").toBool());
    QCOMPARE(run("document.card").toString(), QStringLiteral("card-1"));
    QCOMPARE(item("cardEditorField:rounds")->property("text").toString(), QStringLiteral("12"));
}

// The clone gets id card-1-2 and label Alice clone; restore stays disabled until the clone has a
// saved version, and restoring puts score 66 back to 5 while the page stays on the clone.
void tst_CardEditorEndToEnd::cloneAndRestore()
{
    QVERIFY(startCore());
    QVERIFY(openPage());
    QVERIFY(item("cardEditorClone")->isEnabled());
    QVERIFY(!item("cardEditorRestore")->isEnabled());
    // The clone goes through igsCore rather than a page function; the page then shows the clone's
    // document.
    run("igsCore.cloneCardAutomatically()");
    QTRY_COMPARE(m_page->property("actionFeedback").toString(), QStringLiteral("Cloned “Alice clone”."));
    QCOMPARE(run("document.card").toString(), QStringLiteral("card-1-2"));
    QCOMPARE(run("labelDraft").toString(), QStringLiteral("Alice clone"));

    // The page edits the clone: a save reaches it, and a restore brings the version before back.
    typeInto(QStringLiteral("cardEditorField:score"), QStringLiteral("66"));
    QTRY_VERIFY(m_page->property("canSubmit").toBool());
    run("save()");
    QTRY_VERIFY(!m_page->property("dirty").toBool());
    QCOMPARE(requests(protocol::GameRequest::CARD_SAVE).last().card(), std::string("card-1-2"));
    QTRY_VERIFY(item("cardEditorRestore")->isEnabled());
    // Opened through the page function; the confirm button is clicked at an offset of (20, 15)
    // inside it.
    run("__openRestore()");
    QTRY_VERIFY(item("cardEditorRestoreConfirm") && item("cardEditorRestoreConfirm")->isVisible());
    clickItem(item("cardEditorRestoreConfirm"), QPointF(20, 15));
    QTRY_COMPARE(item("cardEditorField:score")->property("text").toString(), QStringLiteral("5"));
    QCOMPARE(run("document.card").toString(), QStringLiteral("card-1-2"));
}

// The file is compared byte for byte with the card's image, which the state file keeps as base64;
// the size check stops an empty image on both sides from passing as equal.
void tst_CardEditorEndToEnd::exportMatchesTheCoreImage()
{
    QVERIFY(startCore());
    QVERIFY(openPage());
    typeInto(QStringLiteral("cardEditorField:score"), QStringLiteral("77"));
    QTRY_VERIFY(m_page->property("canSubmit").toBool());
    run("save()");
    QTRY_VERIFY(!m_page->property("dirty").toBool());
    QTRY_VERIFY(item("cardEditorExport")->isVisible() && item("cardEditorExport")->isEnabled());
    clickItem(item("cardEditorExport"), QPointF(20, 15));
    FilePicker *picker = nullptr;
    // Found as a child of the page by objectName, and usable only once its dialog exists, so the
    // test waits for both.
    QTRY_VERIFY((picker = m_page->findChild<FilePicker *>(QStringLiteral("cardEditorExportPicker"))) && picker->dialog());
    QCOMPARE(picker->property("card").toString(), QStringLiteral("card-1"));
    QCOMPARE(picker->fileMode(), FilePicker::SaveFile);
    const QString destination = m_folder->filePath(QStringLiteral("exported.bin"));
    // Typed as the user types it: the dialog's name field has the focus once it shows, and
    // selectFile() leaves a focused name field as it is.
    auto *name = picker->dialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(destination);
    // Confirms that the dialog takes the typed text as its selection before accepting it.
    QCOMPARE(picker->dialog()->selectedFiles(), QStringList{destination});
    // QFileDialog keeps its checks in a protected override of the public QDialog slot.
    static_cast<QDialog *>(picker->dialog())->accept();
    QTRY_COMPARE(m_page->property("actionFeedback").toString(), QStringLiteral("Card exported."));
    QFile exported(destination);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    QCOMPARE(bytes.size(), 256);
    QCOMPARE(bytes, QByteArray::fromBase64(storedCard(QStringLiteral("card-1")).value(QLatin1String("image")).toString().toLatin1()));
}

// Columns: which control closes the leave dialog, how many leaveApproved signals follow, how many
// CARD_SAVE requests are recorded, and whether the draft stays dirty.
void tst_CardEditorEndToEnd::dialogActions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("approved");
    QTest::addColumn<int>("saves");
    QTest::addColumn<bool>("dirtyAfter");

    // save is not an item name: dialogActions calls saveAndClose() for this row instead of
    // clicking.
    QTest::newRow("save") << "save" << 1 << 1 << false;
    QTest::newRow("don't save") << "cardEditorDiscard" << 1 << 0 << true;
    QTest::newRow("keep editing") << "cardEditorKeep" << 0 << 0 << true;
}

void tst_CardEditorEndToEnd::dialogActions()
{
    QFETCH(QString, button);
    QFETCH(int, approved);
    QFETCH(int, saves);
    QFETCH(bool, dirtyAfter);

    QVERIFY(startCore());
    QVERIFY(openPage());
    // Each recorded emission holds the target that was passed to requestLeave.
    QSignalSpy leave(m_page, SIGNAL(leaveApproved(QVariant)));
    typeInto(QStringLiteral("cardEditorField:score"), QStringLiteral("11"));
    QTRY_VERIFY(m_page->property("canSubmit").toBool());
    // On approval the target map comes back in leaveApproved's argument and is checked through its
    // kind.
    run("requestLeave({kind: 'section', section: 'library'})");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    if (button == QLatin1String("save"))
        run("saveAndClose()");
    else
        clickItem(item(button), QPointF(20, 15));
    QTRY_COMPARE(leave.count(), approved);
    QTRY_VERIFY(!m_page->property("confirmationVisible").toBool());
    if (approved)
        QCOMPARE(leave.at(0).at(0).toMap().value("kind").toString(), QStringLiteral("section"));
    QCOMPARE(requests(protocol::GameRequest::CARD_SAVE).size(), saves);
    QCOMPARE(m_page->property("dirty").toBool(), dirtyAfter);
}

// The only scripted CARD_SAVE reply is a refusal; saveAndClose then closes the dialog but neither
// leaves nor drops the draft, and the client's error carries the core's message.
void tst_CardEditorEndToEnd::failedSaveFromDialogKeepsTheDraft()
{
    // A refusal that leaves the session's settings alone: it carries no snapshot, since one of
    // another game id or an older revision ends the session.
    protocol::Envelope failure = gamecoretest::gameReply(protocol::GameRequest::CARD_SAVE, {}, 0, false,
                                                         "Card is write-protected");
    failure.mutable_game_reply()->clear_snapshot();
    // The serialized envelope is base64 encoded so it fits in the JSON script as a string.
    const QByteArray reply = QByteArray::fromStdString(failure.SerializeAsString()).toBase64();
    // The script's operations.CARD_SAVE holds one entry whose reply is that base64 text.
    QVERIFY(startCore(R"({"formatVersion": 1, "operations": {"CARD_SAVE": [{"reply": ")" + reply + R"("}]}})"));
    QVERIFY(openPage());
    QSignalSpy leave(m_page, SIGNAL(leaveApproved(QVariant)));
    typeInto(QStringLiteral("cardEditorField:score"), QStringLiteral("11"));
    QTRY_VERIFY(m_page->property("canSubmit").toBool());
    run("requestLeave({kind: 'back'})");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    run("saveAndClose()");
    QTRY_VERIFY(!m_page->property("confirmationVisible").toBool());
    QTRY_VERIFY(m_page->property("canSubmit").toBool());
    QCOMPARE(leave.count(), 0);
    QVERIFY(m_page->property("dirty").toBool());
    // The draft still holds the typed text as a string.
    QCOMPARE(run("changes.score").toString(), QStringLiteral("11"));
    QCOMPARE(m_client->client->error(), QStringLiteral("Card is write-protected"));
}

// A core killed while a save is out: loading ends, the dialog closes, the draft stays; after a
// restart the card is the old one or the saved one, never a mixture.
void tst_CardEditorEndToEnd::killedDuringSave()
{
    // With a null reply scripted for CARD_SAVE, the save is still out when the core is killed.
    QVERIFY(startCore(R"({"formatVersion": 1, "operations": {"CARD_SAVE": [{"reply": null}]}})"));
    QVERIFY(openPage());
    typeInto(QStringLiteral("cardEditorField:score"), QStringLiteral("21"));
    typeInto(QStringLiteral("cardEditorField:rounds"), QStringLiteral("22"));
    QTRY_VERIFY(m_page->property("canSubmit").toBool());
    run("requestLeave({kind: 'back'})");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    run("saveAndClose()");
    // commandBusy together with the recorded CARD_SAVE shows the request reached the core before
    // the kill.
    QTRY_VERIFY(m_client->client->commandBusy());
    QTRY_COMPARE(requests(protocol::GameRequest::CARD_SAVE).size(), 1);
    const qint64 pid = m_client->client->coreProcessId();
    QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->client->ready(), 10000);
    QTRY_VERIFY(!m_page->property("confirmationVisible").toBool());
    QVERIFY(!m_page->property("loading").toBool());
    QVERIFY(!m_page->property("closeAfterSave").toBool());
    // The keys appear in the order they were typed: score, then rounds.
    QCOMPARE(run("JSON.stringify(changes)").toString(), QStringLiteral("{\"score\":\"21\",\"rounds\":\"22\"}"));

    // Reopened directly rather than through restartCore, since the core is already dead.
    QVERIFY(m_client->client->openTools(kGame));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->client->ready() && !m_client->client->busy(), 20000);
    run("begin('card-1')");
    QTRY_VERIFY(!m_page->property("loading").toBool());
    const QString score = run("value('score')").toString();
    const QString rounds = run("value('rounds')").toString();
    // Either whole version passes; a mixture such as 21 with 3 fails and prints both values.
    QVERIFY2((score == "5" && rounds == "3") || (score == "21" && rounds == "22"), qPrintable(score + " " + rounds));
}

void tst_CardEditorEndToEnd::killedDuringPreview()
{
    // The same setup as killedDuringSave, but with the null reply holding the preview open
    // instead.
    QVERIFY(startCore(R"({"formatVersion": 1, "operations": {"CARD_PREVIEW": [{"reply": null}]}})"));
    QVERIFY(openPage());
    typeInto(QStringLiteral("cardEditorField:score"), QStringLiteral("31"));
    // previewInFlight shows the preview is out and unanswered when the core is killed.
    QTRY_VERIFY(m_page->property("previewInFlight").toBool());
    const qint64 pid = m_client->client->coreProcessId();
    QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->client->ready(), 10000);
    QVERIFY(m_page->property("dirty").toBool());
    QCOMPARE(run("JSON.stringify(changes)").toString(), QStringLiteral("{\"score\":\"31\"}"));
    QCOMPARE(item("cardEditorField:score")->property("text").toString(), QStringLiteral("31"));
    // Save stays disabled with the core gone, even though the draft is dirty.
    QVERIFY(!item("cardEditorSave")->isEnabled());
}

// Builds the application, calls initMain first, and runs every private slot in the order declared.
QTEST_MAIN(tst_CardEditorEndToEnd)
#include "tst_cardeditorendtoend.moc"
