/*
 * End-to-end tests that drive the shell's input binding page by clicks and key presses, then check
 * the save prompt, the current page, the section and the model's draft state. Some tests only use
 * a preview. Others first call openCore, which starts a mock core input service as a process whose
 * answers can be delayed. The order matters: init builds the model and fixture, openCore (when
 * used) connects the model to the service, and loadShell publishes the model to QML before the
 * window loads. cleanup gathers unexpected QML warnings, then tears everything down before
 * checking them.
 */
#include "controllerart.h"
#include "inputbindingmodel.h"
#include "inputservicefixture.h"
#include "kitfixture.h"
#include "shellfixture.h"

#include <QJSValue>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>

using namespace orvanel;

// The binding page in the main window over the real binding model: the preview opened through the
// shell and left through the sidebar; and the mock core's input service, where "Save" waits for
// the save and the closed session before the section opens, a service killed while the prompt
// waits leaves route and draft for "Don't save", and a close answered too late keeps the page
// until the error arrives.
class tst_InputBindingEndToEnd : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this static hook before it constructs the application object, so kit-wide
    // setup happens first.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void previewLeftThroughSidebar();
    void keyboardBackThroughShell();
    void saveWaitsForTheClosedSession();
    void serviceKilledWhileSaving();
    void closeAnsweredTooLate();

private:
    // The model on the mock core's input service; `delayMs` holds back each of its answers.
    void openCore(int delayMs = 0);
    void loadShell();
    QObject *prompt() const { return m_fixture->object(QStringLiteral("inputSavePrompt")); }
    QString promptMessage() const;
    void click(const QString &name);
    QString pendingKind() const;
    void editCabinetKey();

    // Members are destroyed in reverse order: fixture, then model, then service. cleanup repeats
    // that order explicitly, so the QML side goes before the model it binds to.
    std::unique_ptr<inputtest::InputService> m_service;
    std::unique_ptr<InputBindingModel> m_model;
    std::unique_ptr<ShellFixture> m_fixture;
};

namespace {

// The game opened by openCore's preview and by each openSettingsEntryPage call.
const QString kCoreGame = QStringLiteral("igspc.gun-game");

} // namespace

void tst_InputBindingEndToEnd::init()
{
    // Each test gets a fresh model, so no draft or session carries over between tests.
    m_model = std::make_unique<InputBindingModel>();
    // The model is exposed as a context property, so CppOwnership keeps the QML engine from
    // deleting it; the unique_ptr owns it.
    QQmlEngine::setObjectOwnership(m_model.get(), QQmlEngine::CppOwnership);
    m_fixture = std::make_unique<ShellFixture>();
}

void tst_InputBindingEndToEnd::cleanup()
{
    // Warnings are read before the fixture that owns the kit is reset. They are checked only after
    // teardown, because a failing QVERIFY2 returns early and would otherwise skip the resets.
    const QString warnings = m_fixture ? m_fixture->kit().unexpectedWarnings() : QString();
    m_fixture.reset();
    m_model.reset();
    m_service.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_InputBindingEndToEnd::openCore(int delayMs)
{
    // Makes the mock core report the "igspc" system.
    std::initializer_list<std::pair<const char *, QByteArray>> settings = {{"ORVANEL_MOCK_SYSTEM", "igspc"}};
    m_service = std::make_unique<inputtest::InputService>(settings);
    // With the default of zero, no delay is set, so the service answers at once.
    if (delayMs > 0)
        m_service->environment.set("ORVANEL_MOCK_JOB_DELAY_MS", QByteArray::number(delayMs));
    // Test timings are set before configureCore, so the first exchange with the service already
    // uses them.
    m_model->inputSession().client().setTimings(inputtest::testTimings());
    m_model->setDocumentStorePath(m_service->folder.filePath(QStringLiteral("orvanel.db")));
    m_model->configureCore(m_service->program(), m_service->package(), m_service->state(), false, QStringLiteral("igspc"),
                           QString());
    QVERIFY(m_model->openPreview(kCoreGame));
    // Opening is asynchronous. Wait up to 30 s until the preview is available and no request is in
    // flight.
    QTRY_VERIFY_WITH_TIMEOUT(m_model->available() && !m_model->busy(), 30000);
    QVERIFY2(m_model->coreError().isEmpty(), qPrintable(m_model->coreError()));
}

void tst_InputBindingEndToEnd::loadShell()
{
    QQmlContext *context = m_fixture->kit().engine().rootContext();
    context->setContextProperty(QStringLiteral("inputBindingModel"), m_model.get());
    // Registered before load so controller images resolve; the engine takes ownership of the
    // provider.
    m_fixture->kit().engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
    QVERIFY(m_fixture->load());
}

QString tst_InputBindingEndToEnd::promptMessage() const
{
    QQuickItem *message = m_fixture->item(QStringLiteral("inputSavePromptMessage"));
    // Gives an empty string when the item is missing, so a comparison fails instead of
    // dereferencing null.
    return message ? message->property("text").toString() : QString();
}

void tst_InputBindingEndToEnd::click(const QString &name)
{
    QQuickItem *target = m_fixture->item(name);
    // The failure message names the item that was missing, hidden or disabled.
    QVERIFY2(target && target->isVisible() && target->isEnabled(), qPrintable(name));
    clickItem(target);
}

QString tst_InputBindingEndToEnd::pendingKind() const
{
    QQuickItem *page = m_fixture->currentPage();
    // The kind of the route the page is holding back, such as "section" for sidebar navigation or
    // "back" for the shell's back.
    return page ? routeKind(page) : QString();
}

void tst_InputBindingEndToEnd::editCabinetKey()
{
    m_model->setGroup(QStringLiteral("cabinet"));
    // Changes one key so the draft becomes dirty, which makes any attempt to leave raise the save
    // prompt.
    QVERIFY(m_model->setPhysicalKey(4));
    QVERIFY(m_model->dirty());
}

void tst_InputBindingEndToEnd::previewLeftThroughSidebar()
{
    loadShell();
    // No openCore here, so the page runs on a preview without the mock service.
    QCOMPARE(call(m_fixture->shell(), "openInput", {QStringLiteral("igspc.pm2008-m203cn")}), QVariant(true));
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"));
    QCOMPARE(m_fixture->title(), QStringLiteral("Operation bindings"));
    // Dirties the draft so that leaving asks first.
    QVERIFY(m_model->bindControl(QStringLiteral("east"), true));

    click(QStringLiteral("navigation:settings"));
    QTRY_VERIFY(prompt()->property("opened").toBool());
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"));
    // The sidebar navigation is held back while the prompt is open.
    QCOMPARE(pendingKind(), QStringLiteral("section"));
    click(QStringLiteral("inputSave"));
    // The section switches only after the save has completed, hence the polling wait.
    QTRY_COMPARE(m_fixture->section(), QStringLiteral("settings"));
    QVERIFY(m_fixture->currentPage()->objectName() != QLatin1String("inputBindingPage"));
    QVERIFY(!m_model->dirty());
}

// Alt+Left is the shell's back, through the page's prompt; "Keep editing" returns the focus to
// the editor; the prompt is answered by keyboard alone.
void tst_InputBindingEndToEnd::keyboardBackThroughShell()
{
    loadShell();
    QCOMPARE(call(m_fixture->shell(), "openInput", {QStringLiteral("igspc.pm2008-m203cn")}), QVariant(true));
    QQuickItem *page = m_fixture->currentPage();
    QQuickItem *editor = qvariant_cast<QQuickItem *>(page->property("editor"));
    QTRY_VERIFY(editor->hasActiveFocus());
    QVERIFY(m_model->bindControl(QStringLiteral("east"), true));

    QTest::keyClick(m_fixture->window(), Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(prompt()->property("opened").toBool());
    QCOMPARE(pendingKind(), QStringLiteral("back"));
    // Escape closes the prompt without leaving, and the same page stays current.
    QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    QTRY_VERIFY(!prompt()->property("visible").toBool());
    QVERIFY(editor->hasActiveFocus());
    QCOMPARE(m_fixture->currentPage(), page);

    QTest::keyClick(m_fixture->window(), Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(prompt()->property("opened").toBool());
    // When the prompt reopens, focus starts on Save.
    QTRY_VERIFY(m_fixture->item(QStringLiteral("inputSave"))->hasActiveFocus());
    // Two Backtabs move focus from Save back to Discard, so any change to the button order breaks
    // this check.
    QTest::keyClick(m_fixture->window(), Qt::Key_Backtab);
    QTest::keyClick(m_fixture->window(), Qt::Key_Backtab);
    QVERIFY(m_fixture->item(QStringLiteral("inputDiscard"))->hasActiveFocus());
    // Space activates the focused Discard button, which drops the draft and completes the back
    // navigation.
    QTest::keyClick(m_fixture->window(), Qt::Key_Space);
    QTRY_VERIFY(m_fixture->currentPage() != page);
    QVERIFY(!m_model->dirty());
}

void tst_InputBindingEndToEnd::saveWaitsForTheClosedSession()
{
    // A 150 ms delay per answer keeps the save and the close pending long enough to observe the
    // waiting state.
    openCore(150);
    loadShell();
    call(m_fixture->shell(), "openSettingsEntryPage",
         {QVariantMap{{"kind", "input"}, {"game", kCoreGame}, {"sectionId", "library"}}});
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"));
    editCabinetKey();

    click(QStringLiteral("navigation:settings"));
    QTRY_VERIFY(prompt()->property("opened").toBool());
    QCOMPARE(promptMessage(), QStringLiteral("Save to this game's input profile."));
    QCOMPARE(m_fixture->item(QStringLiteral("inputSave"))->property("text").toString(), QStringLiteral("Save"));
    QSignalSpy closed(m_model.get(), &InputBindingModel::editorClosed);
    click(QStringLiteral("inputSave"));
    // While saving, all three buttons are disabled, so the prompt cannot be answered a second
    // time.
    QCOMPARE(promptMessage(), QStringLiteral("Saving, please wait."));
    QVERIFY(!m_fixture->item(QStringLiteral("inputDiscard"))->isEnabled());
    QVERIFY(!m_fixture->item(QStringLiteral("inputKeep"))->isEnabled());
    QVERIFY(!m_fixture->item(QStringLiteral("inputSave"))->isEnabled());
    QVERIFY(m_fixture->currentPage()->property("waitingSave").toBool());

    // The page stays until the session has closed, then the section opens.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture->currentPage()->property("closingCore").toBool() || closed.size() > 0, 20000);
    // The page can only be checked while the session is still closing.
    if (closed.isEmpty())
        QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"));
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->section(), QStringLiteral("settings"), 20000);
    QCOMPARE(closed.size(), 1);
    const QStringList operations = m_service->operations();
    // SAVE must appear and CLOSE must be the last operation, proving the session closed after the
    // save.
    QVERIFY2(operations.contains(QStringLiteral("SAVE")) && operations.last() == QLatin1String("CLOSE"),
             qPrintable(operations.join(",")));
    QVERIFY(!m_model->dirty());
}

void tst_InputBindingEndToEnd::serviceKilledWhileSaving()
{
    // A 400 ms delay leaves the save pending long enough to kill the service mid-request.
    openCore(400);
    loadShell();
    call(m_fixture->shell(), "openSettingsEntryPage",
         {QVariantMap{{"kind", "input"}, {"game", kCoreGame}, {"sectionId", "library"}}});
    editCabinetKey();
    click(QStringLiteral("navigation:settings"));
    QTRY_VERIFY(prompt()->property("opened").toBool());
    click(QStringLiteral("inputSave"));
    QCOMPARE(promptMessage(), QStringLiteral("Saving, please wait."));

    const QList<qint64> pids = m_service->environment.startedProcesses();
    QVERIFY(!pids.isEmpty());
    // The last started process is the service. SIGKILL cannot be caught, so the model sees an
    // abrupt failure.
    QCOMPARE(::kill(pid_t(pids.last()), SIGKILL), 0);
    // The error shows in the prompt; the route and the draft are kept.
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->coreError().isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->busy(), 20000);
    QCOMPARE(promptMessage(), m_model->coreError());
    QVERIFY(prompt()->property("visible").toBool());
    // The held-back route survives the failure, so Discard can still complete the original
    // navigation.
    QCOMPARE(pendingKind(), QStringLiteral("section"));
    QVERIFY(!m_fixture->currentPage()->property("waitingSave").toBool());
    QVERIFY(m_model->dirty());
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"));

    // "Don't save" discards and leaves.
    click(QStringLiteral("inputDiscard"));
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->section(), QStringLiteral("settings"), 20000);
    QVERIFY(!m_model->dirty());
}

void tst_InputBindingEndToEnd::closeAnsweredTooLate()
{
    // Each answer is delayed 600 ms while the client waits only 200 ms, so every reply arrives
    // after its request has timed out.
    openCore(600);
    loadShell();
    call(m_fixture->shell(), "openSettingsEntryPage",
         {QVariantMap{{"kind", "input"}, {"game", kCoreGame}, {"sectionId", "library"}}});
    // From now on every answer comes after the model has given up on it.
    CoreInputClient::Timings timings = inputtest::testTimings();
    timings.responseMs = 200;
    m_model->inputSession().client().setTimings(timings);
    QSignalSpy closed(m_model.get(), &InputBindingModel::editorClosed);

    click(QStringLiteral("navigation:settings"));
    // No edit was made, so the click starts closing the core at once with no prompt.
    QVERIFY(m_fixture->currentPage()->property("closingCore").toBool());
    // Closing: the page stays until the error arrives.
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->coreError().isEmpty() || closed.size() > 0, 20000);
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"));
    // closingCore is cleared once the error arrives, which allows another attempt to leave.
    QVERIFY(!m_fixture->currentPage()->property("closingCore").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->busy(), 20000);
    // With no prompt open, the error appears in the page's status text.
    QCOMPARE(m_fixture->item(QStringLiteral("inputStatusText"))->property("text").toString(), m_model->coreError());

    // Then the user can leave again.
    click(QStringLiteral("navigation:settings"));
    // The second click leaves, even though the core reported an error.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->section(), QStringLiteral("settings"), 20000);
}

// Generates main, which calls initMain, builds the application and runs every private slot between
// init and cleanup.
QTEST_MAIN(tst_InputBindingEndToEnd)
#include "tst_inputbindingendtoend.moc"
